/* "Info Messages 2": message boxes of one or two lines and questions. */
#ifndef HOST_LWMESSAGES_H
#define HOST_LWMESSAGES_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
/* The name of the 2018 hosts: the same table with askName appended. */
#define LWMESSAGEFUNCS_GLOBAL_2018 "Info Messages 3"

typedef struct st_LWMessageFuncs {
    void (*info)(const char *line1, const char *line2); /* line2 may be null */
    void (*error)(const char *line1, const char *line2);
    void (*warning)(const char *line1, const char *line2);
    int (*okCancel)(const char *title, const char *line1, const char *line2);
    int (*yesNo)(const char *title, const char *line1, const char *line2);
    int (*yesNoCan)(const char *title, const char *line1, const char *line2);
    int (*yesNoAll)(const char *title, const char *line1, const char *line2);
} LWMessageFuncs;

#ifdef __cplusplus
}
#endif

#endif
