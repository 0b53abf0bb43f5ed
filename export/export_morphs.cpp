// Skins from the morph maps; the skin display list and the bone groups from
// the names of the marker layers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "export/export_context.h"
#include "objconv/extension_layout.h"
#include "objconv/morph_record.h"

namespace pmd {
namespace {

const char kBaseSkinName[] = "base";
constexpr int kMaxMapDim = 16;
// Skin display entries and bone groups are counted in 8 bits.
constexpr std::size_t kMaxListed = 255;
// Skins are counted in 16 bits, the base skin among them.
constexpr std::size_t kMaxMorphs = 65534;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// "category_name", the form of morph maps and morph display layers: the
// category in decimal as the loader writes it ("%u", 0 to 255). Sets the
// category and where the name starts.
bool MorphPrefix(const char *name, uint8_t *type, const char **rest) {
    if (!name) return false;
    unsigned value = 0;
    std::size_t digits = 0;
    while (digits < 3 && IsDigit(name[digits])) value = 10 * value + static_cast<unsigned>(name[digits++] - '0');
    if (digits == 0 || name[digits] != '_' || value > 255) return false;
    *type = static_cast<uint8_t>(value);
    *rest = name + digits + 1;
    return true;
}
bool HasMorphPrefix(const char *name) {
    uint8_t type = 0;
    const char *rest = nullptr;
    return MorphPrefix(name, &type, &rest);
}
// A layer name cut as the export cuts the names it is compared with, so
// that a name filling its field still finds its bone or skin.
struct CutName {
    explicit CutName(const char *name) { CopyFixedName(text, sizeof text, name); }
    bool Names(const char (&field)[kNameWidth]) const {
        return std::strncmp(field, text, sizeof text) == 0;
    }
    char text[kNameWidth];
};
bool IsGroupHeader(const char *name) { return name && std::strncmp(name, kGroupLayerPrefix, 2) == 0; }

// A point a morph map moves: its vertex and the map's displacement.
struct MorphMove {
    uint32_t vertex;
    float offset[3];
};

// Room for the moves after count of them: doubled, and never wrapped
// round (a size past every block makes the allocation fail).
std::size_t GrownSize(std::size_t count) {
    return count < SIZE_MAX / 2 ? std::max<std::size_t>(256, 2 * count) : SIZE_MAX;
}

// The name of an existing layer, or null.
const char *LayerNameAt(const ExportContext *ctx, int layer) {
    if (!ctx->objects->layerExists(ctx->objectIndex, layer)) return nullptr;
    return ctx->objects->layerName(ctx->objectIndex, layer);
}

struct HeaderTagSearch {
    LWMeshInfo *mesh;
    LWID type;
    const char *text;
};

size_t StopAtHeaderTag(void *data, LWPolID polygon) {
    auto *search = static_cast<HeaderTagSearch *>(data);
    search->text = search->mesh->polTag(search->mesh, polygon, search->type);
    return search->text ? 1 : 0;
}

// A copy of a tag of layer 0's polygon; none when it has none. False when
// out of memory.
bool CopyHeaderTag(const ExportContext *ctx, LWID type, OwnedText *out) {
    LayerMesh mesh(ctx, kLayerHeader);
    if (!mesh) return true;
    HeaderTagSearch search{mesh.get(), type, nullptr};
    mesh->scanPolys(mesh.get(), StopAtHeaderTag, &search);
    if (!search.text) return true;
    out->Reset(CopyText(search.text));
    return static_cast<bool>(*out);
}

// The morphs of the file the object came from, in its order, their names
// NUL-ended in a copy the context keeps. False when out of memory.
bool ReadMorphRecord(ExportContext *ctx, Table<MorphRecordEntry> *entries) {
    if (!CopyHeaderTag(ctx, kTagPMDM, &ctx->morphRecord)) return false;
    if (!ctx->morphRecord) return true;
    std::size_t lines = 1;
    for (const char *c = ctx->morphRecord.get(); *c; ++c) lines += *c == '\n';
    if (!entries->Allocate(lines)) return false;
    const char *at = ctx->morphRecord.get();
    std::size_t count = 0;
    while (count < lines && NextMorphRecord(&at, &(*entries)[count])) ++count;
    entries->Resize(count);
    char *text = ctx->morphRecord.get();
    for (const MorphRecordEntry &entry : *entries) text[entry.name - text + entry.length] = '\0';
    return true;
}

// Morphs in the order of the file the object came from; those made since
// after them, by name. A morph of the file that moves no point has no map
// once the object went through a file: it comes back from the record.
ExportStatus OrderMorphMaps(ExportContext *ctx, const Table<MorphRecordEntry> &record, std::size_t *accepted) {
    const std::size_t found = *accepted;
    Table<std::size_t> rank(found);
    if (found > 0 && rank.empty()) return kExportNoMemory;
    Table<uint8_t> present(record.size());
    if (record.size() > 0 && present.empty()) return kExportNoMemory;
    // The record by name, so that each map finds its first entry at once
    // (a model can have tens of thousands of morphs).
    Table<std::size_t> byName(record.size());
    if (record.size() > 0 && byName.empty()) return kExportNoMemory;
    for (std::size_t r = 0; r < record.size(); ++r) byName[r] = r;
    std::sort(byName.begin(), byName.end(), [&](std::size_t x, std::size_t y) {
        const int order = std::strcmp(record[x].name, record[y].name);
        return order != 0 ? order < 0 : x < y;
    });
    for (std::size_t i = 0; i < found; ++i) {
        const char *name = ctx->morphMaps[i].name;
        const std::size_t *first = std::lower_bound(byName.begin(), byName.end(), name,
            [&](std::size_t r, const char *text) { return std::strcmp(record[r].name, text) < 0; });
        rank[i] = SIZE_MAX;
        if (first != byName.end() && std::strcmp(record[*first].name, name) == 0) {
            rank[i] = *first;
            present[*first] = 1;
        }
    }
    Table<std::size_t> order(found + record.size());
    if (order.empty() && found + record.size() > 0) return kExportNoMemory;
    std::size_t n = 0;
    for (std::size_t i = 0; i < found; ++i) order[n++] = i;
    // A record entry stands for itself: found + its position.
    for (std::size_t r = 0; r < record.size(); ++r)
        if (record[r].empty && !present[r] && HasMorphPrefix(record[r].name)) {
            if (*accepted == kMaxMorphs) return kExportTooManyMorphs;
            order[n++] = found + r;
            present[r] = 1;
            ++*accepted;
        }
    auto rankOf = [&](std::size_t k) { return k < found ? rank[k] : k - found; };
    auto nameOf = [&](std::size_t k) { return k < found ? ctx->morphMaps[k].name : record[k - found].name; };
    std::sort(order.begin(), order.begin() + n, [&](std::size_t x, std::size_t y) {
        if (rankOf(x) != rankOf(y)) return rankOf(x) < rankOf(y);
        return std::strcmp(nameOf(x), nameOf(y)) < 0;
    });
    Table<MapRef> sorted(n);
    if (n > 0 && sorted.empty()) return kExportNoMemory;
    for (std::size_t k = 0; k < n; ++k)
        sorted[k] = order[k] < found ? ctx->morphMaps[order[k]] : MapRef{record[order[k] - found].name, nullptr};
    for (std::size_t k = 0; k < n; ++k) ctx->morphMaps[k] = sorted[k];
    return kExportOk;
}

// The file's order of the bone display list ("PMDD"), while the entries
// are those it was made for: as many, each in the group it names, each
// place taken once. False when out of memory.
bool RestoreDisplayOrder(const ExportContext *ctx, Table<PmdBoneDisplay> *display, std::size_t entries) {
    OwnedText record;
    if (!CopyHeaderTag(ctx, kTagPMDD, &record)) return false;
    if (!record) return true;
    Table<PmdBoneDisplay> ordered(entries);
    Table<uint8_t> taken(entries);
    if (ordered.empty() || taken.empty()) return false;
    const char *at = record.get();
    std::size_t k = 0;
    uint32_t position = 0, group = 0;
    for (; NextDisplayRecord(&at, &position, &group); ++k) {
        if (k >= entries || position >= entries || taken[position] || (*display)[position].group != group)
            return true;
        taken[position] = 1;
        ordered[k] = (*display)[position];
    }
    if (k != entries || *at != '\0') return true;
    for (std::size_t e = 0; e < entries; ++e) (*display)[e] = ordered[e];
    return true;
}

}  // namespace

ExportStatus ExportCollectMorphs(ExportContext *ctx, PmdModel *model) {
    LayerMesh mesh(ctx, kLayerMesh);
    if (!mesh) return kExportStop;
    LWMeshInfo *m = mesh.get();
    Table<MorphRecordEntry> record;
    if (!ReadMorphRecord(ctx, &record)) return kExportNoMemory;
    const int maps = std::max(ctx->objects->numVMaps(LWVMAP_MORF), 0);
    if (maps == 0 && record.empty()) return kExportOk;
    if (!ctx->morphMaps.Allocate(static_cast<std::size_t>(maps) + record.size() + 1)) return kExportNoMemory;

    const PointEntry *points = ctx->pointList.data();
    const std::size_t vertexCount = model->vertexCount;
    // The maps taken: those with the morph form of name on the mesh layer.
    Table<int> dims(static_cast<std::size_t>(maps) + 1);
    if (dims.empty()) return kExportNoMemory;
    std::size_t accepted = 0;
    for (int i = 0; i < maps; ++i) {
        const char *name = ctx->objects->vmapName(LWVMAP_MORF, i);
        if (!HasMorphPrefix(name)) continue;
        void *const map = m->pntVLookup(m, LWVMAP_MORF, name);
        if (!map) continue;
        const int dim = m->pntVSelect(m, map);
        if (dim < 1 || dim > kMaxMapDim) continue;
        // None is left out unsaid.
        if (accepted == kMaxMorphs) return kExportTooManyMorphs;
        dims[accepted] = dim;
        // A morph that moves no point is a morph all the same.
        ctx->morphMaps[accepted++] = MapRef{name, map, 0, 0};
    }

    // Every map is asked once about every point, which points join the base
    // list (every vertex some morph moves, in vertex order) and what each
    // displacement is: they are kept, so the host is asked once. The points
    // are taken a run at a time, every map over one run before the next:
    // the run's points, ours and the host's, then stay in the cache across
    // the maps rather than being read from memory once per map.
    Table<uint32_t> basePosition(vertexCount);  // base list position + 1; 0: not moved
    if (vertexCount > 0 && basePosition.empty()) return kExportNoMemory;
    Table<MorphMove> found;  // by run, then map, then vertex
    Table<uint32_t> foundMap;
    std::size_t foundCount = 0;
    float values[kMaxMapDim];
    for (std::size_t start = 0; start < vertexCount && accepted > 0; start += kPointRun) {
        const std::size_t end = std::min(vertexCount, start + kPointRun);
        for (std::size_t k = 0; k < accepted; ++k) {
            m->pntVSelect(m, ctx->morphMaps[k].id);
            for (std::size_t p = start; (p = NextWithValue(m, points, p, end, values)) < end; ++p) {
                if (foundCount == found.size() &&
                    (!found.Resize(GrownSize(foundCount)) || !foundMap.Resize(GrownSize(foundCount))))
                    return kExportNoMemory;
                MorphMove &move = found[foundCount];
                move.vertex = static_cast<uint32_t>(p);
                for (int c = 0; c < 3; ++c) move.offset[c] = c < dims[k] ? values[c] : 0.0f;
                foundMap[foundCount++] = static_cast<uint32_t>(k);
                ++ctx->morphMaps[k].points;
                basePosition[p] = 1;
            }
        }
    }
    // Each map's displacements together, in vertex order.
    Table<MorphMove> moves(foundCount);
    if (foundCount > 0 && moves.empty()) return kExportNoMemory;
    std::size_t placed = 0;
    for (std::size_t k = 0; k < accepted; ++k) {
        ctx->morphMaps[k].firstMove = placed;
        placed += ctx->morphMaps[k].points;
    }
    {
        Table<std::size_t> next(accepted + 1);
        if (next.empty()) return kExportNoMemory;
        for (std::size_t k = 0; k < accepted; ++k) next[k] = ctx->morphMaps[k].firstMove;
        for (std::size_t j = 0; j < foundCount; ++j) moves[next[foundMap[j]]++] = found[j];
    }
    found.Reset();
    foundMap.Reset();
    if (const ExportStatus ordered = OrderMorphMaps(ctx, record, &accepted)) return ordered;
    if (accepted == 0) return kExportOk;

    Table<uint32_t> base(vertexCount);
    if (vertexCount > 0 && base.empty()) return kExportNoMemory;
    std::size_t baseCount = 0;
    for (std::size_t v = 0; v < vertexCount; ++v)
        if (basePosition[v]) {
            base[baseCount++] = static_cast<uint32_t>(v);
            basePosition[v] = static_cast<uint32_t>(baseCount);
        }

    const std::size_t skinCount = accepted + 1;
    Table<PmdSkin> skinTable(skinCount);
    if (skinTable.empty()) return kExportNoMemory;
    // The model owns the skins and their points from here on.
    model->skins = skinTable.Detach();
    model->skinCount = static_cast<uint16_t>(skinCount);
    PmdSkin *skins = model->skins;
    for (std::size_t s = 0; s < skinCount; ++s)
        std::memset(skins[s].head.name, 0xFD, sizeof skins[s].head.name);

    CopyFixedName(skins[0].head.name, sizeof skins[0].head.name, kBaseSkinName);
    if (baseCount > 0) {
        Table<PmdSkinPoint> basePoints(baseCount);
        if (basePoints.empty()) return kExportNoMemory;
        for (std::size_t k = 0; k < baseCount; ++k) {
            basePoints[k].index = base[k];
            // The host's answer, as the vertex step kept it.
            std::memcpy(basePoints[k].offset, model->vertices[base[k]].position, sizeof basePoints[k].offset);
        }
        skins[0].points = basePoints.Detach();
        skins[0].head.pointCount = static_cast<uint32_t>(baseCount);
    }

    // A morph's points, in vertex order and so in base-list order, each by
    // its position in the base list.
    for (std::size_t s = 1; s < skinCount; ++s) {
        const MapRef &map = ctx->morphMaps[s - 1];
        PmdSkin &skin = skins[s];
        const char *name = nullptr;
        MorphPrefix(map.name, &skin.head.type, &name);
        CopyFixedName(skin.head.name, sizeof skin.head.name, name);
        if (map.points == 0) continue;
        Table<PmdSkinPoint> skinPoints(map.points);
        if (skinPoints.empty()) return kExportNoMemory;
        for (std::size_t j = 0; j < map.points; ++j) {
            const MorphMove &move = moves[map.firstMove + j];
            skinPoints[j].index = basePosition[move.vertex] - 1;
            std::memcpy(skinPoints[j].offset, move.offset, sizeof move.offset);
        }
        skin.points = skinPoints.Detach();
        skin.head.pointCount = static_cast<uint32_t>(map.points);
    }
    return kExportOk;
}

ExportStatus ExportCollectSkinDisplay(ExportContext *ctx, PmdModel *model) {
    int header = -1;
    for (int layer = kLayerMorphs; layer < ctx->layerCount; ++layer) {
        const char *name = LayerNameAt(ctx, layer);
        if (name && std::strcmp(name, kLayerMorphsName) == 0) {
            header = layer;
            break;
        }
    }
    if (header < 0) return kExportOk;

    Table<uint16_t> display(kMaxListed);
    if (display.empty()) return kExportNoMemory;
    std::size_t count = 0;
    for (int layer = header + 1; layer < ctx->layerCount; ++layer) {
        const char *name = LayerNameAt(ctx, layer);
        if (!name) continue;
        if (IsGroupHeader(name)) break;
        uint8_t type = 0;
        const char *skinName = nullptr;
        if (!MorphPrefix(name, &type, &skinName)) continue;
        const CutName cut(skinName);
        for (uint16_t s = 1; s < model->skinCount; ++s) {
            const PmdSkinHead &skin = model->skins[s].head;
            if (skin.type == type && cut.Names(skin.name)) {
                // Past the list's room it is counted, for the closing message.
                if (count < kMaxListed) display[count++] = s;
                else ++ctx->unlistedMorphs;
                break;
            }
        }
    }
    if (count == 0) return kExportOk;
    display.Resize(count);
    model->skinDisplayCount = static_cast<uint8_t>(count);
    model->skinDisplay = display.Detach();
    return kExportOk;
}

ExportStatus ExportCollectBoneGroups(ExportContext *ctx, PmdModel *model) {
    if (ctx->layerCount <= kLayerFirstMarker) return kExportOk;
    int first = -1;
    for (int layer = kLayerFirstMarker; layer < ctx->layerCount; ++layer) {
        if (IsGroupHeader(LayerNameAt(ctx, layer))) {
            first = layer;
            break;
        }
    }
    if (first < 0) return kExportOk;

    std::size_t headers = 0, members = 0;
    for (int layer = first; layer < ctx->layerCount; ++layer) {
        const char *name = LayerNameAt(ctx, layer);
        if (!name) continue;
        if (IsGroupHeader(name)) ++headers;
        else ++members;
    }
    const std::size_t groupCount = std::min(headers, kMaxListed);
    Table<PmdBoneGroup> groups(groupCount);
    Table<PmdBoneDisplay> display(members);
    if (groups.empty() || (members > 0 && display.empty())) return kExportNoMemory;

    // The names as the file had them, where a group was not named as an
    // export names it (without the line feed, or longer than it keeps).
    OwnedText recordText;
    if (!CopyHeaderTag(ctx, kTagPMDG, &recordText)) return kExportNoMemory;
    struct Recorded {
        const char *name;
        std::size_t length;
        bool used;
    };
    Recorded recorded[kMaxListed] = {};
    std::size_t recordCount = 0;
    for (const char *at = recordText.get();
         recordCount < kMaxListed && NextGroupRecord(&at, &recorded[recordCount].name, &recorded[recordCount].length);)
        ++recordCount;
    // The record whose name, without one line feed at its end, is the text.
    auto findRecorded = [&](const char *text) -> Recorded * {
        const std::size_t length = std::strlen(text);
        for (std::size_t r = 0; r < recordCount; ++r) {
            Recorded &entry = recorded[r];
            std::size_t shown = entry.length;
            if (shown > 0 && entry.name[shown - 1] == '\n') --shown;
            if (!entry.used && shown == length && std::memcmp(entry.name, text, length) == 0) return &entry;
        }
        return nullptr;
    };

    // The bones by name, so that a member layer finds its bone (the first
    // of that name) at once: a big model lists thousands.
    Table<NameKey> bones(model->boneCount);
    if (model->boneCount > 0 && bones.empty()) return kExportNoMemory;
    for (uint16_t b = 0; b < model->boneCount; ++b)
        bones[b] = NameKey{model->bones[b].name,
                           static_cast<uint32_t>(FieldLength(model->bones[b].name, kNameWidth)), 0, b};
    RankNameKeys(bones.data(), bones.size());

    std::size_t group = 0, entries = 0;
    for (int layer = first; layer < ctx->layerCount; ++layer) {
        const char *name = LayerNameAt(ctx, layer);
        if (!name) continue;
        if (IsGroupHeader(name)) {
            ++group;
            if (group > groupCount) {  // the format holds 255 groups
                ++ctx->unlistedGroups;
                continue;
            }
            char *field = groups[group - 1].name;
            std::memset(field, 0xFD, sizeof groups[group - 1].name);
            const char *text = name + 2;
            if (Recorded *kept = findRecorded(text)) {
                kept->used = true;
                CopyWholeField(field, static_cast<int>(sizeof groups[group - 1].name), kept->name, kept->length);
                continue;
            }
            // The name, a line feed and a terminator within the 50 bytes.
            const std::size_t room = sizeof groups[group - 1].name - 2;
            std::size_t length = 0;
            while (length <= room && text[length]) ++length;
            length = SjisCutLength(text, length, room);
            std::memcpy(field, text, length);
            field[length] = '\n';
            field[length + 1] = 0;
            continue;
        }
        const CutName cut(name);
        const std::size_t length = FieldLength(cut.text, kNameWidth);
        if (const NameKey *bone = FindNameKey(bones.data(), bones.size(), cut.text, length, 0)) {
            if (group > groupCount) {
                ++ctx->unlistedGroupBones;
                continue;
            }
            display[entries].bone = static_cast<uint16_t>(bone->index);
            display[entries].group = static_cast<uint8_t>(group);
            ++entries;
        }
    }
    model->boneGroupCount = static_cast<uint8_t>(groupCount);
    model->boneGroups = groups.Detach();
    if (entries > 0 && !RestoreDisplayOrder(ctx, &display, entries)) return kExportNoMemory;
    if (entries > 0) {
        display.Resize(entries);
        model->boneDisplayCount = static_cast<uint32_t>(entries);
        model->boneDisplay = display.Detach();
    }
    return kExportOk;
}

}  // namespace pmd
