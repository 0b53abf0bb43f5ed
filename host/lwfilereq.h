/* File requesters: "File Request 2" (record form) and "File Request" (simple). */
#ifndef HOST_LWFILEREQ_H
#define HOST_LWFILEREQ_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWFILEREQ_CLASS "FileRequester"
#define LWFILEREQFUNC_GLOBAL "File Request"
#define LWFILEACTIVATEFUNC_GLOBAL "File Request 2"
#define LWFILETYPEFUNC_GLOBAL "File Type Pattern"
#define LWFILEREQ_VERSION 3

#define FREQ_LOAD 1
#define FREQ_SAVE 2
#define FREQ_DIRECTORY 3
#define FREQ_MULTILOAD 4

typedef struct st_LWFileReqLocal {
    int reqType;
    int result; /* 1 chosen, 0 cancelled, negative on error */
    const char *title;
    const char *fileType; /* a file-type name such as "Images" */
    char *path;           /* directory, in and out */
    char *baseName;       /* file name, in and out */
    char *fullName;       /* out: path and name */
    int bufLen;           /* room in path, baseName and fullName */
    int (*pickName)(void); /* FREQ_MULTILOAD only; null otherwise */
} LWFileReqLocal;

/* Any return but AFUNC_OK is an error. */
typedef int LWFileActivateFunc(int version, LWFileReqLocal *local);

/* '<' or '>' before the name asks for a load or save dialog; 0: cancelled. */
typedef int LWFileReqFunc(const char *hail, char *name, char *path, char *fullName, int bufLen);

#ifdef __cplusplus
}
#endif

#endif
