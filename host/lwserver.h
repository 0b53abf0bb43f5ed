/* What the host finds in a module file: the descriptor, the server table and
   the server tags. */
#ifndef HOST_LWSERVER_H
#define HOST_LWSERVER_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One tag of a server: the text and tag type | language (0 for command groups). */
typedef struct st_ServerTagInfo {
    const char *string;
    unsigned int tag;
} ServerTagInfo;

typedef struct st_ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
    ServerTagInfo *tagInfo; /* ends with a tag code of 0; null: no tags */
} ServerRecord;

typedef struct st_ModuleDescriptor {
    unsigned int sysSync;
    unsigned int sysVersion;
    unsigned int sysMachine;
    void *(*startup)(void);
    void (*shutdown)(void *serverData);
    ServerRecord *serverDefs; /* ends with an all-null row */
} ModuleDescriptor;

#define MOD_SYSSYNC 0x04121994
#define MOD_SYSVER 3
#define MOD_MACHINE 0x300

#define SRVTAG_USERNAME 0x00000
#define SRVTAG_BUTTONNAME 0x10000
#define SRVTAG_CMDGROUP 0x20000
#define SRVTAG_MENU 0x30000
#define SRVTAG_DESCRIPTION 0x40000
#define SRVTAG_ENABLE 0x50000
#define SRVTAG_SELECTCMD 0x60000
#define SRVTAG_NODEGROUP 0x70000 /* n/d */

#define LANGID_GERMAN 0x407
#define LANGID_USENGLISH 0x409
#define LANGID_UKENGLISH 0x809
#define LANGID_SPANISH 0x40A
#define LANGID_FRENCH 0x40C
#define LANGID_ITALIAN 0x410
#define LANGID_JAPANESE 0x411
#define LANGID_KOREAN 0x412
#define LANGID_RUSSIAN 0x419
#define LANGID_SWEDISH 0x41D

#define LWSERVERINFO_GLOBAL "LW Server Info" /* 9.2 */

#ifdef __cplusplus
}
#endif

#endif
