/* "Scene Objects 4" and the read-only mesh info of one layer. */
#ifndef HOST_LWMESHINFO_H
#define HOST_LWMESHINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWOBJECTFUNCS_GLOBAL "Scene Objects 4"
/* The 9.6 name of the same table (9.6 hosts answer both). */
#define LWOBJECTFUNCS_GLOBAL_9_6 "Scene Objects 6"
/* The names of the 11.x and 2018 hosts: the same table with members appended. */
#define LWOBJECTFUNCS_GLOBAL_11 "Scene Objects 7"
#define LWOBJECTFUNCS_GLOBAL_2018 "Scene Objects 8"

typedef struct st_LWMeshInfo LWMeshInfo;
typedef struct st_LWMeshInfo *LWMeshInfoID;
typedef void *LWMeshIteratorID; /* 9.0 */
/* Mesh-event callback (9.2.1); the module installs none. */
typedef struct st_LWMeshEventFunc LWMeshEventFunc;

/* Scan callbacks: a non-zero result stops the scan and is returned. */
typedef size_t LWPntScanFunc(void *data, LWPntID pnt);
typedef size_t LWPolScanFunc(void *data, LWPolID pol);

#define LWMESHITER_POLYGON 1 /* 9.0 */
#define LWMESHITER_POINT 2   /* 9.0 */

/* Vertex maps are scene-wide; their IDs are void *. */
struct st_LWMeshInfo {
    void *priv;
    void (*destroy)(LWMeshInfoID mesh); /* may be null */
    int (*numPoints)(LWMeshInfoID mesh);
    int (*numPolygons)(LWMeshInfoID mesh);
    size_t (*scanPoints)(LWMeshInfoID mesh, LWPntScanFunc *func, void *data);
    size_t (*scanPolys)(LWMeshInfoID mesh, LWPolScanFunc *func, void *data);
    void (*pntBasePos)(LWMeshInfoID mesh, LWPntID pnt, LWFVector pos);
    void (*pntOtherPos)(LWMeshInfoID mesh, LWPntID pnt, LWFVector pos);
    void *(*pntVLookup)(LWMeshInfoID mesh, LWID type, const char *name);
    int (*pntVSelect)(LWMeshInfoID mesh, void *vmap); /* returns the dimension */
    int (*pntVGet)(LWMeshInfoID mesh, LWPntID pnt, float *vector);
    LWID (*polType)(LWMeshInfoID mesh, LWPolID pol);
    int (*polSize)(LWMeshInfoID mesh, LWPolID pol);
    LWPntID (*polVertex)(LWMeshInfoID mesh, LWPolID pol, int vert);
    const char *(*polTag)(LWMeshInfoID mesh, LWPolID pol, LWID tagType);
    int (*pntVPGet)(LWMeshInfoID mesh, LWPntID pnt, LWPolID pol, float *vector);
    unsigned int (*polFlags)(LWMeshInfoID mesh, LWPolID pol);
    int (*pntVIDGet)(LWMeshInfoID mesh, LWPntID pnt, float *vector, void *vmap);
    int (*pntVPIDGet)(LWMeshInfoID mesh, LWPntID pnt, LWPolID pol, float *vector, void *vmap);
    /* From here on 9.0 and later: a host 8's record ends above. */
    int (*polTypeFlags)(LWMeshInfoID mesh, LWPolID pol);                  /* 9.0 */
    int (*polBaseNormal)(LWMeshInfoID mesh, LWPolID pol, LWFVector normal);  /* 9.0 */
    int (*polOtherNormal)(LWMeshInfoID mesh, LWPolID pol, LWFVector normal); /* 9.0 */
    /* 1 valid normal, 2 not smoothed, 0 none; a null polygon averages the neighbours. */
    int (*pntBaseNormal)(LWMeshInfoID mesh, LWPolID pol, LWPntID pnt, LWFVector normal);  /* 9.0 */
    int (*pntOtherNormal)(LWMeshInfoID mesh, LWPolID pol, LWPntID pnt, LWFVector normal); /* 9.0 */
    LWMeshIteratorID (*createMeshIterator)(LWMeshInfoID mesh, int iterType);  /* 9.0 */
    void (*destroyMeshIterator)(LWMeshInfoID mesh, LWMeshIteratorID iter);   /* 9.0 */
    void *(*iterateMesh)(LWMeshInfoID mesh, LWMeshIteratorID iter);          /* 9.0 */
    void (*resetMeshIterator)(LWMeshInfoID mesh, LWMeshIteratorID iter);     /* 9.0 */
    int (*setMeshEvent)(LWMeshInfoID mesh, LWMeshEventFunc *func, void *data); /* 9.2.1 */
};

typedef struct st_LWObjectFuncs {
    int (*numObjects)(void);
    const char *(*filename)(int obj);
    int (*maxLayers)(int obj);
    int (*layerExists)(int obj, int lnum);
    void (*pivotPoint)(int obj, int lnum, LWFVector pos);
    LWMeshInfo *(*layerMesh)(int obj, int lnum); /* the caller destroys it */
    int (*numVMaps)(LWID type);
    const char *(*vmapName)(LWID type, int index);
    int (*vmapDim)(LWID type, int index);
    LWID (*vmapType)(int index);
    const char *(*layerName)(int obj, int lnum);
    int (*layerVis)(int obj, int lnum);
    const char *(*userName)(int obj);
    const char *(*refName)(int obj);
    int maxPointsPerPoly; /* 8.3; a data member */
} LWObjectFuncs;

#ifdef __cplusplus
}
#endif

#endif
