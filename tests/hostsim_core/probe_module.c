/* A small module file for the simulated host's own tests: a loader and a few
   commands that use the host the way the real module does, including the
   ways it must not (a call one slot beside the member meant). PROBE_BAD_SYNC
   builds a file with a wrong sync word. */
#include <stdio.h>
#include <string.h>

#include "host/lwhost.h"

#if defined(_WIN32)
#define PROBE_EXPORT __declspec(dllexport)
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

static int g_startups;
static GlobalFunc *g_global;
static void *g_startValue;

static void *Startup(void) {
    ++g_startups;
    g_startValue = &g_startups;
    return g_startValue;
}

/* Tells the host it was shut down, with the value startup gave. */
static void Shutdown(void *serverData) {
    LWMessageFuncs *msg = g_global ? (LWMessageFuncs *)g_global(LWMESSAGEFUNCS_GLOBAL, 0) : NULL;
    if (msg) msg->info("shutdown", serverData == g_startValue ? "same data" : "other data");
}

static void Report(GlobalFunc *global, const char *text, const char *second) {
    LWMessageFuncs *msg = (LWMessageFuncs *)global(LWMESSAGEFUNCS_GLOBAL, 0);
    if (msg) msg->info(text, second);
}

static int Count(int version, GlobalFunc *global, void *local, void *serverData) {
    char text[64];
    if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;
    (void)local;
    g_global = global;
    snprintf(text, sizeof text, "%d", g_startups);
    Report(global, "startups", text);
    Report(global, "server data", serverData == g_startValue ? "startup's" : "other");
    return AFUNC_OK;
}

/* Takes a mesh info and keeps it: the host must notice. */
static int LeakMesh(int version, GlobalFunc *global, void *local, void *serverData) {
    LWObjectFuncs *objects = (LWObjectFuncs *)global(LWOBJECTFUNCS_GLOBAL, 0);
    if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;
    (void)local;
    (void)serverData;
    g_global = global;
    if (objects) objects->layerMesh(0, 0);
    return AFUNC_OK;
}

/* Takes a mesh info and gives it back. */
static int TidyMesh(int version, GlobalFunc *global, void *local, void *serverData) {
    LWObjectFuncs *objects = (LWObjectFuncs *)global(LWOBJECTFUNCS_GLOBAL, 0);
    LWMeshInfo *mesh;
    if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;
    mesh = objects ? objects->layerMesh(0, 0) : NULL;
    (void)local;
    (void)serverData;
    g_global = global;
    if (mesh) mesh->destroy(mesh);
    return AFUNC_OK;
}

static int EndsWith(const char *text, const char *end) {
    size_t n = strlen(text), m = strlen(end);
    return n >= m && strcmp(text + n - m, end) == 0;
}

/* "*.probe": a triangle in layer 1 and a point in layer 3; "*.bad": a failure
   after some building; anything else is not recognised. */
static int Loader(int version, GlobalFunc *global, void *local, void *serverData) {
    LWObjectImport *req = (LWObjectImport *)local;
    static const unsigned char colr[20] = {'C', 'O', 'L', 'R', 0, 14, 0x3F, 0x80, 0, 0,
                                           0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    LWFVector a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    LWPntID pts[3];
    LWPolID pol;
    float uv[2] = {0.25f, 0.75f};
    LWStateQueryFuncs *query;
    LWObjectFuncs *objects;
    const char *name;
    int i, n;
    if (version != LWOBJECTIMPORT_VERSION) return AFUNC_BADVERSION; /* the walk steps down */
    (void)serverData;
    g_global = global;
    req->result = LWOBJIM_NOREC;
    if (!req->filename) return AFUNC_OK;
    if (EndsWith(req->filename, ".bad")) {
        req->layer(req->data, 1, "Model");
        req->point(req->data, a);
        req->result = LWOBJIM_FAILED;
        if (req->failedLen > 4) strcpy(req->failedBuf, "vert");
        return AFUNC_OK;
    }
    /* lFlags sits where the old declarations had point. */
    if (EndsWith(req->filename, ".slip")) {
        req->layer(req->data, 1, "Model");
        req->lFlags(req->data, 0);
        req->result = LWOBJIM_FAILED;
        return AFUNC_OK;
    }
    if (!EndsWith(req->filename, ".probe")) return AFUNC_OK;
    req->surface(req->data, "Skin", NULL, (int)sizeof colr, (void *)colr);
    req->layer(req->data, 3, "Marker");
    req->point(req->data, a);
    req->layer(req->data, 1, "Model");
    pts[0] = req->point(req->data, a);
    pts[1] = req->point(req->data, b);
    pts[2] = req->point(req->data, c);
    req->vmap(req->data, LWVMAP_TXUV, 2, "Texture");
    req->vmapVal(req->data, pts[1], uv);
    pol = req->polygon(req->data, LWPOLTYPE_FACE, 0, 3, pts);
    req->polTag(req->data, pol, LWPTAG_SURF, "Skin");
    req->result = LWOBJIM_OK;
    req->done(req->data);

    /* The texture stage: the finished object must be Modeler's current one. */
    query = (LWStateQueryFuncs *)global(LWSTATEQUERYFUNCS_GLOBAL, 0);
    objects = (LWObjectFuncs *)global(LWOBJECTFUNCS_GLOBAL, 0);
    name = query ? query->object() : NULL;
    n = objects ? objects->numObjects() : 0;
    for (i = 0; name && i < n; ++i) {
        const char *file = objects->filename(i);
        if (file && strcmp(file, name) == 0) {
            Report(global, "found after done", file);
            return AFUNC_OK;
        }
    }
    Report(global, "not found after done", name ? name : "(none)");
    return AFUNC_OK;
}

/* Each slip calls the member one slot beside one the module uses (or the
   member the old declarations put in its place); the host must name it. */
enum Slip {
    SLIP_STATE_QUERY, /* layerMask, where layerList was declared */
    SLIP_OBJECTS,     /* pivotPoint, beside layerExists and layerMesh */
    SLIP_MESH_INFO,   /* pntOtherPos, beside pntBasePos */
    SLIP_MESH_EDIT,   /* polyNormal, beside polyInfo, where addPoint was declared */
    SLIP_TEXTURE,     /* evaluate, beside cleanup: a double returned on the FPU stack */
    SLIP_MESSAGES,    /* okCancel, beside warning */
    SLIP_COMMAND      /* evaluate, beside editBegin */
};

static int RunSlip(enum Slip slip, GlobalFunc *global, void *local) {
    LWStateQueryFuncs *query = (LWStateQueryFuncs *)global(LWSTATEQUERYFUNCS_GLOBAL, 0);
    LWObjectFuncs *objects = (LWObjectFuncs *)global(LWOBJECTFUNCS_GLOBAL, 0);
    LWTextureFuncs *textures = (LWTextureFuncs *)global(LWTEXTUREFUNCS_GLOBAL, 0);
    LWMessageFuncs *messages = (LWMessageFuncs *)global(LWMESSAGEFUNCS_GLOBAL, 0);
    LWModCommand *command = (LWModCommand *)local;
    LWFVector pos = {0, 0, 0};
    double norm[3], rv[3];
    g_global = global;
    switch (slip) {
    case SLIP_STATE_QUERY:
        query->layerMask(OPLYR_FG);
        break;
    case SLIP_OBJECTS:
        objects->pivotPoint(0, 0, pos);
        break;
    case SLIP_MESH_INFO: {
        LWMeshInfo *mesh = objects->layerMesh(0, 0);
        if (!mesh) break;
        mesh->pntOtherPos(mesh, NULL, pos);
        mesh->destroy(mesh);
        break;
    }
    case SLIP_MESH_EDIT: {
        MeshEditOp *edit = command->editBegin(0, 0, OPSEL_USER);
        if (!edit) break;
        edit->polyNormal(edit->state, NULL, norm);
        edit->done(edit->state, EDERR_NONE, 0);
        break;
    }
    case SLIP_TEXTURE:
        /* The trap's 0.0 comes back through the FPU stack, balanced. */
        if (textures->evaluate(NULL, NULL, rv) != 0.0) Report(global, "evaluate", "not 0");
        break;
    case SLIP_MESSAGES:
        messages->okCancel("Probe", "okCancel", NULL);
        break;
    case SLIP_COMMAND:
        command->evaluate(command->data, "NEW");
        break;
    }
    return AFUNC_OK;
}

#define PROBE_SLIP(fn, slip)                                                                    \
    static int fn(int version, GlobalFunc *global, void *local, void *serverData) {             \
        if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;                          \
        (void)serverData;                                                                      \
        return RunSlip(slip, global, local);                                                   \
    }
PROBE_SLIP(SlipStateQuery, SLIP_STATE_QUERY)
PROBE_SLIP(SlipObjects, SLIP_OBJECTS)
PROBE_SLIP(SlipMeshInfo, SLIP_MESH_INFO)
PROBE_SLIP(SlipMeshEdit, SLIP_MESH_EDIT)
PROBE_SLIP(SlipTexture, SLIP_TEXTURE)
PROBE_SLIP(SlipMessages, SLIP_MESSAGES)
PROBE_SLIP(SlipCommand, SLIP_COMMAND)

static void Presence(GlobalFunc *global, const char *member, int present) {
    Report(global, member, present ? "present" : "absent");
}

/* Reports which members of later hosts the tables handed out have. */
static int Generation(int version, GlobalFunc *global, void *local, void *serverData) {
    LWObjectFuncs *objects = (LWObjectFuncs *)global(LWOBJECTFUNCS_GLOBAL, 0);
    LWSurfaceFuncs *surfaces = (LWSurfaceFuncs *)global(LWSURFACEFUNCS_GLOBAL, 0);
    LWImageList *images = (LWImageList *)global(LWIMAGELIST_GLOBAL, 0);
    LWModCommand *command = (LWModCommand *)local;
    LWMeshInfo *mesh;
    MeshEditOp *edit;
    if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;
    mesh = objects->layerMesh(0, 0);
    edit = command->editBegin(0, 0, OPSEL_USER);
    (void)serverData;
    g_global = global;
    Presence(global, "LWMeshInfo.pntVPIDGet", mesh && mesh->pntVPIDGet != NULL);
    Presence(global, "LWMeshInfo.pntBaseNormal", mesh && mesh->pntBaseNormal != NULL);
    Presence(global, "LWMeshInfo.setMeshEvent", mesh && mesh->setMeshEvent != NULL);
    Presence(global, "MeshEditOp.pntVPMap", edit && edit->pntVPMap != NULL);
    Presence(global, "MeshEditOp.edgeCount", edit && edit->edgeCount != NULL);
    Presence(global, "MeshEditOp.fastPolyScan", edit && edit->fastPolyScan != NULL);
    Presence(global, "MeshEditOp.vMapRemove", edit && edit->vMapRemove != NULL);
    Presence(global, "LWModCommand.evaluate", command->evaluate != NULL);
    Presence(global, "LWModCommand.editBegin2", command->editBegin2 != NULL);
    Presence(global, "LWSurfaceFuncs.setColorVMap", surfaces->setColorVMap != NULL);
    Presence(global, "LWSurfaceFuncs.createLib", surfaces->createLib != NULL);
    Presence(global, "LWImageList.replace", images->replace != NULL);
    Presence(global, "LWImageList.create", images->create != NULL);
    if (edit) edit->done(edit->state, EDERR_NONE, 0);
    if (mesh) mesh->destroy(mesh);
    return AFUNC_OK;
}

/* The host's declarations are not const; nothing here is written. */
static ServerTagInfo Tags[] = {{"Probe", SRVTAG_CMDGROUP}, {"", 0}};

static ServerRecord Servers[] = {
    {LWOBJECTIMPORT_CLASS, "Probe_Loader", Loader, NULL},
    {LWMODCOMMAND_CLASS, "Probe_Count", Count, Tags},
    {LWMODCOMMAND_CLASS, "Probe_LeakMesh", LeakMesh, Tags},
    {LWMODCOMMAND_CLASS, "Probe_TidyMesh", TidyMesh, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipStateQuery", SlipStateQuery, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipObjects", SlipObjects, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipMeshInfo", SlipMeshInfo, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipMeshEdit", SlipMeshEdit, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipTexture", SlipTexture, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipMessages", SlipMessages, Tags},
    {LWMODCOMMAND_CLASS, "Probe_SlipCommand", SlipCommand, Tags},
    {LWMODCOMMAND_CLASS, "Probe_Generation", Generation, Tags},
    {NULL, NULL, NULL, NULL},
};

#if defined(PROBE_BAD_SYNC)
#define PROBE_SYNC 0x04121995u
#else
#define PROBE_SYNC MOD_SYSSYNC
#endif

PROBE_EXPORT extern const ModuleDescriptor _mod_descrip;
const ModuleDescriptor _mod_descrip = {PROBE_SYNC, MOD_SYSVER, MOD_MACHINE, Startup, Shutdown, Servers};
