/* Basic types shared by every host service: identifiers, vectors, codes. */
#ifndef HOST_LWTYPES_H
#define HOST_LWTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four-character code packed big-end-first ("PMDB" is 0x504D4442). */
typedef uint32_t LWID;
#define LWID_(a, b, c, d) \
    ((((uint32_t)(uint8_t)(a)) << 24) | (((uint32_t)(uint8_t)(b)) << 16) | \
     (((uint32_t)(uint8_t)(c)) << 8) | ((uint32_t)(uint8_t)(d)))

/* Opaque host identifiers; only the host looks inside. */
typedef struct st_LWPoint *LWPntID;
typedef struct st_LWPolygon *LWPolID;
typedef struct st_LWVMap *LWVMapID;
typedef struct st_LWSurface *LWSurfaceID;
typedef struct st_LWTexture *LWTextureID;
typedef struct st_LWTLayer *LWTLayerID;
typedef struct st_LWImage *LWImageID;

typedef float LWFVector[3];
typedef double LWDVector[3];

/* Fetches a host service by name; null when the host has none. */
typedef void *GlobalFunc(const char *serviceName, int useClass);
#define GFUSE_TRANSIENT 0

/* Activation of every server: returns AFUNC_OK or AFUNC_BADGLOBAL. */
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);
#define AFUNC_OK 0
#define AFUNC_BADVERSION 1
#define AFUNC_BADGLOBAL 2
#define AFUNC_BADLOCAL 3

/* "System ID": the top four bits name the host program. */
#define LWSYS_TYPEBITS 0xF0000000u
#define LWSYS_LAYOUT 0x00000000u
#define LWSYS_MODELER 0x10000000u

/* "Product Info": build number and major version fields. */
#define LWINF_BUILD 0x0000FFF0u
#define LWINF_GETBUILD(v) ((((uint32_t)(v)) & LWINF_BUILD) >> 4)
#define LWINF_MAJOR 0x00F00000u
#define LWINF_GETMAJOR(v) ((((uint32_t)(v)) & LWINF_MAJOR) >> 20)

/* Polygon types and tag types the module uses. */
#define LWPOLTYPE_FACE LWID_('F', 'A', 'C', 'E')
#define LWPOLTYPE_BONE LWID_('B', 'O', 'N', 'E')
#define LWPTAG_SURF LWID_('S', 'U', 'R', 'F')
#define LWPTAG_PART LWID_('P', 'A', 'R', 'T')
#define LWPTAG_BONE LWID_('B', 'O', 'N', 'E')
#define LWPTAG_BNUP LWID_('B', 'N', 'U', 'P')
#define LWPTAG_BNWT LWID_('B', 'N', 'W', 'T')
#define LWPTAG_COLR LWID_('C', 'O', 'L', 'R')

/* Vertex-map types. */
#define LWVMAP_PICK LWID_('P', 'I', 'C', 'K')
#define LWVMAP_WGHT LWID_('W', 'G', 'H', 'T')
#define LWVMAP_MNVW LWID_('M', 'N', 'V', 'W')
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V')
#define LWVMAP_MORF LWID_('M', 'O', 'R', 'F')
#define LWVMAP_SPOT LWID_('S', 'P', 'O', 'T')
#define LWVMAP_RGB LWID_('R', 'G', 'B', ' ')
#define LWVMAP_RGBA LWID_('R', 'G', 'B', 'A')
#define LWVMAP_NORM LWID_('N', 'O', 'R', 'M')

#ifdef __cplusplus
}
#endif

#endif
