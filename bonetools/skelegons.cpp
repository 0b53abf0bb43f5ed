/*
 * Gathers the skelegons of the foreground layers and works out how they hang together for the bone
 * commands. A collector fills a table through a scan callback, and a skelegon's position in the
 * full list is the index that serves as its bone number. Shared end points then give candidate
 * links between bones, and links that would close a loop are replaced by fallbacks and reported to
 * the user. The remaining functions check the foreground layer and write or remove tags.
 * CollectSkelegons opens and ends an edit of its own, while the other mesh functions work inside
 * the caller's edit.
 */
#include "bonetools/skelegons.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/services.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

void Append(SkelegonScan *scan, LWPolID polygon) {
    // The host said how many polygons there are; never write past that.
    if (scan->count < scan->capacity) scan->out[scan->count++] = polygon;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Counts words parted by white space without checking that they are numbers: "1 3" gives 2, and
// null or blank text gives 0.
int CountNumbers(const char *text) {
    if (!text) return 0;
    int n = 0;
    for (const char *p = text; *p;) {
        while (*p && IsSpace(*p)) ++p;
        if (!*p) break;
        ++n;
        while (*p && !IsSpace(*p)) ++p;
    }
    return n;
}

}  // namespace

// Returns the zero-based index of the only foreground layer, or -1 once the user has been told why
// not. The list "3" gives 2, while "1 2" and an empty list both give the warning.
int GetSingleFgLayer(const LWStateQueryFuncs *query, const LWMessageFuncs *messages) {
    const char *text = query->layerList(OPLYR_FG, nullptr);
    const int n = CountNumbers(text);
    Table<int> layers;
    // The extra element keeps the request above zero when the list is empty.
    if (!layers.Allocate(static_cast<std::size_t>(n) + 1)) {
        messages->error(kNoMemoryText, "layer");
        return -1;
    }
    const char *p = text;
    for (int i = 0; i < n; ++i) {
        char *end = nullptr;
        layers[i] = static_cast<int>(std::strtol(p, &end, 10));
        if (end == p) {  // not a number: step over the word
            while (*end && !IsSpace(*end)) ++end;
        }
        p = end;
    }
    // Layer numbers in the host's text start at 1, the indices used with the object functions at
    // 0.
    if (n == 1) return layers[0] - 1;
    messages->warning("Only for 1 Layer", nullptr);
    return -1;
}

// Without the query or object service the check cannot be made, and the answer is true so that the
// command goes on. Otherwise one existing layer among those listed is enough. False comes after
// the warning, if there is a message service to show it.
bool ForegroundLayerExists(GlobalFunc *global, const LWStateQueryFuncs *query,
                           const LWMessageFuncs *messages) {
    const LWObjectFuncs *objects = GetObjectFuncs(global);
    if (!query || !objects) return true;
    const int object = query->object() ? FindCurrentObject(query, objects) : -1;
    if (object >= 0) {
        const char *text = query->layerList(OPLYR_FG, nullptr);
        for (const char *p = text; p && *p;) {
            char *end = nullptr;
            // Kept as a long until its range is tested, so that the cast to int below cannot
            // change the number.
            const long number = std::strtol(p, &end, 10);
            if (end == p) {  // not a number: step over the word
                while (*end && !IsSpace(*end)) ++end;
            } else if (number >= 1 && number <= 0x7FFFFFFF &&
                       objects->layerExists(object, static_cast<int>(number - 1))) {
                return true;
            }
            p = end;
        }
    }
    if (messages) messages->warning("Only for 1 Layer", nullptr);
    return false;
}

// The ordinary scan visits unselected polygons as well, so this callback tests the flag itself.
EDError AddSelectedSkelegon(void *scan, const EDPolygonInfo *polygon) {
    if ((polygon->flags & EDDF_SELECT) && polygon->type == LWPOLTYPE_BONE)
        Append(static_cast<SkelegonScan *>(scan), polygon->pol);
    return EDERR_NONE;
}

EDError AddSkelegon(void *scan, const EDPolygonInfo *polygon) {
    if (polygon->type == LWPOLTYPE_BONE) Append(static_cast<SkelegonScan *>(scan), polygon->pol);
    return EDERR_NONE;
}

// Does not test the selection: the last argument of fastPolyScan decides that, which lets this one
// callback serve both collectors.
EDError AddSkelegonFast(void *scan, LWPolID polygon) {
    auto *s = static_cast<SkelegonScan *>(scan);
    if (s->edit->polyType(s->edit->state, polygon) == LWPOLTYPE_BONE) Append(s, polygon);
    return EDERR_NONE;
}

EDError IgnorePolygon(void *, const EDPolygonInfo *) { return EDERR_NONE; }

// Call this before opening an edit, as it begins one itself. `*status` is 0 on success, also when
// there are no skelegons, AFUNC_BADGLOBAL when no edit could be opened, and kCollectNoMemory when
// the table could not be made. The order of the result matters, because bone indices in the tags
// are positions in it.
Table<LWPolID> CollectSkelegons(const LWModCommand *command, int *count, int *status,
                                int majorVersion) {
    *count = 0;
    *status = 0;
    Table<LWPolID> list;
    EditSession edit(command->editBegin(0, 0, OPSEL_GLOBAL));
    if (!edit) {
        *status = AFUNC_BADGLOBAL;
        return list;
    }
    MeshEditOp *op = edit.get();
    // The count covers polygons of every type, so it is an upper bound for the skelegons among
    // them.
    const int n = op->polyCount(op->state, OPLYR_FG, EDCOUNT_ALL);
    if (n > 0) {
        if (!list.Allocate(static_cast<std::size_t>(n) + 1)) {
            *status = kCollectNoMemory;
            return list;
        }
        SkelegonScan scan{op, list.data(), 0, n};
        if (UseFastScan(op, majorVersion))
            op->fastPolyScan(op->state, AddSkelegonFast, &scan, OPLYR_FG, 0);
        else
            op->polyScan(op->state, AddSkelegon, &scan, OPLYR_FG);
        *count = scan.count;
    }
    edit.Discard();  // nothing was changed
    // Polygons without a skelegon among them leave an allocated but unused table, which is given
    // up here.
    if (*count == 0) list.Reset();
    return list;
}

// False means only that memory ran out; an empty selection is a success with a count of 0. The
// list follows scan order, on which IkChain relies for the roles of the bones.
bool CollectSelectedSkelegons(const MeshEditOp *edit, int majorVersion, Table<LWPolID> *list,
                              int *count) {
    *count = 0;
    list->Reset();
    const int s = edit->polyCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    if (s <= 0) return true;
    if (!list->Allocate(static_cast<std::size_t>(s) + 1)) return false;
    SkelegonScan scan{edit, list->data(), 0, s};
    // The final 1 limits the fast scan to selected polygons. The ordinary scan has no such
    // argument and needs the callback that tests the flag.
    if (UseFastScan(edit, majorVersion))
        edit->fastPolyScan(edit->state, AddSkelegonFast, &scan, OPLYR_FG, 1);
    else
        edit->polyScan(edit->state, AddSelectedSkelegon, &scan, OPLYR_FG);
    *count = scan.count;
    return true;
}

namespace {

// For each skelegon i, the lowest (or highest) other skelegon j whose end
// `key` is i's end `probe`, or -1. One end is sorted once instead of
// searched per skelegon.
bool MatchEnds(const BoneEnds *ends, int n, LWPntID BoneEnds::*key, LWPntID BoneEnds::*probe,
               bool highest, int *match) {
    // Ordering by point and then by index puts skelegons that share a point side by side with
    // their indices rising, so the lowest and highest match are the two ends of the run.
    struct End {
        uintptr_t point;
        int index;
        bool operator<(const End &o) const {
            return point != o.point ? point < o.point : index < o.index;
        }
    };
    Table<End> sorted;
    if (n > 0 && !sorted.Allocate(static_cast<std::size_t>(n))) return false;
    for (int j = 0; j < n; ++j) sorted[j] = End{reinterpret_cast<uintptr_t>(ends[j].*key), j};
    std::sort(sorted.begin(), sorted.end());
    const End *begin = sorted.begin();
    const End *end = sorted.end();
    for (int i = 0; i < n; ++i) {
        match[i] = -1;
        // A skelegon without this end matches nothing; otherwise its null would pair it with
        // others that lack theirs.
        if (!(ends[i].*probe)) continue;
        const uintptr_t point = reinterpret_cast<uintptr_t>(ends[i].*probe);
        // Real indices run from 0 to n - 1, so -1 and n bracket every entry for the point. If
        // bones 1 and 2 both start where bone 0 ends, the run for bone 0 holds 1 and 2: the lowest
        // match is 1, the highest 2.
        const End *first = std::lower_bound(begin, end, End{point, -1});
        const End *last = std::lower_bound(first, end, End{point, n});
        if (first == last) continue;
        const End *at = highest ? last - 1 : first;
        // Happens when both ends of a skelegon are the same point. Its neighbour in the run is
        // taken instead, and a run holding only itself leaves -1.
        if (at->index == i) {  // not itself
            if (first == last - 1) continue;
            at = highest ? at - 1 : at + 1;
        }
        match[i] = at->index;
    }
    return true;
}

}  // namespace

// For each bone, the lowest-numbered other bone whose head is its tip. With bone 0 from A to B and
// bone 1 from B to C, the result is 1, -1. False when memory runs out.
bool FindTipSuccessors(const BoneEnds *ends, int n, int *successor) {
    return MatchEnds(ends, n, &BoneEnds::head, &BoneEnds::tip, false, successor);
}

// The reverse question: the highest-numbered other bone whose tip is this bone's head. The same
// two bones give -1, 0.
bool FindTipPredecessors(const BoneEnds *ends, int n, int *predecessor) {
    return MatchEnds(ends, n, &BoneEnds::tip, &BoneEnds::head, true, predecessor);
}

// Turns a polygon id into the index stored in tags. The search is linear, and -1 means the polygon
// is not in the list.
int BoneIndexOf(const LWPolID *list, int count, LWPolID polygon) {
    for (int i = 0; i < count; ++i)
        if (list[i] == polygon) return i;
    return -1;
}

// The first point is the head and the second the tip. Both stay null when the host gives fewer
// than two points, and MatchEnds then leaves the skelegon unmatched.
void SkelegonEnds(const MeshEditOp *edit, LWPolID polygon, int majorVersion, LWPntID *head,
                  LWPntID *tip) {
    *head = nullptr;
    *tip = nullptr;
    if (UseFastScan(edit, majorVersion)) {
        const LWPntID *points = nullptr;
        const int n = edit->polyPoints(edit->state, polygon, &points);
        if (n >= 2 && points) {
            *head = points[0];
            *tip = points[1];
        }
        return;
    }
    const EDPolygonInfo *info = edit->polyInfo(edit->state, polygon);
    if (info && info->numPnts >= 2 && info->points) {
        *head = info->points[0];
        *tip = info->points[1];
    }
}

// Changes `parent` and `link` in place until no loop contains a made or default link, and returns
// how many links were refused, or -1 without memory, with nothing changed. Each refusal marks a
// link that cannot be chosen again, so the repeated walks come to an end after at most n refusals.
int RefuseLoopLinks(int32_t *parent, const int32_t *fallback, uint8_t *link, int n) {
    if (n <= 0) return 0;
    Table<uint8_t> state;  // 0 not seen, 1 on the current walk, 2 done
    Table<int32_t> walk;
    if (!state.Allocate(static_cast<std::size_t>(n)) || !walk.Allocate(static_cast<std::size_t>(n)))
        return -1;
    // A parent outside 0 to n - 1 counts as none and ends a walk.
    auto bone = [n](int32_t v) { return v >= 0 && v < n; };
    // Defaults give way first, then the link from the highest index: the
    // last one a pass over the bones in order would make.
    auto rank = [&](int32_t j) -> long {
        // Adding n puts each default above each made link: with n = 4, a default to parent 1 ranks
        // 5, while a made link ranks 3 at most. Other links rank -1 and are never chosen.
        if (link[j] == kLinkMade) return parent[j];
        if (link[j] == kLinkDefault) return static_cast<long>(n) + parent[j];
        return -1;
    };
    int refused = 0;
    for (int32_t b = 0; b < n; ++b) {
        if (state[b] != 0) continue;
        for (;;) {
            int length = 0;
            int32_t at = b;
            while (bone(at) && state[at] == 0) {
                state[at] = 1;
                walk[length++] = at;
                at = parent[at];
            }
            int32_t chosen = -1;
            // State 1 means the walk has met itself, while state 2 would mean it ran into bones
            // already settled.
            if (bone(at) && state[at] == 1) {  // at lies on a loop of this walk
                long best = -1;
                int32_t c = at;
                // Goes round the loop once from `at`, so bones that merely lead into it are not
                // considered. With made links 0 to 1, 1 to 2 and 2 to 1, the walk stops at 1; bone
                // 1 ranks 2 and bone 2 ranks 1, so bone 1 loses its link.
                do {
                    const long r = rank(c);
                    if (r > best) {
                        best = r;
                        chosen = c;
                    }
                    c = parent[c];
                } while (c != at);
            }
            if (chosen < 0) {
                // Every bone walked leads to a root, to bones walked before,
                // or into a loop of kept links.
                for (int k = 0; k < length; ++k) state[walk[k]] = 2;
                break;
            }
            parent[chosen] = fallback[chosen];
            link[chosen] = kLinkRefused;
            ++refused;
            // The fallback may close another loop: walk again from b.
            for (int k = 0; k < length; ++k) state[walk[k]] = 0;
        }
    }
    return refused;
}

// Counts every refused bone, even after the list of names is full, so the total shown stays right.
void RefusedLinks::Add(const char *name, int boneIndex) {
    ++count_;
    if (cut_) return;
    char number[16];
    if (!name || !*name) {
        // A bone without a name is listed by its index, as in "#7".
        std::snprintf(number, sizeof number, "#%d", boneIndex);
        name = number;
    }
    const char *separator = count_ > 1 ? ", " : "";
    const std::size_t piece = std::strlen(separator) + std::strlen(name);
    // Names go in whole, so no double-byte character is split; room stays
    // for the mark of a cut list.
    if (used_ + piece + sizeof ", ..." > kNamesSize) {
        // Once one name does not fit, later ones are left out too, even short ones, so the list
        // shown has no gaps before its mark.
        cut_ = true;
        return;
    }
    std::snprintf(names_ + used_, kNamesSize - used_, "%s%s", separator, name);
    used_ += piece;
}

// Shows nothing when no link was refused. Two refusals may read "2 bones: hip, #7"; when not even
// the first name fitted, only the dots follow the colon.
void RefusedLinks::Show(const LWMessageFuncs *messages) const {
    if (count_ == 0) return;
    char second[kNamesSize + 48];
    std::snprintf(second, sizeof second, "%d %s: %s%s", count_, count_ == 1 ? "bone" : "bones",
                  names_, cut_ ? (used_ > 0 ? ", ..." : "...") : "");
    messages->info("Not linked: a bone would be its own ancestor", second);
}

// False means there was no memory and nothing was changed or reported. The report is filled after
// all loops are settled, so names appear in index order and not in the order of refusal.
bool RefuseLoops(const MeshEditOp *edit, const LWPolID *polygons, int32_t *parent,
                 const int32_t *fallback, uint8_t *link, int n, RefusedLinks *report) {
    if (RefuseLoopLinks(parent, fallback, link, n) < 0) return false;
    for (int j = 0; j < n; ++j)
        if (link[j] == kLinkRefused)
            report->Add(edit->polyTag(edit->state, polygons[j], kTagBONE), j);
    return true;
}

// Each path is built from `parent` as it stands, so links must be final before this runs. The one
// buffer is reused, each path being written before the next is made.
void WriteAncestorTags(const MeshEditOp *edit, const LWPolID *polygons, const int32_t *parent,
                       int n) {
    uint16_t path[kMaxAncestors];
    const std::size_t count = static_cast<std::size_t>(n);
    for (std::size_t j = 0; j < count; ++j)
        WriteAncestorTag(edit, path, AncestorPath(path, j, count, [&](std::size_t b) { return parent[b]; }),
                         polygons[j]);
}

// A tag with empty text still counts as present; only null means there is none.
bool HasTag(const MeshEditOp *edit, LWPolID polygon, LWID tagType) {
    return edit->polyTag(edit->state, polygon, tagType) != nullptr;
}

// Writing null as the text removes a tag. Each one is looked up first, so a skelegon without IK
// data gets no tag writes.
void RemoveIkTags(const MeshEditOp *edit, LWPolID polygon) {
    if (HasTag(edit, polygon, kTagPMDK)) edit->polTag(edit->state, polygon, kTagPMDK, nullptr);
    if (HasTag(edit, polygon, kTagPMDI)) edit->polTag(edit->state, polygon, kTagPMDI, nullptr);
    // The further records and the file position go with the record.
    if (HasTag(edit, polygon, kTagPMDL)) edit->polTag(edit->state, polygon, kTagPMDL, nullptr);
    if (HasTag(edit, polygon, kTagPMDO)) edit->polTag(edit->state, polygon, kTagPMDO, nullptr);
}

}  // namespace pmd
