#include "bonetools/skelegons.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "module/services.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

void Append(SkelegonScan *scan, LWPolID polygon) {
    // The host said how many polygons there are; never write past that.
    if (scan->count < scan->capacity) scan->out[scan->count++] = polygon;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

int GetSingleFgLayer(const LWStateQueryFuncs *query, const LWMessageFuncs *messages) {
    const char *text = query->layerList(OPLYR_FG, nullptr);
    const int n = CountNumbers(text);
    Table<int> layers;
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
    if (n == 1) return layers[0] - 1;
    messages->warning("Only for 1 Layer", nullptr);
    return -1;
}

bool ForegroundLayerExists(GlobalFunc *global, const LWStateQueryFuncs *query,
                           const LWMessageFuncs *messages) {
    const LWObjectFuncs *objects = GetObjectFuncs(global);
    if (!query || !objects) return true;
    const int object = query->object() ? FindCurrentObject(query, objects) : -1;
    if (object >= 0) {
        const char *text = query->layerList(OPLYR_FG, nullptr);
        for (const char *p = text; p && *p;) {
            char *end = nullptr;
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

EDError AddSelectedSkelegon(void *scan, const EDPolygonInfo *polygon) {
    if ((polygon->flags & EDDF_SELECT) && polygon->type == LWPOLTYPE_BONE)
        Append(static_cast<SkelegonScan *>(scan), polygon->pol);
    return EDERR_NONE;
}

EDError AddSkelegon(void *scan, const EDPolygonInfo *polygon) {
    if (polygon->type == LWPOLTYPE_BONE) Append(static_cast<SkelegonScan *>(scan), polygon->pol);
    return EDERR_NONE;
}

EDError AddSkelegonFast(void *scan, LWPolID polygon) {
    auto *s = static_cast<SkelegonScan *>(scan);
    if (s->edit->polyType(s->edit->state, polygon) == LWPOLTYPE_BONE) Append(s, polygon);
    return EDERR_NONE;
}

EDError IgnorePolygon(void *, const EDPolygonInfo *) { return EDERR_NONE; }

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
    if (*count == 0) list.Reset();
    return list;
}

bool CollectSelectedSkelegons(const MeshEditOp *edit, int majorVersion, Table<LWPolID> *list,
                              int *count) {
    *count = 0;
    list->Reset();
    const int s = edit->polyCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    if (s <= 0) return true;
    if (!list->Allocate(static_cast<std::size_t>(s) + 1)) return false;
    SkelegonScan scan{edit, list->data(), 0, s};
    if (UseFastScan(edit, majorVersion))
        edit->fastPolyScan(edit->state, AddSkelegonFast, &scan, OPLYR_FG, 1);
    else
        edit->polyScan(edit->state, AddSelectedSkelegon, &scan, OPLYR_FG);
    *count = scan.count;
    return true;
}

bool FindTipSuccessors(const BoneEnds *ends, int n, int *successor) {
    struct Head {
        uintptr_t point;
        int index;
        bool operator<(const Head &o) const {
            return point != o.point ? point < o.point : index < o.index;
        }
    };
    Table<Head> heads;
    if (n > 0 && !heads.Allocate(static_cast<std::size_t>(n))) return false;
    for (int j = 0; j < n; ++j) heads[j] = Head{reinterpret_cast<uintptr_t>(ends[j].head), j};
    std::sort(heads.begin(), heads.end());
    for (int i = 0; i < n; ++i) {
        successor[i] = -1;
        if (!ends[i].tip) continue;
        const uintptr_t tip = reinterpret_cast<uintptr_t>(ends[i].tip);
        const Head *at = std::lower_bound(heads.begin(), heads.end(), Head{tip, -1});
        if (at != heads.end() && at->point == tip && at->index == i) ++at;  // not itself
        if (at != heads.end() && at->point == tip) successor[i] = at->index;
    }
    return true;
}

int BoneIndexOf(const LWPolID *list, int count, LWPolID polygon) {
    for (int i = 0; i < count; ++i)
        if (list[i] == polygon) return i;
    return -1;
}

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

bool HasTag(const MeshEditOp *edit, LWPolID polygon, LWID tagType) {
    return edit->polyTag(edit->state, polygon, tagType) != nullptr;
}

void RemoveIkTags(const MeshEditOp *edit, LWPolID polygon) {
    if (HasTag(edit, polygon, kTagPMDK)) edit->polTag(edit->state, polygon, kTagPMDK, nullptr);
    if (HasTag(edit, polygon, kTagPMDI)) edit->polTag(edit->state, polygon, kTagPMDI, nullptr);
}

}  // namespace pmd
