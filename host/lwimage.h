/* "LW Image List 3" and "Directory Info". */
#ifndef HOST_LWIMAGE_H
#define HOST_LWIMAGE_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWIMAGELIST_GLOBAL "LW Image List 3"
/* The 9.6 name of the same table (9.6 hosts answer both). */
#define LWIMAGELIST_GLOBAL_9_6 "LW Image List 6"
/* The name of the 2018 hosts: the same table with members appended. */
#define LWIMAGELIST_GLOBAL_2018 "LW Image List 8"
#define LWIMAGEUTIL_GLOBAL "Image Utility 3"
#define LWDIRINFOFUNC_GLOBAL "Directory Info"

typedef void (*LWImageEventFunc)(int eventCode, LWImageID img); /* 8.0 */
/* Passed by value to the 9.x members; the module calls neither. */
typedef struct st_LWImageType LWImageType;               /* 9.2 */
/* Both types stay incomplete: that is enough to declare function pointers taking them by value,
   but a call would not compile until they are defined. */
typedef struct st_LWImageSaverNotify LWImageSaverNotify; /* 9.6 */

typedef struct st_LWImageList {
    LWImageID (*first)(void);
    /* Takes the current image to find its successor, so a walk starts with first and feeds each
       result back in. */
    LWImageID (*next)(LWImageID img);
    LWImageID (*load)(const char *filename);
    const char *(*name)(LWImageID img);
    const char *(*filename)(LWImageID img, LWFrame frame);
    int (*isColor)(LWImageID img);
    void (*needAA)(LWImageID img);
    /* Returns the dimensions through w and h, so both must point to writable ints. */
    void (*size)(LWImageID img, int *w, int *h);
    LWBufferValue (*luma)(LWImageID img, int x, int y);
    /* An array parameter is really a pointer: the caller supplies room for three values. */
    void (*RGB)(LWImageID img, int x, int y, LWBufferValue values[3]);
    double (*lumaSpot)(LWImageID img, double x, double y, double spotSize, int blend);
    void (*RGBSpot)(LWImageID img, double x, double y, double spotSize, int blend, double rgb[3]);
    void (*clear)(LWImageID img);
    LWImageID (*sceneLoad)(const LWLoadState *ls);
    void (*sceneSave)(const LWSaveState *ss, LWImageID img);
    int (*hasAlpha)(LWImageID img);
    LWBufferValue (*alpha)(LWImageID img, int x, int y);
    double (*alphaSpot)(LWImageID img, double x, double y, double spotSize, int blend);
    LWPixmapID (*evaluate)(LWImageID img, LWTime t);
    void (*changeEvent)(LWImageEventFunc func, int code); /* 8.0 */
    /* Offset of the last member a host 8 fills. Reading a later one there would fetch memory past
       the table, so check the host's version before touching it. */
    int (*replace)(LWImageID img, const char *filename); /* 8.0 */
    /* Not in a host 8: the table ends above. */
    LWPixmapID (*create)(const char *name, int width, int height, LWImageType type); /* 9.2 */
    void (*saverNotifyAttach)(LWInstance inst, LWImageSaverNotify notify); /* 9.6 */
    void (*saverNotifyDetach)(LWInstance inst); /* 9.6 */
    void (*saverNotifyMarkUsage)(LWTextureID tex); /* 9.6 */
} LWImageList;

/* Directory Info: the directory of a file kind (LWFTYPE_*); null when unknown. */
typedef const char *LWDirInfoFunc(const char *dirType);

#define LWFTYPE_CONTENT "Content"
#define LWFTYPE_ANIMATION "Animations"
#define LWFTYPE_IMAGE "Images"
#define LWFTYPE_ENVELOPE "Envelopes"
#define LWFTYPE_MOTION "Motions"
#define LWFTYPE_OBJECT "Objects"
#define LWFTYPE_PLUGIN "Plug-ins"
#define LWFTYPE_PREVIEW "Previews"
#define LWFTYPE_PSFONT "PSFonts"
#define LWFTYPE_SCENE "Scenes"
#define LWFTYPE_SETTING "Settings"
#define LWFTYPE_SURFACE "Surfaces"
/* An older host may not know the kinds from here on, so test the returned directory for null
   before building a path from it. */
#define LWFTYPE_NODES "Nodes"         /* 9.0 */
#define LWFTYPE_SOUNDS "Sounds"       /* 9.0 */
#define LWFTYPE_DYNAMICS "Dynamics"   /* 9.0 */
#define LWFTYPE_RIGS "Rigs"           /* 9.0 */
#define LWFTYPE_INSTALL "Install"     /* 9.0 */
#define LWFTYPE_LIGHTS "Lights"       /* n/d */
#define LWFTYPE_RADIOSITY "Radiosity" /* n/d */

#ifdef __cplusplus
}
#endif

#endif
