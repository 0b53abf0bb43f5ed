/* "LW Image List 3" and "Directory Info". */
#ifndef HOST_LWIMAGE_H
#define HOST_LWIMAGE_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWIMAGELIST_GLOBAL "LW Image List 3"
#define LWDIRINFOFUNC_GLOBAL "Directory Info"

typedef struct st_LWImageList {
    LWImageID (*first)(void);
    LWImageID (*next)(LWImageID image);
    LWImageID (*load)(const char *path); /* null when it cannot be loaded */
    const char *(*name)(LWImageID image);
    /* Path of the image's file (frame 0 for stills). */
    const char *(*filename)(LWImageID image, int frame);
} LWImageList;

/* Directory Info: a directory by kind ("Images", "Objects", ...); null when unknown. */
typedef const char *LWDirInfoFunc(const char *kind);

#ifdef __cplusplus
}
#endif

#endif
