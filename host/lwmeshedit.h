/* The command sequence's record and its mesh edits. */
#ifndef HOST_LWMESHEDIT_H
#define HOST_LWMESHEDIT_H

#include "lwtypes.h"
#include "lwdyna.h"
#include "lwstatequery.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the two ways to change a model: running Modeler commands by code or string, and editing
   points and polygons directly. LWModCommand is the entry point; its editBegin returns a
   MeshEditOp, whose state member goes first into every call made through that table until done
   closes the edit. Both tables belong to the host, so their members must keep their order and new
   ones can only go at the end. */
#define LWMODCOMMAND_CLASS "CommandSequence"
#define LWMODCOMMAND_VERSION 3
#define LWMESHEDIT_CLASS "MeshDataEdit"
/* Version 6 corresponds to the full table, including the vMap group. It describes these
   declarations, not the running host, which may supply a shorter table. */
#define LWMESHEDIT_VERSION 6

/* Edit selection: OPSEL_MODIFY is a flag combined with one of the others. */
typedef int EltOpSelect;
/* The base selections are plain numbers, not bits, so use just one of them. Adding the flag to
   OPSEL_USER gives 0x8001; mask off 0x8000 before comparing the base value. */
#define OPSEL_GLOBAL 0
#define OPSEL_USER 1
#define OPSEL_DIRECT 2
#define OPSEL_MODIFY 0x8000

/* Counting modes. */
#define EDCOUNT_ALL 0
#define EDCOUNT_SELECT 1
#define EDCOUNT_DELETE 2

/* Edit results, also the argument of done. */
typedef int EDError;
/* Zero means success, so a result can be tested directly. These codes are not interchangeable with
   CSERR_*: 2 is a bad layer here but an I/O error there, although 1 and 4 agree. */
#define EDERR_NONE 0
#define EDERR_NOMEMORY 1
#define EDERR_BADLAYER 2
#define EDERR_BADSURF 3
#define EDERR_USERABORT 4
#define EDERR_BADARGS 5
#define EDERR_BADVMAP 6

/* Selection flags of done. */
#define EDSELM_CLEARCURRENT 1
/* The four flags are separate bits and may be combined: clearing the current selection and
   selecting the new elements is 1 | 2, or 3. */
#define EDSELM_SELECTNEW 2
#define EDSELM_FORCEVRTS 4
#define EDSELM_FORCEPOLS 8

/* Element flags, and curve flags of addCurve. */
#define EDDF_SELECT 1
#define EDDF_DELETE 2
/* The curve flags start at 4 so that they don't collide with the select and delete bits in the
   same flags word. */
#define EDPF_CCEND 4
#define EDPF_CCSTART 8

typedef struct st_MeshEditState *EDStateRef;

/* Host records the module never looks into. */
typedef struct st_EDBoundCv EDBoundCv;
typedef struct st_EDEdgeInfo EDEdgeInfo;             /* 9.0 */
typedef struct st_LWPointGenerator LWPointGenerator; /* 9.0 */
typedef struct st_LWEdgeGenerator LWEdgeGenerator;   /* 9.0 */
typedef struct st_LWPolyGenerator LWPolyGenerator;   /* 9.0 */
/* Edge scan callbacks (9.0); the module scans no edges. */
typedef struct st_EDEdgeScanFunc EDEdgeScanFunc;
typedef struct st_EDFastEdgeScanFunc EDFastEdgeScanFunc;

/* One record each, overwritten by the host for every element: copy what you keep. */
typedef struct st_EDPointInfo {
    LWPntID pnt;
    void *userData;
    int layer;
    int flags; /* EDDF_* */
    double position[3];
    float *vmapVec;
    int numEdges;          /* n/d */
    const LWEdgeID *edges; /* n/d */
} EDPointInfo;

typedef struct st_EDPolygonInfo {
    LWPolID pol;
    void *userData;
    int layer;
    int flags; /* EDDF_* */
    int numPnts;
    /* Holds numPnts handles. Copying the record copies just this pointer, so an array needed after
       the next element must be duplicated too. */
    const LWPntID *points;
    const char *surface;
    unsigned int type;
    int typeFlags; /* 9.0 */
} EDPolygonInfo;

/* The data pointer given to the scan arrives here unchanged and is the place for the caller's own
   state. Return EDERR_NONE to go on; another code stops the scan. */
typedef EDError EDPointScanFunc(void *data, const EDPointInfo *info);
typedef EDError EDPolyScanFunc(void *data, const EDPolygonInfo *info);
typedef EDError EDFastPointScanFunc(void *data, LWPntID pnt); /* 9.0 */
typedef EDError EDFastPolyScanFunc(void *data, LWPolID pol);  /* 9.0 */

/* A host 8 hands out the first 35 members (140 bytes, interface version 4);
   9.0 adds the version-5 group up to genPolys, 9.6 the vMap group. */
typedef struct st_MeshEditOp MeshEditOp;
/* With 32-bit pointers, 35 members of four bytes make the 140 bytes of a host 8, so edgeCount
   would lie at offset 140, just past its end. Test the host's version, not the pointer for null,
   before using a later member. */
struct st_MeshEditOp {
    EDStateRef state;
    int layerNum;
    /* Call this once for each successful begin, on error paths too, since the edit stays open
       until then. Afterwards neither state nor the table may be used. */
    void (*done)(EDStateRef state, EDError err, int selm);
    int (*pointCount)(EDStateRef state, EltOpLayer oplayer, int mode);
    int (*polyCount)(EDStateRef state, EltOpLayer oplayer, int mode);
    EDError (*pointScan)(EDStateRef state, EDPointScanFunc *func, void *data, EltOpLayer oplayer);
    EDError (*polyScan)(EDStateRef state, EDPolyScanFunc *func, void *data, EltOpLayer oplayer);
    EDPointInfo *(*pointInfo)(EDStateRef state, LWPntID pnt);
    EDPolygonInfo *(*polyInfo)(EDStateRef state, LWPolID pol);
    int (*polyNormal)(EDStateRef state, LWPolID pol, double norm[3]);
    LWPntID (*addPoint)(EDStateRef state, double *xyz);
    LWPolID (*addFace)(EDStateRef state, const char *surf, int numPnt, const LWPntID *pnts);
    /* The flags argument takes EDPF_CCSTART and EDPF_CCEND; both together are 12. */
    LWPolID (*addCurve)(EDStateRef state, const char *surf, int numPnt, const LWPntID *pnts,
                        int flags);
    EDError (*addQuad)(EDStateRef state, LWPntID p1, LWPntID p2, LWPntID p3, LWPntID p4);
    EDError (*addTri)(EDStateRef state, LWPntID p1, LWPntID p2, LWPntID p3);
    EDError (*addPatch)(EDStateRef state, int nr, int nc, int lr, int lc, EDBoundCv *r0,
                        EDBoundCv *r1, EDBoundCv *c0, EDBoundCv *c1);
    EDError (*remPoint)(EDStateRef state, LWPntID pnt);
    EDError (*remPoly)(EDStateRef state, LWPolID pol);
    EDError (*pntMove)(EDStateRef state, LWPntID pnt, const double *pos);
    EDError (*polSurf)(EDStateRef state, LWPolID pol, const char *surf);
    EDError (*polPnts)(EDStateRef state, LWPolID pol, int numPnt, const LWPntID *pnts);
    /* The mask picks the bits to change and value gives their new state: mask 12 with value 4 sets
       EDPF_CCEND and clears EDPF_CCSTART. */
    EDError (*polFlag)(EDStateRef state, LWPolID pol, int mask, int value);
    EDError (*polTag)(EDStateRef state, LWPolID pol, LWID tagType, const char *tag);
    EDError (*pntVMap)(EDStateRef state, LWPntID pnt, LWID type, const char *name, int dim,
                       float *values);
    LWPolID (*addPoly)(EDStateRef state, LWID type, LWPolID templ, const char *surf, int numPnt,
                       const LWPntID *pnts);
    /* The arrays pnts and wt run in parallel, one weight per source point, and both need numPnt
       entries. */
    LWPntID (*addIPnt)(EDStateRef state, double *xyz, int numPnt, const LWPntID *pnts,
                       const double *wt);
    EDError (*initUV)(EDStateRef state, float *uv);
    /* Selects the vertex map that pointVGet, pointVPGet and pointVEval then read. Those calls
       carry no map name, so call this first, and again whenever another map is wanted. */
    void *(*pointVSet)(EDStateRef state, void *vmap, LWID type, const char *name);
    int (*pointVGet)(EDStateRef state, LWPntID pnt, float *values);
    const char *(*polyTag)(EDStateRef state, LWPolID pol, LWID tagType);
    EDError (*pntSelect)(EDStateRef state, LWPntID pnt, int select);
    EDError (*polSelect)(EDStateRef state, LWPolID pol, int select);
    int (*pointVPGet)(EDStateRef state, LWPntID pnt, LWPolID pol, float *values);
    int (*pointVEval)(EDStateRef state, LWPntID pnt, LWPolID pol, float *values);
    EDError (*pntVPMap)(EDStateRef state, LWPntID pnt, LWPolID pol, LWID type, const char *name,
                        int dim, float *values);
    /* Version 5, from 9.0: absent in a host 8. */
    int (*edgeCount)(EDStateRef state, EltOpLayer oplayer, int mode);
    EDError (*edgeScan)(EDStateRef state, EDEdgeScanFunc *func, void *data, EltOpLayer oplayer);
    EDEdgeInfo *(*edgeInfo)(EDStateRef state, LWEdgeID edge);
    EDError (*edgeSelect)(EDStateRef state, LWEdgeID edge, int select);
    /* The count is the return value, while the list comes back through pols as a pointer to const
       data, which the caller must not modify or free. */
    int (*edgePolys)(EDStateRef state, LWEdgeID edge, const LWPolID **pols);
    LWPntID (*edgePoint1)(EDStateRef state, LWEdgeID edge);
    LWPntID (*edgePoint2)(EDStateRef state, LWEdgeID edge);
    LWEdgeID (*edgeFromPoints)(EDStateRef state, LWPntID p1, LWPntID p2);
    void (*edgeFlip)(EDStateRef state, LWEdgeID edge);
    void (*pointPos)(EDStateRef state, LWPntID pnt, double pos[3]);
    int (*pointEdges)(EDStateRef state, LWPntID pnt, const LWEdgeID **edges);
    unsigned int (*polyType)(EDStateRef state, LWPolID pol);
    int (*polyPoints)(EDStateRef state, LWPolID pol, const LWPntID **pnts);
    int (*pointFlags)(EDStateRef state, LWPntID pnt);
    int (*edgeFlags)(EDStateRef state, LWEdgeID edge);
    int (*polyFlags)(EDStateRef state, LWPolID pol);
    void *(*pointData)(EDStateRef state, LWPntID pnt);
    void *(*edgeData)(EDStateRef state, LWEdgeID edge);
    void *(*polyData)(EDStateRef state, LWPolID pol);
    EDError (*fastPointScan)(EDStateRef state, EDFastPointScanFunc *func, void *data,
                             EltOpLayer oplayer, int selectedOnly);
    EDError (*fastEdgeScan)(EDStateRef state, EDFastEdgeScanFunc *func, void *data,
                            EltOpLayer oplayer, int selectedOnly);
    EDError (*fastPolyScan)(EDStateRef state, EDFastPolyScanFunc *func, void *data,
                            EltOpLayer oplayer, int selectedOnly);
    int (*pointLayer)(EDStateRef state, LWPntID pnt);
    int (*edgeLayer)(EDStateRef state, LWEdgeID edge);
    int (*polyLayer)(EDStateRef state, LWPolID pol);
    int (*setLayer)(EDStateRef state, int layerNum);
    int (*advanceLayer)(EDStateRef state);
    int (*pointNew)(EDStateRef state, LWPntID pnt);
    int (*edgeNew)(EDStateRef state, LWEdgeID edge);
    int (*polyNew)(EDStateRef state, LWPolID pol);
    LWPointGenerator *(*genPoints)(EDStateRef state, EltOpLayer oplayer, int selectedOnly);
    LWEdgeGenerator *(*genEdges)(EDStateRef state, EltOpLayer oplayer, int selectedOnly);
    LWPolyGenerator *(*genPolys)(EDStateRef state, EltOpLayer oplayer, int selectedOnly);
    /* Version 6, from 9.6. */
    void *(*vMapSelect)(EDStateRef state, const char *name, LWID type, int dim);
    int (*vMapExists)(EDStateRef state, const char *name, LWID type);
    unsigned int (*vMapGetDimension)(EDStateRef state);
    void (*vMapSet)(EDStateRef state, LWPntID pnt, LWPolID pol, const float *value);
    void (*vMapSetIdeal)(EDStateRef state, LWPntID pnt, LWPolID pol, const float *value);
    void (*vMapRename)(EDStateRef state, const char *newName);
    void (*vMapRemove)(EDStateRef state);
};

/* Starts an edit with the given selection. Check the result for null before reading state from it. */
typedef MeshEditOp *MeshEditBegin(int pntBuf, int polBuf, EltOpSelect sel);
typedef MeshEditOp *MeshEditBegin2(int pntBuf, int edgeBuf, int polBuf, EltOpSelect sel); /* n/d */

/* Pass data back as the first argument of lookup, execute and evaluate. Translate a command name
   with lookup, then give the code to execute with argc values in argv; a code can be reused for
   repeated calls. */
typedef struct st_LWModCommand {
    void *data;
    const char *argument;
    LWCommandCode (*lookup)(void *data, const char *cmdName);
    /* result is always a DynaValue; any selection but OPSEL_MODIFY. */
    int (*execute)(void *data, LWCommandCode cmd, int argc, const DynaValue *argv, EltOpSelect sel,
                   DynaValue *result);
    MeshEditBegin *editBegin;
    /* Takes the command and its arguments as one string, so it needs neither lookup nor a
       DynaValue array. */
    int (*evaluate)(void *data, const char *command);
    /* Not in a host 8 (n/d): the record ends above. */
    void (*undoGroupBegin)(void); /* n/d */
    void (*undoGroupEnd)(void);   /* n/d */
    MeshEditBegin2 *editBegin2;   /* n/d */
} LWModCommand;

/* Results of execute. */
#define CSERR_NONE 0
#define CSERR_MEMORY 1
#define CSERR_IO 2
#define CSERR_USERABORT 4
/* From 2901 to 2905 the command itself was refused or failed, which separates these codes from the
   small general ones above. */
#define CSERR_ARGCOUNT 2901
#define CSERR_ARGTYPE 2902
#define CSERR_ARGVALUE 2903
#define CSERR_OPFAILURE 2904
#define CSERR_BADSEL 2905

#ifdef __cplusplus
}
#endif

#endif
