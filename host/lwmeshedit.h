/* The Modeler command record and its mesh edits. */
#ifndef HOST_LWMESHEDIT_H
#define HOST_LWMESHEDIT_H

#include "lwtypes.h"
#include "lwdyna.h"
#include "lwstatequery.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Edit selection argument. */
typedef int EltOpSelect;
#define OPSEL_GLOBAL 0
#define OPSEL_USER 1
#define OPSEL_DIRECT 2
#define OPSEL_MODIFY 0x8000 /* flag: the edit changes the selection */

/* Counting modes. */
#define EDCOUNT_ALL 0
#define EDCOUNT_SELECT 1
#define EDCOUNT_DELETE 2

/* Edit results, also the argument of done. */
typedef int EDError;
#define EDERR_NONE 0
#define EDERR_NOMEMORY 1
#define EDERR_BADLAYER 2
#define EDERR_BADSURF 3
#define EDERR_USERABORT 4
#define EDERR_BADARGS 5
#define EDERR_BADVMAP 6

/* Selection flags of done. */
#define EDSELM_CLEARCURRENT 1
#define EDSELM_SELECTNEW 2
#define EDSELM_FORCEVRTS 4
#define EDSELM_FORCEPOLS 8

/* Element flags. */
#define EDDF_SELECT 0x01
#define EDDF_DELETE 0x02

typedef struct st_EDStateRef *EDStateRef;

typedef struct st_EDPointInfo {
    LWPntID pnt;
    void *userData;
    int layer;
    int flags;
    double position[3];
    float *vmapVec;
} EDPointInfo;

typedef struct st_EDPolygonInfo {
    LWPolID pol;
    void *userData;
    int layer;
    int flags;
    int numPnts;
    const LWPntID *points;
    const char *surface;
    LWID type;
} EDPolygonInfo;

typedef EDError EDPointScanFunc(void *data, const EDPointInfo *point);
typedef EDError EDPolyScanFunc(void *data, const EDPolygonInfo *polygon);
/* Fast scans, from major version 9: identifiers only. */
typedef EDError EDFastPointScanFunc(void *data, LWPntID point);
typedef EDError EDFastPolyScanFunc(void *data, LWPolID polygon);

typedef struct st_MeshEditOp MeshEditOp;
struct st_MeshEditOp {
    EDStateRef state;
    int layerNum;

    void (*done)(EDStateRef state, EDError result, int selm);
    int (*pointCount)(EDStateRef state, EltOpLayer layer, int mode);
    int (*polyCount)(EDStateRef state, EltOpLayer layer, int mode);
    EDError (*pointScan)(EDStateRef state, EDPointScanFunc *func, void *data, EltOpLayer layer);
    EDError (*polyScan)(EDStateRef state, EDPolyScanFunc *func, void *data, EltOpLayer layer);
    EDPointInfo *(*pointInfo)(EDStateRef state, LWPntID point);
    EDPolygonInfo *(*polyInfo)(EDStateRef state, LWPolID polygon);

    LWPntID (*addPoint)(EDStateRef state, const double *xyz);
    LWPolID (*addFace)(EDStateRef state, const char *surface, int numPoints, const LWPntID *points);
    EDError (*polTag)(EDStateRef state, LWPolID polygon, LWID tagType, const char *tag); /* null text removes */
    /* Sets a point's value in a map (created when missing); null values removes it. */
    EDError (*pntVMap)(EDStateRef state, LWPntID point, LWID type, const char *name, int dim,
                       const float *values);
    const char *(*polyTag)(EDStateRef state, LWPolID polygon, LWID tagType);
    EDError (*pntSelect)(EDStateRef state, LWPntID point, int select);
    EDError (*polSelect)(EDStateRef state, LWPolID polygon, int select);
    /* Selects a map for pointVGet: by identifier, or by type and name when vmap
       is null. Returns the map's identifier, null when there is none. */
    LWVMapID (*pointVSet)(EDStateRef state, LWVMapID vmap, LWID type, const char *name);
    int (*pointVGet)(EDStateRef state, LWPntID point, float *values);

    /* From major version 9. */
    EDError (*fastPointScan)(EDStateRef state, EDFastPointScanFunc *func, void *data,
                             EltOpLayer layer, int selectedOnly);
    EDError (*fastPolyScan)(EDStateRef state, EDFastPolyScanFunc *func, void *data,
                            EltOpLayer layer, int selectedOnly);
    LWID (*polyType)(EDStateRef state, LWPolID polygon);
    int (*polyFlags)(EDStateRef state, LWPolID polygon);
    /* Points of a polygon; returns their number. */
    int (*polyPoints)(EDStateRef state, LWPolID polygon, const LWPntID **points);
};

typedef int LWCommandCode;
typedef MeshEditOp *MeshEditBegin(int pointBuf, int polyBuf, EltOpSelect select);

typedef struct st_LWModCommand {
    void *data;
    const char *argument;
    LWCommandCode (*lookup)(void *data, const char *commandName);
    int (*execute)(void *data, LWCommandCode command, int argc, const DynaValue *argv,
                   EltOpSelect select, DynaValue *result);
    MeshEditBegin *editBegin;
} LWModCommand;

/* Results of execute. */
#define CSERR_NONE 0
#define CSERR_MEMORY 1
#define CSERR_IO 2
#define CSERR_USERABORT 3
#define CSERR_ARGCOUNT 4
#define CSERR_ARGTYPE 5
#define CSERR_ARGVALUE 6
#define CSERR_OPFAILURE 7
#define CSERR_BADSEL 8

#ifdef __cplusplus
}
#endif

#endif
