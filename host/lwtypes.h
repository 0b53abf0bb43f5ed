/* Basic types shared by every host service: identifiers, vectors, handles,
   the global and activation functions, version fields and four-character codes.
   Layouts and values are the host's (i686, cdecl); host/abi_table.h pins them. */
#ifndef HOST_LWTYPES_H
#define HOST_LWTYPES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four-character code packed first character highest ("FACE" is 0x46414345). */
typedef unsigned int LWID;
#define LWID_(a, b, c, d) \
    ((((LWID)(unsigned char)(a)) << 24) | (((LWID)(unsigned char)(b)) << 16) | \
     (((LWID)(unsigned char)(c)) << 8) | ((LWID)(unsigned char)(d)))

typedef int LWCommandCode;
typedef int LWFrame;
typedef double LWTime;
typedef float LWBufferValue;
typedef float LWFVector[3];
typedef double LWDVector[3];
typedef int LWType;
typedef const char *LWError;
typedef void *LWInstance;

/* Opaque host handles; only the host looks inside. */
typedef struct st_GCoreVertex *LWPntID;
typedef struct st_GCorePolygon *LWPolID;
typedef struct st_GCoreEdge *LWEdgeID; /* 9.0 */
typedef struct st_LWSurface *LWSurfaceID;
typedef struct st_LWTexture *LWTextureID;
typedef struct st_TxtrLayer *LWTLayerID;
typedef struct st_LWImage *LWImageID;
typedef void *LWPixmapID;
typedef void *LWItemID;
typedef void *LWChanGroupID;
typedef void *LWEnvelopeID;

/* Records the host keeps to itself; the module only passes their addresses on. */
typedef struct st_LWMonitor LWMonitor;
typedef struct st_LWLoadState LWLoadState;
typedef struct st_LWSaveState LWSaveState;

/* Fetches a host service by name; null when the host has none. */
typedef void *GlobalFunc(const char *serviceName, int useMode);

/* Entry point of every server. */
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

#define GFUSE_TRANSIENT 0
#define GFUSE_ACQUIRE 1
#define GFUSE_RELEASE 2

#define AFUNC_OK 0
#define AFUNC_BADVERSION 1
#define AFUNC_BADGLOBAL 2
#define AFUNC_BADLOCAL 3
#define AFUNC_BADAPP 4
#define AFUNC_BADAPP_SILENT 5 /* n/d */

/* "System ID": the program in the top four bits, the serial number below. */
#define LWSYSTEMID_GLOBAL "System ID"
#define LWSYS_TYPEBITS 0xF0000000u
#define LWSYS_SERIALBITS 0x0FFFFFFF
#define LWSYS_LAYOUT 0x00000000
#define LWSYS_MODELER 0x10000000
#define LWSYS_SCREAMERNET 0x20000000
#define LWSYS_OTHER 0x80000000u /* n/d */

/* "Product Info": product, build, minor and major version fields. */
#define LWPRODUCTINFO_GLOBAL "Product Info"
#define LWINF_PRODUCT 0x0000000F
#define LWINF_BUILD 0x0000FFF0
#define LWINF_MINORREV 0x000F0000
#define LWINF_MAJORREV 0x00F00000
#define LWINF_RESERVED 0xFF000000u
#define LWINF_PRODLWAV 1
#define LWINF_PRODINSP3D 2
#define LWINF_PRODOTHER 4
#define LWINF_GETMAJOR(v) ((((unsigned int)(v)) & LWINF_MAJORREV) >> 20)
#define LWINF_GETMINOR(v) ((((unsigned int)(v)) & LWINF_MINORREV) >> 16)
#define LWINF_GETBUILD(v) ((((unsigned int)(v)) & LWINF_BUILD) >> 4)

/* "Locale Info". */
#define LWLOCALEINFO_GLOBAL "Locale Info"
#define LWLOC_LANGID 0x0000FFFF
#define LWLOC_RESERVED 0xFFFF0000u

/* Polygon types. */
#define LWPOLTYPE_FACE LWID_('F', 'A', 'C', 'E')
#define LWPOLTYPE_CURV LWID_('C', 'U', 'R', 'V')
#define LWPOLTYPE_PTCH LWID_('P', 'T', 'C', 'H')
#define LWPOLTYPE_SUBD LWID_('S', 'U', 'B', 'D') /* n/d */
#define LWPOLTYPE_MBAL LWID_('M', 'B', 'A', 'L')
#define LWPOLTYPE_BONE LWID_('B', 'O', 'N', 'E')

/* Polygon tag types. */
#define LWPTAG_SURF LWID_('S', 'U', 'R', 'F')
#define LWPTAG_PART LWID_('P', 'A', 'R', 'T')
#define LWPTAG_TXUV LWID_('T', 'X', 'U', 'V')
#define LWPTAG_COLR LWID_('C', 'O', 'L', 'R') /* n/d */

/* Vertex-map types. */
#define LWVMAP_PICK LWID_('P', 'I', 'C', 'K')
#define LWVMAP_WGHT LWID_('W', 'G', 'H', 'T')
#define LWVMAP_MNVW LWID_('M', 'N', 'V', 'W')
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V')
#define LWVMAP_MORF LWID_('M', 'O', 'R', 'F')
#define LWVMAP_SPOT LWID_('S', 'P', 'O', 'T')
#define LWVMAP_RGB LWID_('R', 'G', 'B', ' ')
#define LWVMAP_RGBA LWID_('R', 'G', 'B', 'A')
#define LWVMAP_NORM LWID_('N', 'O', 'R', 'M') /* n/d */

#ifdef __cplusplus
}
#endif

#endif
