/* The object loader's request: the host builds an object from these calls. */
#ifndef HOST_LWOBJIMP_H
#define HOST_LWOBJIMP_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWOBJIM_OK 0
#define LWOBJIM_NOREC 1
#define LWOBJIM_BADFILE 2
#define LWOBJIM_ABORTED 3
#define LWOBJIM_FAILED 99

typedef struct st_LWObjectImport {
    int result;             /* set by the loader */
    const char *filename;
    void *monitor;          /* progress monitor; not used */
    char *failedBuf;        /* failure text, room for failedLen bytes on entry */
    int failedLen;          /* on return: length of the text without its NUL */

    void *data;
    void (*done)(void *data);
    void (*layer)(void *data, int16_t layerIndex, const char *name);
    void (*pivot)(void *data, const LWFVector pivot);
    void (*parent)(void *data, int layerIndex);
    LWPntID (*point)(void *data, const LWFVector xyz);
    void (*vmap)(void *data, LWID type, int dim, const char *name);
    void (*vmapVal)(void *data, LWPntID point, const float *values);
    LWPolID (*polygon)(void *data, LWID type, int flags, int numPoints, const LWPntID *points);
    void (*polTag)(void *data, LWPolID polygon, LWID tagType, const char *tag);
    /* Sub-chunks of an object-file surface, big-endian. */
    void (*surface)(void *data, const char *name, const char *refName, int chunkSize,
                    const void *chunk);
} LWObjectImport;

/* The loader's failure buffer holds at least this much. */
#define LWOBJIM_FAILBUF_MIN 16

#ifdef __cplusplus
}
#endif

#endif
