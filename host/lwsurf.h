/* "Surface Functions 2": surfaces of the scene's objects and their channels. */
#ifndef HOST_LWSURF_H
#define HOST_LWSURF_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSURFACEFUNCS_GLOBAL "Surface Functions 2"
/* The 9.6 name of the same table (9.6 hosts answer both). */
#define LWSURFACEFUNCS_GLOBAL_9_6 "Surface Functions 4"
/* The name of the 2018 hosts: members inserted after slot 20, past every one
   the module uses. */
#define LWSURFACEFUNCS_GLOBAL_2018 "Surface Functions 5"

/* Channel names. */
#define SURF_COLR "BaseColor"
#define SURF_LUMI "Luminosity"
#define SURF_DIFF "Diffuse"
#define SURF_SPEC "Specularity"
#define SURF_GLOS "Glossiness"
#define SURF_TRAN "Transparency"
#define SURF_SMAN "SmoothingAngle"
#define SURF_ALPH "AlphaOptions"
#define SURF_AVAL "AlphaValue"
#define SURF_VCOL "VertexColoring"

typedef void *LWSurfLibID;  /* n/d */
typedef void *NodeEditorID; /* n/d */

/* byName and byObject return arrays ending with a null ID. */
typedef struct st_LWSurfaceFuncs {
    /* The object name comes first here, while byName takes the surface name first; both are plain
       strings, so the compiler does not catch a swap. */
    LWSurfaceID (*create)(const char *objName, const char *surfName);
    LWSurfaceID (*first)(void);
    /* Continues a walk begun with first. */
    LWSurfaceID (*next)(LWSurfaceID surf);
    /* Walk the result until the null ID, as no count is returned. */
    LWSurfaceID *(*byName)(const char *name, const char *objName);
    LWSurfaceID *(*byObject)(const char *objName);
    const char *(*name)(LWSurfaceID surf);
    const char *(*sceneObject)(LWSurfaceID surf);
    int (*getInt)(LWSurfaceID surf, const char *channel);
    /* Returns a pointer, not a number: BaseColor has three doubles behind it, a scalar channel
       one. */
    double *(*getFlt)(LWSurfaceID surf, const char *channel);
    LWEnvelopeID (*getEnv)(LWSurfaceID surf, const char *channel);
    LWTextureID (*getTex)(LWSurfaceID surf, const char *channel);
    LWImageID (*getImg)(LWSurfaceID surf, const char *channel);
    LWChanGroupID (*chanGrp)(LWSurfaceID surf);
    const char *(*getColorVMap)(LWSurfaceID surf);
    void (*setColorVMap)(LWSurfaceID surf, const char *vmapName, int type);
    /* Not in a host 8 (n/d): the table ends above. */
    LWSurfLibID (*createLib)(void); /* n/d */
    void (*destroyLib)(LWSurfLibID lib); /* n/d */
    /* The destination comes first, as in copy and copyLibByName. */
    void (*copyLib)(LWSurfLibID to, LWSurfLibID from); /* n/d */
    LWSurfLibID (*objectLib)(const char *objName); /* n/d */
    LWSurfLibID (*loadLib)(const char *name); /* n/d */
    LWError (*saveLib)(LWSurfLibID lib, const char *name); /* n/d */
    int (*slibCount)(LWSurfLibID lib); /* n/d */
    LWSurfaceID (*slibByIndex)(LWSurfLibID lib, int idx); /* n/d */
    NodeEditorID (*getNodeEditor)(LWSurfaceID surf); /* n/d */
    int (*setInt)(LWSurfaceID surf, const char *channel, int value); /* n/d */
    /* Takes the value by address, unlike setInt, which takes it directly. */
    int (*setFlt)(LWSurfaceID surf, const char *channel, double *value); /* n/d */
    int (*setEnv)(LWSurfaceID surf, const char *channel, LWEnvelopeID env); /* n/d */
    int (*setTex)(LWSurfaceID surf, const char *channel, LWTextureID tex); /* n/d */
    int (*setImg)(LWSurfaceID surf, const char *channel, LWImageID img); /* n/d */
    int (*rename)(LWSurfaceID surf, const char *newName); /* n/d */
    int (*copy)(LWSurfaceID to, LWSurfaceID from); /* n/d */
    void (*copyLibByName)(LWSurfLibID to, LWSurfLibID from); /* n/d */
    const char *(*getNormalVMap)(LWSurfaceID surf); /* n/d */
} LWSurfaceFuncs;

#ifdef __cplusplus
}
#endif

#endif
