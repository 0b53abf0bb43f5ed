/* "Texture Functions 3": the layers of a channel's texture. */
#ifndef HOST_LWTXTR_H
#define HOST_LWTXTR_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWTEXTUREFUNCS_GLOBAL "Texture Functions 3"

/* Layer types. */
#define TLT_IMAGE 0
#define TLT_PROC 1
#define TLT_GRAD 2

/* Layer parameters: setParam / getParam take a pointer to the value. */
#define TXTAG_POSI 0
#define TXTAG_ROTA 1
#define TXTAG_SIZE 2
#define TXTAG_FALL 3
#define TXTAG_PROJ 4 /* int */
#define TXTAG_AXIS 5
#define TXTAG_WWRP 6
#define TXTAG_HWRP 7
#define TXTAG_AA 8
#define TXTAG_IMAGE 9 /* LWImageID */
#define TXTAG_VMAP 10 /* LWVMapID */

/* Projections. */
#define TXPRJ_PLANAR 0
#define TXPRJ_CYLINDRICAL 1
#define TXPRJ_SPHERICAL 2
#define TXPRJ_CUBIC 3
#define TXPRJ_FRONT 4
#define TXPRJ_UVMAP 5

/* The host's shading sample; the module only zero-fills it. */
typedef struct st_LWMicropol {
    unsigned char bytes[488];
} LWMicropol;

typedef struct st_LWTextureFuncs {
    LWTLayerID (*layerAdd)(LWTextureID texture, int layerType);
    int (*setParam)(LWTLayerID layer, int tag, void *data);
    int (*getParam)(LWTLayerID layer, int tag, void *data);
    LWTLayerID (*firstLayer)(LWTextureID texture);
    LWTLayerID (*lastLayer)(LWTextureID texture);
    LWTLayerID (*nextLayer)(LWTextureID texture, LWTLayerID layer);
    int (*layerType)(LWTLayerID layer);
    /* Colour of the layer at the sample, three doubles out. */
    double (*layerEval)(LWTLayerID layer, LWMicropol *sample, double *color);
} LWTextureFuncs;

#ifdef __cplusplus
}
#endif

#endif
