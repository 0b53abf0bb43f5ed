/* "LWM: State Query 3": Modeler's current object, layers and modes. */
#ifndef HOST_LWSTATEQUERY_H
#define HOST_LWSTATEQUERY_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSTATEQUERYFUNCS_GLOBAL "LWM: State Query 3"

/* Layer choices (also used by mesh edits); 100 + n names layer n. */
typedef int EltOpLayer;
#define OPLYR_PRIMARY 0
#define OPLYR_FG 1
#define OPLYR_BG 2
#define OPLYR_SELECT 3
#define OPLYR_ALL 4
#define OPLYR_EMPTY 5
#define OPLYR_NONEMPTY 6

/* Settings of mode(); the values mode(LWM_MODE_SELECTION) returns are undocumented. */
#define LWM_MODE_SELECTION 0
#define LWM_MODE_SYMMETRY 1

#define LWM_VMAP_WEIGHT 0
#define LWM_VMAP_TEXTURE 1
#define LWM_VMAP_MORPH 2

typedef struct st_LWStateQueryFuncs {
    int (*numLayers)(void);
    unsigned int (*layerMask)(EltOpLayer oplayer);
    const char *(*surface)(void);
    unsigned int (*bbox)(EltOpLayer oplayer, double *minmax);
    /* Layer numbers separated by spaces, highest first; null object: the current one. */
    const char *(*layerList)(EltOpLayer oplayer, const char *objName);
    /* The current object's file name (reference name when unsaved); null: none. */
    const char *(*object)(void);
    int (*mode)(int setting);
    const char *(*vmap)(int index, LWID *type);
} LWStateQueryFuncs;

#ifdef __cplusplus
}
#endif

#endif
