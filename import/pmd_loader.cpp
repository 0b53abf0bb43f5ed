// Morv_PMD_Loader: Modeler offers a file, the loader reads it as PMD and
// builds the object through the import request.
#include "import/import_context.h"
#include "import/loader_checks.h"
#include "import/loader_limits.h"
#include "objconv/morph_record.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "pmd/pmd_file.h"

namespace pmd {

namespace {

const char kOutOfMemory[] = "can't alloc memory";

// Releases the model on every path, also after a short read.
struct ModelOwner {
    PmdModel model{};
    ModelOwner() = default;
    ModelOwner(const ModelOwner &) = delete;
    ModelOwner &operator=(const ModelOwner &) = delete;
    ~ModelOwner() { PmdFreeModel(&model); }
};

int Import(GlobalFunc *global, LWObjectImport *request) {
    if (!request) return AFUNC_OK;
    request->result = LWOBJIM_NOREC;
    if (!IsModeler(global)) return AFUNC_OK;
    if (!HasExtension(request->filename, "pmd")) return AFUNC_OK;
    const bool colourTags = ColourTagsFor(GetProductInfo(global));
    LWMessageFuncs *messages = GetMessageFuncs(global);
    // Both serve only the textures, after the object is done: without them
    // the images go on without their UV map.
    LWObjectFuncs *objects = GetObjectFuncs(global);
    LWStateQueryFuncs *query = GetStateQueryFuncs(global);

    PmdHeader header{};
    ModelOwner owner;
    // Taken before the read, which sets the failure length to 0.
    const std::size_t failureRoom = PmdFailureRoom(request);
    const int read = PmdReadFile(request, &header, &owner.model);
    if (read != 0) return AFUNC_OK;
    char tooLarge[kLimitTextSize];
    if (!PmdFitsObject(owner.model, tooLarge)) {
        request->result = LWOBJIM_FAILED;
        PmdSetFailureText(request, failureRoom, tooLarge);
        return AFUNC_OK;
    }

    ImportContext ctx;
    ctx.request = request;
    ctx.header = &header;
    ctx.model = &owner.model;
    ctx.colourTags = colourTags;
    if (!ctx.AllocateTables() || !ctx.AllocateExtensionTables()) {
        request->result = LWOBJIM_FAILED;
        PmdSetFailureText(request, failureRoom, kOutOfMemory);
        return AFUNC_OK;
    }

    DefineSurfaces(ctx);
    BuildMeshLayer(ctx);
    BuildBoneLayer(ctx);
    WriteIkTags(ctx);
    BuildMorphMaps(ctx);
    const long afterMarkers = BuildMarkerLayers(ctx);
    BuildExtensionLayer(ctx, afterMarkers);
    LoadTextures(ctx, global);
    BuildTextureRecord(ctx);
    BuildHeaderLayer(ctx);
    request->result = LWOBJIM_OK;
    request->done(request->data);

    AttachTextures(ctx, objects, query);
    TellUnattachedTextures(ctx, messages);
    if (messages && messages->info) messages->info("PMD Loader", "Done.");
    return AFUNC_OK;
}

}  // namespace

// A group name the marker layer and the export give back is its text and
// one line feed; only a model with another keeps the names in "PMDG".
bool ImportContext::MakeGroupRecord() {
    const PmdModel &m = *model;
    bool plain = true;
    for (uint8_t g = 0; g < m.boneGroupCount && plain; ++g) {
        const std::size_t length = FieldLength(m.boneGroups[g].name, kGroupNameWidth);
        plain = length >= 1 && length - 1 <= kGroupNameWidth - 2 && m.boneGroups[g].name[length - 1] == '\n';
    }
    if (plain) return true;
    if (!groupRecord.Allocate(m.boneGroupCount * kGroupRecordLineSize + 1)) return false;
    char *at = groupRecord.data();
    for (uint8_t g = 0; g < m.boneGroupCount; ++g)
        at += AppendGroupRecord(at, g == 0, m.boneGroups[g].name, FieldLength(m.boneGroups[g].name, kGroupNameWidth));
    return true;
}

// The marker layers list each group's members after its header; a file
// whose bone display list runs otherwise keeps its order in "PMDD".
bool ImportContext::MakeDisplayRecord() {
    const PmdModel &m = *model;
    if (m.boneGroupCount == 0 || !m.boneDisplay) return true;
    uint32_t start[257] = {};
    for (uint32_t e = 0; e < m.boneDisplayCount; ++e) {
        const PmdBoneDisplay &entry = m.boneDisplay[e];
        if (entry.bone < m.boneCount && entry.group >= 1 && entry.group <= m.boneGroupCount)
            ++start[entry.group + 1u];
    }
    for (unsigned g = 1; g <= 256; ++g) start[g] += start[g - 1];
    Table<uint32_t> rank;
    if (!rank.Allocate(m.boneDisplayCount)) return false;
    bool inOrder = true;
    uint32_t listed = 0;
    for (uint32_t e = 0; e < m.boneDisplayCount; ++e) {
        const PmdBoneDisplay &entry = m.boneDisplay[e];
        if (entry.bone >= m.boneCount || entry.group < 1 || entry.group > m.boneGroupCount) continue;
        rank[listed] = start[entry.group]++;
        inOrder = inOrder && rank[listed] == listed;
        ++listed;
    }
    if (inOrder) return true;
    if (!displayRecord.Allocate(static_cast<std::size_t>(listed) * kDisplayRecordLineSize + 1)) return false;
    char *at = displayRecord.data();
    listed = 0;
    for (uint32_t e = 0; e < m.boneDisplayCount; ++e) {
        const PmdBoneDisplay &entry = m.boneDisplay[e];
        if (entry.bone >= m.boneCount || entry.group < 1 || entry.group > m.boneGroupCount) continue;
        at += AppendDisplayRecord(at, listed == 0, rank[listed], entry.group);
        ++listed;
    }
    return true;
}

bool ImportContext::AllocateTables() {
    const PmdModel &m = *model;
    const std::size_t baseEntries = m.skinCount > 0 && m.skins[0].points ? m.skins[0].head.pointCount : 0;
    // Up to two weight shares per vertex; a count past that is no file read.
    if (static_cast<std::uint64_t>(m.vertexCount) > SIZE_MAX / 2) return false;
    if (!boneNames.Allocate(m.boneCount) || !points.Allocate(m.vertexCount) ||
        !boneUsed.Allocate(m.boneCount) || !faces.Allocate(m.indexCount / 3) ||
        !heads.Allocate(m.boneCount) || !skelegons.Allocate(m.boneCount) ||
        !baseSkin.Allocate(baseEntries) || !weightMapOf.Allocate(m.boneCount) ||
        !weightOrder.Allocate(m.boneCount) || !weightStart.Allocate(m.boneCount) ||
        !weightShares.Allocate(m.boneCount > 0 ? 2 * static_cast<std::size_t>(m.vertexCount) : 0) ||
        !AllocateIkTables() || !AllocateTextureRecord() ||
        !morphRecord.Allocate(m.skinCount > 1 ? (m.skinCount - 1u) * kMorphRecordLineSize + 1 : 0) ||
        !MakeGroupRecord() || !MakeDisplayRecord())
        return false;
    for (uint16_t i = 0; i < m.boneCount; ++i) boneNames[i] = FieldName(m.bones[i].name);
    return NameWeightMaps();
}

}  // namespace pmd

extern "C" int Morv_PMD_Loader(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWOBJECTIMPORT_VERSION, 
        [&] { return pmd::Import(global, static_cast<LWObjectImport *>(local)); });
}
