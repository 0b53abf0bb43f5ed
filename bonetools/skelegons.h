// What the bone commands share: the single-layer check, the skelegon lists
// in scan order, the scan callbacks of both host generations, skelegon end
// points and an owner that ends a mesh edit on every path.
#ifndef BONETOOLS_SKELEGONS_H
#define BONETOOLS_SKELEGONS_H

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "module/alloc.h"

namespace pmd {

// Status of CollectSkelegons besides 0 and AFUNC_BADGLOBAL: the list could
// not be allocated.
constexpr int kCollectNoMemory = 1;

constexpr const char *kNoMemoryText = "can't alloc memory";

// Host major version from which the fast scans and per-polygon queries exist.
constexpr int kFastScanMajor = 9;

// The fast polygon scan and its queries, where the host generation has them.
inline bool UseFastScan(const MeshEditOp *edit, int majorVersion) {
    return majorVersion >= kFastScanMajor && edit->fastPolyScan && edit->polyType &&
           edit->polyFlags && edit->polyPoints;
}

struct SkelegonScan {
    const MeshEditOp *edit;
    LWPolID *out;
    int count;     // entries stored so far
    int capacity;  // entries the output can take (a null entry follows them)
};

// 0-based index of the one foreground layer; -1 after a message box.
int GetSingleFgLayer(const LWStateQueryFuncs *query, const LWMessageFuncs *messages);

// Whether Modeler has a current object and one of its foreground layers
// exists. When not, the user is told as for a wrong number of layers, and
// every bone command ends there with 0. Without the object service it
// cannot tell, and says yes.
bool ForegroundLayerExists(GlobalFunc *global, const LWStateQueryFuncs *query,
                           const LWMessageFuncs *messages);

// All skelegons of the foreground layer in scan order, through a read-only
// edit. The table has room for the layer's polygon count + 1 (null-ended);
// it is empty when count is 0. status: 0, AFUNC_BADGLOBAL (no edit) or
// kCollectNoMemory.
Table<LWPolID> CollectSkelegons(const LWModCommand *command, int *count, int *status,
                                int majorVersion);

// The selected skelegons of the foreground layers inside an open edit, in
// scan order. Returns false when out of memory; count 0 when none.
bool CollectSelectedSkelegons(const MeshEditOp *edit, int majorVersion, Table<LWPolID> *list,
                              int *count);

EDError AddSelectedSkelegon(void *scan, const EDPolygonInfo *polygon);
EDError AddSkelegon(void *scan, const EDPolygonInfo *polygon);
EDError AddSkelegonFast(void *scan, LWPolID polygon);
EDError IgnorePolygon(void *scan, const EDPolygonInfo *polygon);

// Position of polygon in list[0 .. count-1]; -1 when it is not there.
int BoneIndexOf(const LWPolID *list, int count, LWPolID polygon);

// Head (point 0) and tip (point 1) of a skelegon; both null when the host
// gives fewer than two points. Before the fast-scan generation a polyScan
// must have run in the same edit.
void SkelegonEnds(const MeshEditOp *edit, LWPolID polygon, int majorVersion, LWPntID *head,
                  LWPntID *tip);

// A skelegon's end points, as SkelegonEnds gives them.
struct BoneEnds {
    LWPntID head;
    LWPntID tip;
};

// For each skelegon i, the lowest-numbered other skelegon whose head is i's
// tip, or -1 (also for a skelegon without a tip). The heads are sorted once
// instead of searched per skelegon. False when out of memory.
bool FindTipSuccessors(const BoneEnds *ends, int n, int *successor);
// For each skelegon j, the highest-numbered other skelegon whose tip is j's
// head, or -1 (also for a skelegon without a head). False when out of memory.
bool FindTipPredecessors(const BoneEnds *ends, int n, int *predecessor);

// How a bone came by the parent a command is about to write.
enum ParentLink : uint8_t {
    kLinkKept = 0,     // read from its tags: never refused
    kLinkMade = 1,     // made by this command (geometry, the selection)
    kLinkDefault = 2,  // a default the command fills in (roots hung from bone 0)
    kLinkRefused = 3,  // was made or default, and would have closed a loop
};

// No bone may become its own ancestor through a link the command makes.
// parent[j] is bone j's parent (-1 or out of range: none). Wherever the
// parents run in a loop that holds links of kLinkMade or kLinkDefault, the
// one made last is refused (defaults before made links, then the link from
// the highest bone index): the bone gets fallback[j] instead and
// link[j] becomes kLinkRefused. Loops of kept links are left as they are.
// Returns the number of links refused, or -1 when out of memory (nothing
// changed then).
int RefuseLoopLinks(int32_t *parent, const int32_t *fallback, uint8_t *link, int n);

// The names of the bones whose link was refused, for one info box after
// the edit: the host's texts are valid only while it is open.
class RefusedLinks {
public:
    // name: the skelegon's "BONE" text, or null (then its bone index).
    void Add(const char *name, int boneIndex);
    int count() const { return count_; }
    // Nothing when no link was refused.
    void Show(const LWMessageFuncs *messages) const;

private:
    static constexpr std::size_t kNamesSize = 160;
    int count_ = 0;
    std::size_t used_ = 0;
    bool cut_ = false;
    char names_[kNamesSize] = {};
};

// RefuseLoopLinks inside an open edit, with the names of the bones whose
// link was refused; polygons[j] is bone j's skelegon. False when out of
// memory (nothing changed then).
bool RefuseLoops(const MeshEditOp *edit, const LWPolID *polygons, int32_t *parent,
                 const int32_t *fallback, uint8_t *link, int n, RefusedLinks *report);

// "PMDP" on every skelegon, from the parents as in RefuseLoopLinks:
// polygons[j] is bone j's skelegon.
void WriteAncestorTags(const MeshEditOp *edit, const LWPolID *polygons, const int32_t *parent,
                       int n);

bool HasTag(const MeshEditOp *edit, LWPolID polygon, LWID tagType);
// Removes "PMDK", then "PMDI", where present.
void RemoveIkTags(const MeshEditOp *edit, LWPolID polygon);

// Owner of an open mesh edit: discarded unless committed.
class EditSession {
public:
    explicit EditSession(MeshEditOp *edit) : edit_(edit) {}
    EditSession(const EditSession &) = delete;
    EditSession &operator=(const EditSession &) = delete;
    ~EditSession() { Discard(); }
    MeshEditOp *get() const { return edit_; }
    explicit operator bool() const { return edit_ != nullptr; }
    void Commit(int selectionFlags) {
        if (!edit_) return;
        MeshEditOp *edit = edit_;
        edit_ = nullptr;
        edit->done(edit->state, EDERR_NONE, selectionFlags);
    }
    void Discard() {
        if (!edit_) return;
        MeshEditOp *edit = edit_;
        edit_ = nullptr;
        edit->done(edit->state, EDERR_USERABORT, 0);
    }

private:
    MeshEditOp *edit_;
};

}  // namespace pmd

#endif
