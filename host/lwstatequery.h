/* "LWM: State Query 3": Modeler's current object, layers and selection mode. */
#ifndef HOST_LWSTATEQUERY_H
#define HOST_LWSTATEQUERY_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSTATEQUERYFUNCS_GLOBAL "LWM: State Query 3"

/* Layer choices (also used by mesh edits). */
typedef int EltOpLayer;
#define OPLYR_PRIMARY 0
#define OPLYR_FG 1
#define OPLYR_BG 2
#define OPLYR_SELECT 3
#define OPLYR_ALL 4
#define OPLYR_EMPTY 5
#define OPLYR_NONEMPTY 6

/* Selection modes answered by mode(LWM_MODE_SELECTION). */
#define LWM_MODE_SELECTION 0
#define LWM_SELECT_POINTS 0
#define LWM_SELECT_POLYGONS 1
#define LWM_SELECT_EDGES 2

typedef struct st_LWStateQueryFuncs {
    int (*numLayers)(void);
    /* 1-based layer numbers separated by single spaces; null when none. */
    const char *(*layerList)(EltOpLayer ltype, const char *objName);
    /* Name of the object open in Modeler; null when there is none. */
    const char *(*object)(void);
    int (*mode)(int setting);
} LWStateQueryFuncs;

#ifdef __cplusplus
}
#endif

#endif
