/* "Surface Functions 2": surfaces of the scene's objects and their channels. */
#ifndef HOST_LWSURF_H
#define HOST_LWSURF_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSURFACEFUNCS_GLOBAL "Surface Functions 2"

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

/* Operations in the host's order; the module calls 3, 5, 6, 8, 9, 11, 13, 14. */
typedef struct st_LWSurfaceFuncs {
    LWSurfaceID (*first)(void);
    LWSurfaceID (*next)(LWSurfaceID surf);
    LWSurfaceID *(*byName)(const char *name, const char *objName); /* null-ended */
    int (*count)(const char *objName);
    LWSurfaceID *(*byObject)(const char *objName);                 /* null-ended */
    const char *(*name)(LWSurfaceID surf);
    const char *(*sceneObject)(LWSurfaceID surf);
    int (*getInt)(LWSurfaceID surf, const char *channel);
    double *(*getFlt)(LWSurfaceID surf, const char *channel);
    void *(*getEnv)(LWSurfaceID surf, const char *channel);
    LWTextureID (*getTex)(LWSurfaceID surf, const char *channel); /* null: none */
    LWImageID (*getImg)(LWSurfaceID surf, const char *channel);
    LWSurfaceID (*create)(const char *objName, const char *surfName);
    void (*setColorVMap)(LWSurfaceID surf, const char *vmapName, LWID vmapType);
} LWSurfaceFuncs;

#ifdef __cplusplus
}
#endif

#endif
