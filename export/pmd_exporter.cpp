// PMD_Exporter: writes the current Modeler object to a PMD file.
#include <cstdio>
#include <cstring>

#include "export/export_context.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "pmd/pmd_file.h"

namespace pmd {
namespace {

// The texts are spelled as Shift-JIS bytes, so what the host receives does not depend on the
// encoding the compiler assumes for the source.
const char kTooFewLayers[] =  // 必要なレイヤーが足りません
    "\x95\x4b\x97\x76\x82\xc8\x83\x8c\x83\x43\x83\x84\x81\x5b\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82"
    "\xb9\x82\xf1";
const char kNoHeaderLayer[] =  // Layer 1(モデル名)がありません
    "Layer 1(\x83\x82\x83\x66\x83\x8b\x96\xbc)\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
const char kNoMorphLayer[] =  // Layer 4(--表情)がありません
    "Layer 4(--\x95\x5c\x8f\xee)\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
const char kNotTriangles[] =  // 3角以外のポリゴンがあります
    "3\x8a\x70\x88\xc8\x8a\x4f\x82\xcc\x83\x7c\x83\x8a\x83\x53\x83\x93\x82\xaa\x82\xa0\x82\xe8\x82"
    "\xdc\x82\xb7";
// The literal is broken around the number because a hex escape takes every hex digit that follows
// it: \xaa written directly before 65536 would be read as one oversized escape. The bone and morph
// messages below are split for the same reason.
const char kTooManyPoints[] =  // 頂点数が65536を超えています
    "\x92\xb8\x93\x5f\x90\x94\x82\xaa" "65536" "\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb7";
const char kTooManyBones[] =  // ボーン数が65535を超えています
    "\x83\x7b\x81\x5b\x83\x93\x90\x94\x82\xaa" "65535" "\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb7";
const char kTooManyMorphs[] =  // 表情数が65534を超えています
    "\x95\x5c\x8f\xee\x90\x94\x82\xaa" "65534" "\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb7";
const char kPathTooLong[] =  // 保存先のパスが長すぎます
    "\x95\xdb\x91\xb6\x90\xe6\x82\xcc\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc"
    "\x82\xb7";
const char kWriteFailed[] =  // ファイルを書き込めません
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82"
    "\xf1";
const char kRequestTitle[] =  // Export PMD：保存先を指定
    "Export PMD\x81\x46\x95\xdb\x91\xb6\x90\xe6\x82\xf0\x8e\x77\x92\xe8";
const char kPmxRequestTitle[] =  // Export PMX：保存先を指定
    "Export PMX\x81\x46\x95\xdb\x91\xb6\x90\xe6\x82\xf0\x8e\x77\x92\xe8";

// What tells the two exporters apart: the requester, the file they write.
struct ExportFormat {
    const char *title;
    // With its dot: the length is taken off the room for the object's name in AskFileName.
    const char *extension;
    const char *doneTitle;
    // Reaches past the choice of writer: it lifts the point limit in CheckMesh, sets wideIndices
    // and allWeights for the collecting steps, skips ExportPmxOrigin, and drops the sentences
    // about full lists from the closing message.
    bool pmx;
};
const ExportFormat kPmdFormat = {kRequestTitle, ".pmd", "PMD Exporter", false};
const ExportFormat kPmxFormat = {kPmxRequestTitle, ".pmx", "PMX Exporter", true};
const char kUnnamedModel[] = "\x96\xbc\x8f\xcc\x96\xa2\x90\xdd\x92\xe8";  // 名称未設定
const char kNoMemory[] = "can't alloc memory";
const char kNoMeshInfo[] = "meshinfo";

// 16-bit face indices address at most this many vertices.
constexpr int kMaxPoints = 65536;
constexpr int kPathLength = kLastDirLength;
// A nonzero return from a callback ends scanPolys, which hands that value back; CheckMesh depends
// on this to learn that its scan was cut short.
constexpr int kStopScan = 4;

// Polygons of one or two points are refused as well as those of four or more, since the size must
// be exactly 3.
size_t StopAtNonTriangle(void *data, LWPolID polygon) {
    auto *mesh = static_cast<LWMeshInfo *>(data);
    return mesh->polSize(mesh, polygon) != 3 ? kStopScan : 0;
}

struct SkelegonCount {
    LWMeshInfo *mesh;
    int count;
};

// Stops once there are more skelegons than bones fit.
size_t CountSkelegon(void *data, LWPolID polygon) {
    auto *counted = static_cast<SkelegonCount *>(data);
    if (counted->mesh->polType(counted->mesh, polygon) == LWPOLTYPE_BONE) ++counted->count;
    // Tested after counting, so a layer with exactly kMaxBones skelegons is scanned to its end and
    // accepted; the next one stops the scan with the count at kMaxBones + 1, which is all
    // CheckBones needs to know.
    return static_cast<std::size_t>(counted->count) > kMaxBones ? kStopScan : 0;
}

// Leaves the caller's id untouched when there is no polygon, so the caller must set it to null
// first.
size_t TakeFirstPolygon(void *data, LWPolID polygon) {
    *static_cast<LWPolID *>(data) = polygon;
    return kStopScan;
}

// The message functions may be null. The text is then dropped, and the caller still ends the
// command the same way.
void Warn(LWMessageFuncs *messages, const char *text) {
    if (messages) messages->warning(text, nullptr);
}
void Fail(LWMessageFuncs *messages, const char *text) {
    if (messages) messages->error(text, nullptr);
}

// 0 when the layers make a PMD object; otherwise the message shown.
const char *CheckLayers(const ExportContext &ctx) {
    // The count alone does not prove that a layer below it exists, so the header and morph layers
    // are also asked for by index. The mesh and bone layers may be absent: CollectModel has a path
    // for each case.
    if (ctx.layerCount < 4) return kTooFewLayers;
    if (!ctx.objects->layerExists(ctx.objectIndex, kLayerHeader)) return kNoHeaderLayer;
    if (!ctx.objects->layerExists(ctx.objectIndex, kLayerMorphs)) return kNoMorphLayer;
    return nullptr;
}

// The mesh must be triangles, for PMD as many as its 16-bit indices can
// address (PMX's indices take any count). False when the command ends here
// (a message was shown).
bool CheckMesh(const ExportContext &ctx, const ExportFormat &format, LWMessageFuncs *messages) {
    if (!ctx.objects->layerExists(ctx.objectIndex, kLayerMesh)) return true;
    LayerMesh mesh(ctx.objects->layerMesh(ctx.objectIndex, kLayerMesh));
    if (!mesh) {
        Fail(messages, kNoMeshInfo);
        return false;
    }
    // The mesh is passed as the callback's data too, since the callback gets nothing else to ask
    // for a polygon's size. An empty mesh gives 0 and passes.
    if (mesh->scanPolys(mesh.get(), StopAtNonTriangle, mesh.get()) != 0) {
        Warn(messages, kNotTriangles);
        return false;
    }
    // Points become vertices only when the layer has faces.
    if (!format.pmx && mesh->numPolygons(mesh.get()) > 0 && mesh->numPoints(mesh.get()) > kMaxPoints) {
        // 65536 points still pass, as indices 0 to 65535; 65537 end the command here.
        Warn(messages, kTooManyPoints);
        return false;
    }
    return true;
}

// Every skelegon must become a bone. False when the command ends here (a
// message was shown).
bool CheckBones(const ExportContext &ctx, LWMessageFuncs *messages) {
    if (!ctx.objects->layerExists(ctx.objectIndex, kLayerBones)) return true;
    LayerMesh mesh(ctx.objects->layerMesh(ctx.objectIndex, kLayerBones));
    // Without a mesh info the bone step ends the export as it always has.
    if (!mesh || mesh->numPolygons(mesh.get()) <= static_cast<int>(kMaxBones)) return true;
    // More polygons than the limit does not yet mean too many bones, because the layer can hold
    // other polygon types. Only then is the slower count by type made.
    SkelegonCount counted{mesh.get(), 0};
    mesh->scanPolys(mesh.get(), CountSkelegon, &counted);
    if (static_cast<std::size_t>(counted.count) <= kMaxBones) return true;
    Warn(messages, kTooManyBones);
    return false;
}

// The save requester, starting in the module-wide directory. False when
// the user cancelled, or chose a path that fills the buffer (it may have
// been cut: a message was shown).
bool AskFileName(GlobalFunc *global, const ExportContext &ctx, LWMessageFuncs *messages,
                 const ExportFormat &format, char *fullName) {
    auto *request = reinterpret_cast<LWFileActivateFunc *>(global(LWFILEACTIVATEFUNC_GLOBAL,
                                                                  GFUSE_TRANSIENT));
    if (!request) return false;
    char baseName[kPathLength + 1] = {0};
    const char *user = ctx.objects->userName(ctx.objectIndex);
    // A name too long for the buffer is cut so that the extension still fits.
    std::size_t length = user ? std::strlen(user) : 0;
    const std::size_t extension = std::strlen(format.extension);
    // Leaves space for the extension and the terminator: with ".pmd" the name gets at most
    // kPathLength - 5 bytes, and name, extension and terminator together fill at most kPathLength,
    // the size given to the host as bufLen.
    const std::size_t room = kPathLength - 1 - extension;
    if (length > room) length = room;
    if (length) std::memcpy(baseName, user, length);
    // One byte more than the extension's length, to bring its terminator along.
    std::memcpy(baseName + length, format.extension, extension + 1);

    LWFileReqLocal local{};
    local.reqType = FREQ_SAVE;
    local.result = 0;
    local.title = format.title;
    local.fileType = "Objects";
    local.path = LastUsedDirectory();
    local.baseName = baseName;
    local.fullName = fullName;
    // One less than the caller's array, which starts zeroed, so the array's last byte stays a
    // terminator.
    local.bufLen = kPathLength;
    local.pickName = nullptr;
    request(LWFILEREQ_VERSION, &local);
    // Anything but 1 is taken as a cancel and ends the command without a message.
    if (local.result != 1) return false;
    if (RequesterNameFillsBuffer(fullName, kPathLength)) {
        Warn(messages, kPathTooLong);
        return false;
    }
    return true;
}

// Model name and comment from layer 0.
ExportStatus FillHeader(const ExportContext &ctx, PmdHeader *header) {
    LayerMesh mesh(ctx.objects->layerMesh(ctx.objectIndex, kLayerHeader));
    if (!mesh) return kExportStop;
    const char *name = ctx.objects->layerName(ctx.objectIndex, kLayerHeader);
    // Filled before the terminator is set at the first byte: the comment then reads as empty
    // unless a tag is decoded below, while the rest of the field holds 0xFD.
    std::memset(header->comment, 0xFD, sizeof header->comment);
    // Only a null name gets the substitute; an empty one is passed on as it is.
    CopyFixedName(header->modelName, sizeof header->modelName, name ? name : kUnnamedModel);
    header->comment[0] = 0;
    // The comment is the part tag of the layer's single polygon. With none or several, which one
    // carries it would be unclear, and the comment stays empty.
    if (mesh->numPolygons(mesh.get()) == 1) {
        LWPolID polygon = nullptr;
        mesh->scanPolys(mesh.get(), TakeFirstPolygon, &polygon);
        if (polygon)
            if (const char *text = mesh->polTag(mesh.get(), polygon, LWPTAG_PART))
                DecodeComment(text, header->comment, sizeof header->comment);
    }
    return kExportOk;
}

// The order matters. ExportCollectMorphs reads the vertex count and positions, so vertices come
// first; the skin display looks up finished skins, and the bone groups look up finished bones by
// name. The first failure is returned at once, and what was collected so far stays in the model
// for its owner to free.
ExportStatus CollectModel(ExportContext *ctx, PmdModel *model) {
    ExportStatus status = kExportOk;
    if (ctx->objects->layerExists(ctx->objectIndex, kLayerBones))
        status = ExportCollectBones(ctx, model);
    else
        status = ExportMakeDefaultBones(ctx, model);
    if (status != kExportOk) return status;

    if (ctx->objects->layerExists(ctx->objectIndex, kLayerMesh)) {
        if ((status = ExportCollectFaces(ctx, model)) != kExportOk) return status;
        // A mesh layer without faces gives no vertices, so there is nothing for morphs to move and
        // those steps are skipped.
        if (model->indexCount != 0) {
            if ((status = ExportCollectSurfaces(ctx, model)) != kExportOk) return status;
            if ((status = ExportCollectVertices(ctx, model)) != kExportOk) return status;
            if ((status = ExportCollectMorphs(ctx, model)) != kExportOk) return status;
        }
    }
    if (model->skinCount != 0 && (status = ExportCollectSkinDisplay(ctx, model)) != kExportOk)
        return status;
    if (model->boneCount != 0 && (status = ExportCollectBoneGroups(ctx, model)) != kExportOk)
        return status;
    // Runs for models without a mesh as well, and its status becomes the result of the whole
    // collection.
    return ExportCollectExtensions(ctx, model);
}

// "Done.", and what the file could not keep of the physics.
constexpr std::size_t kDoneTextSize = 768;
// Each sentence is appended at the running position. snprintf returns the length it wanted, not
// what it wrote, so the position is valid only while everything fits: the sentences here stay
// under 400 bytes even with ten-digit counts. Keep that margin when adding one.
void DoneText(const ExportContext &ctx, bool pmdLists, char (&text)[kDoneTextSize]) {
    int at = std::snprintf(text, sizeof text, "Done.");
    if (ctx.followedBodies > 0)
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at),
                            " %u rigid %s moved to the nearest bone above (%s gone).",
                            static_cast<unsigned>(ctx.followedBodies),
                            ctx.followedBodies == 1 ? "body" : "bodies",
                            ctx.followedBodies == 1 ? "its bone is" : "their bones are");
    if (ctx.unattachedBodies > 0)
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at),
                            " %u rigid %s written unattached (%s gone).",
                            static_cast<unsigned>(ctx.unattachedBodies),
                            ctx.unattachedBodies == 1 ? "body" : "bodies",
                            ctx.unattachedBodies == 1 ? "its bone is" : "their bones are");
    if (ctx.droppedJoints > 0)
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at),
                            " %u %s left out (a rigid body of %s is gone).",
                            static_cast<unsigned>(ctx.droppedJoints),
                            ctx.droppedJoints == 1 ? "joint" : "joints",
                            ctx.droppedJoints == 1 ? "it" : "each");
    // Said by PMD_Exporter only: a PMX model's frames keep what lies past the lists' room.
    if (pmdLists && ctx.unlistedMorphs > 0)
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at),
                            " %u morph display %s left out (the list holds 255).",
                            static_cast<unsigned>(ctx.unlistedMorphs), ctx.unlistedMorphs == 1 ? "entry" : "entries");
    if (pmdLists && ctx.unlistedGroups > 0)
        std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at),
                      " %u bone %s left out with %u %s (a PMD file holds 255 groups).",
                      static_cast<unsigned>(ctx.unlistedGroups), ctx.unlistedGroups == 1 ? "group" : "groups",
                      static_cast<unsigned>(ctx.unlistedGroupBones), ctx.unlistedGroupBones == 1 ? "bone" : "bones");
    // Measured afresh because the group sentence above does not advance the position.
    const std::size_t used = std::strlen(text);
    AppendPmxLosses(ctx, text + used, sizeof text - used);
}

// Frees the model whatever path the export takes.
struct ModelOwner {
    // Zeroed from the start, so a return before anything is collected gives PmdFreeModel empty
    // fields rather than stray pointers.
    PmdModel model{};
    ~ModelOwner() { PmdFreeModel(&model); }
};

// Checks come before the requester, so nobody picks a file for an object that would be refused,
// and the model file is written only after every collecting step succeeded. Refusals and failures
// that were handled here still return AFUNC_OK; a missing query or object interface returns
// AFUNC_BADGLOBAL.
int RunExporter(GlobalFunc *global, const ExportFormat &format) {
    PmdHeader header = PMD_HEADER_TEMPLATE;
    ExportContext ctx{};
    ModelOwner owner;
    ctx.global = global;
    ctx.wideIndices = format.pmx;
    ctx.allWeights = format.pmx;  // PMX keeps up to four bones a vertex
    // Compares bits 20 to 23 alone: 0x900000 gives 1, 0x800000 gives 0, whatever the lower bits
    // hold.
    ctx.hostNormals = (GetProductInfo(global) & 0xF00000u) > 0x800000u ? 1 : 0;
    LWMessageFuncs *messages = GetMessageFuncs(global);
    ctx.query = GetStateQueryFuncs(global);
    ctx.objects = GetObjectFuncs(global);
    if (!ctx.query || !ctx.objects) return AFUNC_BADGLOBAL;

    ctx.objectIndex = FindCurrentObject(ctx.query, ctx.objects);
    ctx.layerCount = ctx.objects->maxLayers(ctx.objectIndex);
    if (const char *problem = CheckLayers(ctx)) {
        Warn(messages, problem);
        return AFUNC_OK;
    }
    // The bones are not checked once the mesh is refused, so at most one message appears.
    if (!CheckMesh(ctx, format, messages) || !CheckBones(ctx, messages)) return AFUNC_OK;

    char fullName[kPathLength + 1] = {0};
    if (!AskFileName(global, ctx, messages, format, fullName)) return AFUNC_OK;
    // Points into this function's buffer, so the context must not be used after it returns.
    ctx.exportPath = fullName;

    // Each step runs only while the status is still kExportOk, so the tests below see the first
    // failure.
    ExportStatus status = CollectModel(&ctx, &owner.model);
    if (status == kExportOk && !format.pmx) status = ExportPmxOrigin(&ctx, &owner.model);
    if (status == kExportOk) status = FillHeader(ctx, &header);
    if (status == kExportNoMemory) {
        Fail(messages, kNoMemory);
        return AFUNC_OK;
    }
    if (status == kExportTooManyMorphs) {
        Warn(messages, kTooManyMorphs);
        return AFUNC_OK;
    }
    // Other statuses, such as kExportStop, end the command without a message from here.
    if (status != kExportOk) return AFUNC_OK;

    // Brings both writers to one scale: 0 is success, negative is out of memory, positive is a
    // failed write. Any failure of PmdWriteFile becomes 1.
    const int written = format.pmx ? ExportWritePmx(&ctx, header, owner.model, fullName)
                                   : PmdWriteFile(fullName, &header, &owner.model) == 0 ? 0 : 1;
    if (written == 0) {
        char done[kDoneTextSize];
        DoneText(ctx, !format.pmx, done);
        if (messages) messages->info(format.doneTitle, done);
    } else if (written < 0) {
        Fail(messages, kNoMemory);
    } else {
        Fail(messages, kWriteFailed);
    }
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Exporter(int version, GlobalFunc *global, void *, void *) {
    // The lambda holds global by reference, so it can be called only while this entry point is
    // running.
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION,
                                [&] { return pmd::RunExporter(global, pmd::kPmdFormat); });
}

extern "C" int PMX_Exporter(int version, GlobalFunc *global, void *, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION,
                                [&] { return pmd::RunExporter(global, pmd::kPmxFormat); });
}
