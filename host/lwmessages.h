/* "Info Messages 2": modal message boxes of two lines each. */
#ifndef HOST_LWMESSAGES_H
#define HOST_LWMESSAGES_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"

typedef struct st_LWMessageFuncs {
    void (*info)(const char *text, const char *second);    /* second may be null */
    void (*error)(const char *text, const char *second);
    void (*warning)(const char *text, const char *second);
} LWMessageFuncs;

#ifdef __cplusplus
}
#endif

#endif
