/* The object loader's request: the host builds an object from these calls. */
#ifndef HOST_LWOBJIMP_H
#define HOST_LWOBJIMP_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWOBJECTIMPORT_CLASS "ObjectLoader"
#define LWOBJECTIMPORT_VERSION 3

#define LWOBJIM_OK 0
#define LWOBJIM_NOREC 1
#define LWOBJIM_BADFILE 2
#define LWOBJIM_ABORTED 3
#define LWOBJIM_FAILED 99

typedef struct st_LWObjectImport {
    int result; /* set by the loader */
    const char *filename;
    LWMonitor *monitor;
    /* On failure one line of text: at most failedLen bytes with its NUL,
       nothing when failedLen is 0. */
    char *failedBuf;
    int failedLen;
    void *data;
    void (*done)(void *data);
    void (*layer)(void *data, int lNum, const char *name);
    void (*pivot)(void *data, const LWFVector pivot);
    void (*parent)(void *data, int lNum);
    void (*lFlags)(void *data, int flags); /* bit 0: layer hidden */
    LWPntID (*point)(void *data, const LWFVector xyz);
    void (*vmap)(void *data, LWID type, int dim, const char *name);
    void (*vmapVal)(void *data, LWPntID pnt, const float *val);
    LWPolID (*polygon)(void *data, LWID type, int flags, int numPts, const LWPntID *pnts);
    void (*polTag)(void *data, LWPolID pol, LWID type, const char *tag);
    /* The raw image of an object-file SURF chunk (big-endian sub-chunks). */
    void (*surface)(void *data, const char *name, const char *refName, int chunkSize, void *chunk);
    void (*vmapPDV)(void *data, LWPntID pnt, LWPolID pol, const float *val);
    /* Not in a host 8 (n/d): the record ends above. */
    void (*vmapsubp)(void *data, unsigned int subpint);     /* n/d */
    void (*vmapskco)(void *data, unsigned int sketchColor); /* n/d */
    void *(*curVmap)(void *data);                           /* n/d */
    LWImageID (*loadBitmap)(const char *path);              /* n/d */
    int (*switchLayer)(void *data, int lNum);               /* n/d */
} LWObjectImport;

#ifdef __cplusplus
}
#endif

#endif
