#include "bonetools/bone_refine.h"
#include "bonetools/pmx_refine.h"

#include "bonetools/command_start.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// Bone indices are 16-bit and 0xFFFF marks "none": a larger "PMDX" can only
// come from a hand edit and must not size the removed marks.
constexpr int kLargestOldIndex = 0xFFFE;
constexpr int kTypeCount = 8;

// PMD_Bn_Refine's colours by bone type; null removes the colour.
const char *const kRefineColours[kTypeCount] = {
    nullptr, nullptr, kColourBlue, kColourBlack, kColourOrange, kColourWhite, nullptr, kColourBlack,
};

const char *RefineColour(const PmdBone &bone) {
    if (bone.tip == 0) return kRefineColours[7];
    return bone.type < kTypeCount ? kRefineColours[bone.type] : nullptr;
}

// Releases the chain lists the scan took.
class EntryChains {
public:
    explicit EntryChains(Table<RefineEntry> &entries) : entries_(entries) {}
    ~EntryChains() {
        for (RefineEntry &entry : entries_) {
            Release(entry.chain);
            entry.chain = nullptr;
            Release(entry.extras);
            entry.extras = nullptr;
        }
    }

private:
    Table<RefineEntry> &entries_;
};

// Whether the command's colour goes on the skelegon: a colour the loader or
// another tool gave a bone whose role is as it was stays.
bool Recolour(const RefineEntry &entry) {
    return !IsNumbered(entry) || entry.bone.type != entry.readType ||
           (entry.bone.tip == 0) != (entry.readTip == 0);
}

// The further records back into "PMDL", text having room for all of them.
void WriteIkList(const MeshEditOp *op, const RefineEntry &entry, char *text) {
    std::size_t length = 0;
    for (int k = 0; k < entry.extraCount; ++k) {
        const IkListRecord &record = entry.extras[k];
        if (length) text[length++] = '\n';
        length += FormatIkListLine(text + length, record.position, &record.head, record.chain,
                                   record.head.chainLength);
    }
    op->polTag(op->state, entry.polygon, kTagPMDL, text);
}

// The "PMDL" records of a controller; false when out of memory.
bool ReadIkList(const MeshEditOp *op, RefineEntry *entry, LWPolID polygon) {
    const char *text = op->polyTag(op->state, polygon, kTagPMDL);
    const std::size_t lines = CountIkListLines(text);
    if (lines == 0) return true;
    entry->extras = static_cast<IkListRecord *>(AllocZeroed(lines, sizeof(IkListRecord)));
    if (!entry->extras) return false;
    while (entry->extraCount < static_cast<int>(lines) &&
           NextIkListRecord(&text, &entry->extras[entry->extraCount]))
        ++entry->extraCount;
    return true;
}

int BoneRefine(GlobalFunc *global, LWModCommand *command) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    EditSession edit(command->editBegin(0, 0, OPSEL_GLOBAL));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    const int n = op->polyCount(op->state, OPLYR_FG, EDCOUNT_ALL);
    if (n <= 0) return AFUNC_OK;

    // Every table is taken before the first tag is written.
    Table<RefineEntry> entries;
    Table<BoneEnds> ends;
    Table<int> successor;
    Table<int> predecessor;
    Table<int32_t> parent;
    Table<int32_t> fallback;
    Table<uint8_t> link;
    Table<LWPolID> polygons;
    if (!entries.Allocate(n) || !ends.Allocate(n) || !successor.Allocate(n) ||
        !predecessor.Allocate(n) || !parent.Allocate(n) || !fallback.Allocate(n) ||
        !link.Allocate(n) || !polygons.Allocate(n)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    EntryChains chains(entries);

    RefineScan scan{op, entries.data(), -1, 0, n, false};
    if (UseFastScan(op, start.majorVersion))
        op->fastPolyScan(op->state, AddRefineEntryFast, &scan, OPLYR_FG, 0);
    else
        op->polyScan(op->state, AddRefineEntry, &scan, OPLYR_FG);
    const int m = scan.filled;
    if (scan.outOfMemory || (m > 0 && !RenumberBones(entries.data(), m, scan.largestOld))) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    if (m == 0) return AFUNC_OK;

    // The geometry fills what the tags cannot give: the links of new
    // skelegons and those that named a removed bone. End points are asked
    // once per skelegon.
    for (int i = 0; i < m; ++i) {
        polygons[i] = entries[i].polygon;
        SkelegonEnds(op, entries[i].polygon, start.majorVersion, &ends[i].head, &ends[i].tip);
    }
    if (!FindTipSuccessors(ends.data(), m, successor.data()) ||
        !FindTipPredecessors(ends.data(), m, predecessor.data())) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    // Links the tags held are never replaced by the geometry: a removed tip
    // bone leaves none, a removed parent its nearest ancestor left.
    for (int i = 0; i < m; ++i) {
        RefineEntry &entry = entries[i];
        PmdBone &bone = entry.bone;
        if (!IsNumbered(entry)) {
            const int found = successor[i];
            bone.tip = found >= 0 ? static_cast<uint16_t>(entries[found].newIndex) : 0;
            // A new end bone is hidden, as PMD_Bn_Init makes it; IK goals
            // and controllers keep their roles, and the types above 7 that
            // only files give are written back as they came.
            if (found < 0 && !IsNumbered(entry) && bone.type != 6 && bone.type != 2 &&
                bone.type <= 7)
                bone.type = 7;
        }
        parent[i] = bone.parent;
        fallback[i] = bone.parent;
        if (!IsNumbered(entry) && predecessor[i] >= 0) {
            parent[i] = entries[predecessor[i]].newIndex;
            link[i] = kLinkMade;
        } else if (entry.parentInherited) {
            fallback[i] = -1;
            link[i] = kLinkMade;
        }
    }
    RefusedLinks refused;
    if (!RefuseLoops(op, polygons.data(), parent.data(), fallback.data(), link.data(), m,
                     &refused)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }

    // Room for the longest "PMDL" text, taken before anything is written.
    std::size_t listRoom = 0;
    for (int i = 0; i < m; ++i) {
        const std::size_t room = static_cast<std::size_t>(entries[i].extraCount) * (kIkListLineSize + 1);
        if (room > listRoom) listRoom = room;
    }
    Table<char> listText;
    if (!listText.Allocate(listRoom)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }

    for (int i = 0; i < m; ++i) {
        RefineEntry &entry = entries[i];
        entry.bone.parent = static_cast<int16_t>(parent[i]);
        WriteBoneIndexTag(op, static_cast<uint32_t>(entry.newIndex), entry.polygon);
        WriteBoneTag(op, &entry.bone, entry.polygon);
        if (!entry.hasIk) {
            if (HasTag(op, entry.polygon, kTagPMDI))
                op->polTag(op->state, entry.polygon, kTagPMDI, nullptr);
        } else {
            WriteIkTag(op, &entry.ik, entry.polygon);
            if (entry.ik.chainLength != 0) {
                if (!WriteChainTag(op, entry.chain, entry.polygon, 0, entry.ik.chainLength)) {
                    // "PMDK" is written already: the whole edit goes.
                    start.messages->error(kNoMemoryText, nullptr);
                    return AFUNC_OK;
                }
            } else if (entry.chainEmptied && HasTag(op, entry.polygon, kTagPMDI)) {
                op->polTag(op->state, entry.polygon, kTagPMDI, nullptr);
            }
            if (entry.extraCount > 0) WriteIkList(op, entry, listText.data());
        }
    }
    WriteAncestorTags(op, polygons.data(), parent.data(), m);
    RenumberPmxReferences(op, entries.data(), m, scan.largestOld);
    for (int i = 0; i < m; ++i)
        if (Recolour(entries[i]))
            op->polTag(op->state, entries[i].polygon, kTagCOLR, RefineColour(entries[i].bone));

    edit.Commit(EDSELM_CLEARCURRENT);
    refused.Show(start.messages);
    return AFUNC_OK;
}

}  // namespace

void ReadRefineEntry(RefineScan *scan, RefineEntry *entry, LWPolID polygon) {
    const MeshEditOp *op = scan->edit;
    entry->newIndex = scan->filled;
    entry->polygon = polygon;
    entry->oldIndex = kNewEntry;
    uint32_t value = 0;
    if (ReadBoneIndexTag(op, &value, polygon) == 0 && value <= kLargestOldIndex) {
        const int old = static_cast<int>(value);
        if (old > scan->largestOld) scan->largestOld = old;
        // Below its position it can only be a copy: treated as new.
        entry->oldIndex = old < entry->newIndex ? kNewEntry : old;
    }
    entry->hasIk = false;
    entry->hasBoneTag = ReadBoneTag(op, &entry->bone, polygon) == 0;
    entry->readTip = entry->bone.tip;
    entry->readType = entry->bone.type;
    if (!entry->hasBoneTag) return;
    entry->ancestorCount = static_cast<int>(ReadAncestorTag(op, entry->ancestors, polygon));
    // A path that does not start at the parent is from before a hand edit.
    if (entry->ancestorCount > 0 &&
        (entry->bone.parent < 0 || entry->ancestors[0] != static_cast<uint16_t>(entry->bone.parent)))
        entry->ancestorCount = 0;
    // Whatever its type, a skelegon with an IK record is renumbered as a controller.
    if (ReadIkTag(op, &entry->ik, polygon) != 0) return;
    entry->hasIk = true;
    if (!ReadIkList(op, entry, polygon)) {
        scan->outOfMemory = true;
        return;
    }
    if (entry->ik.chainLength == 0) return;
    entry->chain = static_cast<uint16_t *>(AllocZeroed(entry->ik.chainLength, sizeof(uint16_t)));
    if (!entry->chain) {
        scan->outOfMemory = true;
        return;
    }
    const int count = ReadChainTag(op, entry->chain, polygon, entry->ik.chainLength);
    entry->ik.chainLength = count > 0 ? static_cast<uint8_t>(count) : 0;
}

EDError AddRefineEntry(void *data, const EDPolygonInfo *polygon) {
    auto *scan = static_cast<RefineScan *>(data);
    if (polygon->type == LWPOLTYPE_BONE && scan->filled < scan->capacity) {
        ReadRefineEntry(scan, &scan->entries[scan->filled], polygon->pol);
        ++scan->filled;
    }
    return EDERR_NONE;
}

EDError AddRefineEntryFast(void *data, LWPolID polygon) {
    auto *scan = static_cast<RefineScan *>(data);
    if (scan->filled < scan->capacity &&
        scan->edit->polyType(scan->edit->state, polygon) == LWPOLTYPE_BONE) {
        ReadRefineEntry(scan, &scan->entries[scan->filled], polygon);
        ++scan->filled;
    }
    return EDERR_NONE;
}

bool RenumberBones(RefineEntry *entries, int m, int largestOld) {
    // No "PMDX" at all (a layer never numbered): no value is marked removed.
    const int values = largestOld + 1;
    Table<uint8_t> removed;
    Table<int32_t> moved;  // old index -> new index of the entry that kept it
    if (!removed.Allocate(values) || !moved.Allocate(values)) return false;
    for (int32_t &target : moved) target = -1;

    // Surviving skelegons keep their relative order, so one walk finds the
    // old indices that have gone. New entries hold no old index: passed over.
    int e = 0;
    for (int a = 0; a < values; ++a) {
        while (e < m && entries[e].oldIndex == kNewEntry) ++e;
        if (e < m && entries[e].oldIndex == a) {
            moved[a] = entries[e].newIndex;
            ++e;
        } else {
            removed[a] = 1;
        }
    }
    // Above the largest old index no bone was ever numbered: such a value
    // can only name a skelegon added since, at its present position, or a
    // bone deleted from the end.
    auto gone = [&](int value) { return value > largestOld ? value >= m : removed[value] != 0; };

    // An IK record without its removed bones; true when its whole chain went.
    auto clearIk = [&](PmdIkChainHead &ik, uint16_t *chain) {
        if (gone(ik.tip)) ik.tip = 0;
        if (ik.chainLength == 0) return false;
        int kept = 0;
        for (int k = 0; k < ik.chainLength; ++k)
            if (!gone(chain[k])) chain[kept++] = chain[k];
        ik.chainLength = static_cast<uint8_t>(kept);
        return kept == 0;
    };
    for (int i = 0; i < m; ++i) {
        RefineEntry &entry = entries[i];
        if (entry.bone.parent >= 0 && gone(entry.bone.parent)) {
            entry.bone.parent = -1;
            entry.parentCleared = true;
            for (int k = 1; k < entry.ancestorCount; ++k) {
                if (gone(entry.ancestors[k])) continue;
                entry.bone.parent = static_cast<int16_t>(entry.ancestors[k]);
                entry.parentCleared = false;
                entry.parentInherited = true;
                break;
            }
        }
        // tip 0 is "none", not bone 0.
        if (entry.bone.tip != 0 && gone(entry.bone.tip)) {
            entry.bone.tip = 0;
            entry.tipCleared = true;
        }
        if (ReferNamesBone(entry.bone.type) && gone(entry.bone.refer)) entry.bone.refer = 0;
        if (!entry.hasIk) continue;
        if (clearIk(entry.ik, entry.chain)) entry.chainEmptied = true;
        for (int k = 0; k < entry.extraCount; ++k) clearIk(entry.extras[k].head, entry.extras[k].chain);
    }

    auto remap = [&](int value) {
        if (value < 0 || value >= values || moved[value] < 0) return value;
        return static_cast<int>(moved[value]);
    };
    auto remapIk = [&](const RefineEntry &entry, PmdIkChainHead &ik, uint16_t *chain) {
        // A controller's root names itself: it follows its own renumbering.
        if (entry.oldIndex != kNewEntry && ik.root == entry.oldIndex)
            ik.root = static_cast<uint16_t>(entry.newIndex);
        else
            ik.root = static_cast<uint16_t>(remap(ik.root));
        ik.tip = static_cast<uint16_t>(remap(ik.tip));
        for (int k = 0; k < ik.chainLength; ++k) chain[k] = static_cast<uint16_t>(remap(chain[k]));
    };
    for (int i = 0; i < m; ++i) {
        RefineEntry &entry = entries[i];
        if (entry.bone.parent >= 0)
            entry.bone.parent = static_cast<int16_t>(remap(entry.bone.parent));
        entry.bone.tip = static_cast<uint16_t>(remap(entry.bone.tip));
        if (ReferNamesBone(entry.bone.type))
            entry.bone.refer = static_cast<uint16_t>(remap(entry.bone.refer));
        if (!entry.hasIk) continue;
        remapIk(entry, entry.ik, entry.chain);
        for (int k = 0; k < entry.extraCount; ++k) remapIk(entry, entry.extras[k].head, entry.extras[k].chain);
    }
    return true;
}

}  // namespace pmd

extern "C" int PMD_Bn_Refine(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::BoneRefine(global, static_cast<LWModCommand *>(local)); });
}
