/* "Texture Functions 3": textures, their layers and the shading sample. */
#ifndef HOST_LWTXTR_H
#define HOST_LWTXTR_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWTEXTUREFUNCS_GLOBAL "Texture Functions 3"
/* The name of the 2018 hosts: the same table with members appended. */
#define LWTEXTUREFUNCS_GLOBAL_2018 "Texture Functions 5"

/* Layer types. */
#define TLT_IMAGE 0
#define TLT_PROC 1
#define TLT_GRAD 2

/* Return types. */
#define TRT_VECTOR 0
#define TRT_COLOR 1
#define TRT_PERCENT 2
#define TRT_SCALAR 3
#define TRT_DISPLACEMENT 4

/* Coordinate contexts. */
#define TCC_ANY 0
#define TCC_OBJECT 1
#define TCC_WORLD 2

/* Layer parameters: setParam / getParam take a pointer to the value
   (PROJ, AXIS, AA an int; IMAGE an image ID; VMAP a map ID;
   POSI, ROTA, SIZE, FALL three doubles; WWRP, HWRP, OPAC, AAVAL one double). */
#define TXTAG_POSI 0
#define TXTAG_ROTA 1
#define TXTAG_SIZE 2
#define TXTAG_FALL 3
#define TXTAG_PROJ 4
#define TXTAG_AXIS 5
#define TXTAG_WWRP 6
#define TXTAG_HWRP 7
#define TXTAG_COORD 8
#define TXTAG_IMAGE 9
#define TXTAG_VMAP 10
#define TXTAG_ROBJ 11
#define TXTAG_OPAC 12
#define TXTAG_AA 13
#define TXTAG_AAVAL 14
#define TXTAG_PIXBLEND 15
#define TXTAG_WREPEAT 16
#define TXTAG_HREPEAT 17
#define TXTAG_ACTIVE 18
#define TXTAG_INVERT 19
#define TXTAG_BLEND 20
#define TXTAG_INPUT 21 /* 8.2 */
#define TXTAG_AUVN 22  /* 8.2 */
#define TXTAG_AUVU 23  /* 8.2 */
#define TXTAG_AUVC 24  /* 8.2 */
#define TXTAG_AUVO 25  /* 8.2 */

/* Projections. */
#define TXPRJ_PLANAR 0
#define TXPRJ_CYLINDRICAL 1
#define TXPRJ_SPHERICAL 2
#define TXPRJ_CUBIC 3
#define TXPRJ_FRONT 4
#define TXPRJ_UVMAP 5

/* Repeat modes. */
#define TXRPT_RESET 0
#define TXRPT_REPEAT 1
#define TXRPT_MIRROR 2
#define TXRPT_EDGE 3

/* Layer blending. */
#define TXBLN_NORMAL 0
#define TXBLN_SUBTRACT 1
#define TXBLN_DIFFERENCE 2
#define TXBLN_MULTIPLY 3
#define TXBLN_DIVIDE 4
#define TXBLN_ALPHA 5
#define TXBLN_DISPLACE 6
#define TXBLN_ADD 7

typedef struct st_TxtrContext *LWTxtrContextID;
typedef struct st_LWMicropol *LWMicropolID;

/* Passed by value to the context functions; the module creates no contexts,
   so their layouts are left to the host. */
typedef struct st_LWTxtrParamFuncs LWTxtrParamFuncs;
typedef struct st_LWTxtrParamDesc LWTxtrParamDesc;

/* Renderer callbacks reachable from a sample; the module leaves them null. */
typedef struct st_LWIlluminateFunc LWIlluminateFunc;
typedef struct st_LWRayTraceFunc LWRayTraceFunc;
typedef struct st_LWRayCastFunc LWRayCastFunc;
typedef struct st_LWRayShadeFunc LWRayShadeFunc;
typedef struct st_LWVertexIndexes LWVertexIndexes; /* 8.2 */

/* The shading sample handed to evaluate and layerEvaluate; fill it first. */
typedef struct st_LWMicropol {
    double oPos[3];
    double wPos[3];
    double oScl[3];
    double gNorm[3];
    double wNorm[3];
    double ray[3];
    double bumpHeight;
    double txVal;
    double spotSize;
    double raySource[3];
    double rayLength;
    double cosine;
    double oXfrm[9];
    double wXfrm[9];
    LWItemID objID;
    LWItemID srfID;
    LWPntID verts[4];
    float weights[4];
    float vertsWPos[4][3];
    int polNum;
    int oAxis;
    int wAxis;
    int context;
    LWIlluminateFunc *illuminate;
    LWRayTraceFunc *rayTrace;
    LWRayCastFunc *rayCast;
    LWRayShadeFunc *rayShade;
    void *userData;
    LWPolID polygon;
    LWVertexIndexes *VertexIndexes; /* 8.2 */
} LWMicropol;

/* The sample of the newest hosts is longer (560 bytes on x86_64, from 2018:
   a member inserted, two appended) and they may read all of it: a sample
   the module hands out has at least this room, zero past its members. */
#define LWMICROPOL_ROOM 560

typedef struct st_LWTextureFuncs {
    LWTxtrContextID (*contextCreate)(LWTxtrParamFuncs funcs);
    void (*contextDestroy)(LWTxtrContextID ctx);
    void (*contextAddParam)(LWTxtrContextID ctx, LWTxtrParamDesc desc);
    LWTextureID (*create)(int returnType, const char *name, LWTxtrContextID ctx, void *userData);
    void (*destroy)(LWTextureID tex);
    void (*copy)(LWTextureID to, LWTextureID from);
    void (*newtime)(LWTextureID tex, LWTime t, LWFrame f);
    void (*cleanup)(LWTextureID tex);
    void (*load)(LWTextureID tex, const LWLoadState *ls);
    void (*save)(LWTextureID tex, const LWSaveState *ss);
    double (*evaluate)(LWTextureID tex, LWMicropolID mp, double *rv);
    void (*setEnvGroup)(LWTextureID tex, LWChanGroupID grp);
    LWTLayerID (*firstLayer)(LWTextureID tex);
    LWTLayerID (*lastLayer)(LWTextureID tex);
    LWTLayerID (*nextLayer)(LWTextureID tex, LWTLayerID layer);
    LWTLayerID (*layerAdd)(LWTextureID tex, int layerType);
    void (*layerSetType)(LWTLayerID layer, int layerType);
    int (*layerType)(LWTLayerID layer);
    double (*layerEvaluate)(LWTLayerID layer, LWMicropolID mp, double *rv);
    LWChanGroupID (*layerEnvGroup)(LWTLayerID layer);
    int (*setParam)(LWTLayerID layer, int tag, void *data);
    int (*getParam)(LWTLayerID layer, int tag, void *data);
    void (*evaluateUV)(LWTLayerID layer, int wAxis, int oAxis, double oPos[3], double wPos[3],
                       double uv[2]);
    double (*noise)(double p[3]);
    void *(*userData)(LWTextureID tex);
    LWChanGroupID (*envGroup)(LWTextureID tex);
    LWTextureID (*texture)(LWTLayerID layer);
    const char *(*name)(LWTextureID tex);
    int (*type)(LWTextureID tex);
    LWTxtrContextID (*context)(LWTextureID tex);
} LWTextureFuncs;

#ifdef __cplusplus
}
#endif

#endif
