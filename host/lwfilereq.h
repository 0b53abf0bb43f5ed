/* File requesters: "File Request 2" (record form) and "File Request" (simple). */
#ifndef HOST_LWFILEREQ_H
#define HOST_LWFILEREQ_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWFILEREQFUNC_GLOBAL "File Request"
#define LWFILEACTIVATEFUNC_GLOBAL "File Request 2"

#define FREQ_LOAD 1
#define FREQ_SAVE 2
#define FREQ_DIRECTORY 3
#define FREQ_MULTILOAD 4

typedef struct st_LWFileReqLocal {
    int reqType;
    int result;        /* 1 when the user chose a file */
    const char *title;
    const char *fileType;
    char *path;        /* directory, in and out */
    char *baseName;    /* file name, in and out */
    char *fullName;    /* out: path and name */
    int bufLen;        /* room in path, baseName and fullName */
    int (*pickName)(void);
} LWFileReqLocal;

typedef int LWFileActivateFunc(int version, LWFileReqLocal *request);
#define LWFILEREQ_VERSION 3

/* Returns 0 when cancelled. */
typedef int LWFileReqFunc(const char *title, char *name, char *path, char *fullName, int bufLen);

#ifdef __cplusplus
}
#endif

#endif
