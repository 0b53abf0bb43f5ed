/* What the host finds in a module file: the descriptor and the server table. */
#ifndef HOST_LWSERVER_H
#define HOST_LWSERVER_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct st_ServerTagInfo {
    const char *string; /* "" ends a list */
    uint32_t tag;
} ServerTagInfo;

typedef struct st_ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
    const ServerTagInfo *tagInfo; /* null: no tags */
} ServerRecord;

typedef struct st_ModuleDescriptor {
    uint32_t sysSync;
    int32_t sysVersion;
    uint32_t sysMachine;
    void *(*startup)(void);
    void (*shutdown)(void *serverData);
    const ServerRecord *serverDefs; /* ends with an all-null row */
} ModuleDescriptor;

#define MOD_SYSSYNC 0x04121994u
#define MOD_SYSVER 3
#define MOD_MACHINE 0x300u

/* The one symbol a module file exports. */
#define MOD_DESCRIPTOR_SYMBOL "_mod_descrip"

#define LWOBJECTLOADER_CLASS "ObjectLoader"
#define LWCOMMANDSEQUENCE_CLASS "CommandSequence"

#ifdef __cplusplus
}
#endif

#endif
