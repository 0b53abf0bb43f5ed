/* "Scene Objects 4" and the read-only mesh info of one layer. */
#ifndef HOST_LWMESHINFO_H
#define HOST_LWMESHINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWOBJECTFUNCS_GLOBAL "Scene Objects 4"

typedef int LWPntScanFunc(void *data, LWPntID point);
typedef int LWPolScanFunc(void *data, LWPolID polygon);

typedef struct st_LWMeshInfo LWMeshInfo;
struct st_LWMeshInfo {
    void *priv;
    void (*destroy)(LWMeshInfo *mesh);

    int (*numPoints)(LWMeshInfo *mesh);
    int (*numPolygons)(LWMeshInfo *mesh);
    /* Scans stop early, returning the callback's value, when it is not 0. */
    int (*scanPoints)(LWMeshInfo *mesh, LWPntScanFunc *func, void *data);
    int (*scanPolys)(LWMeshInfo *mesh, LWPolScanFunc *func, void *data);

    void (*pntBasePos)(LWMeshInfo *mesh, LWPntID point, LWFVector pos);
    /* Vertex maps are object-wide: found by type and name. */
    LWVMapID (*pntVLookup)(LWMeshInfo *mesh, LWID type, const char *name);
    int (*pntVSelect)(LWMeshInfo *mesh, LWVMapID vmap); /* returns the dimension */
    int (*pntVGet)(LWMeshInfo *mesh, LWPntID point, float *values); /* selected map */

    LWID (*polType)(LWMeshInfo *mesh, LWPolID polygon);
    int (*polSize)(LWMeshInfo *mesh, LWPolID polygon);
    LWPntID (*polVertex)(LWMeshInfo *mesh, LWPolID polygon, int vertex);
    const char *(*polTag)(LWMeshInfo *mesh, LWPolID polygon, LWID tagType);

    int (*pntVIDGet)(LWMeshInfo *mesh, LWPntID point, float *values, LWVMapID vmap);

    /* From major version 9: the host's smooth normal of a point; polygon may be
       null. Returns non-zero when a normal was written. */
    int (*pntBaseNormal)(LWMeshInfo *mesh, LWPolID polygon, LWPntID point, LWFVector normal);
};

typedef struct st_LWObjectFuncs {
    int (*numObjects)(void);
    const char *(*filename)(int obj);
    const char *(*userName)(int obj);
    const char *(*refName)(int obj);
    int (*maxLayers)(int obj);
    int (*layerExists)(int obj, int layer);
    LWMeshInfo *(*layerMesh)(int obj, int layer); /* the caller destroys it */
    int (*numVMaps)(LWID type);
    const char *(*vmapName)(LWID type, int index);
    int (*vmapDim)(LWID type, int index);
    const char *(*layerName)(int obj, int layer);
} LWObjectFuncs;

#ifdef __cplusplus
}
#endif

#endif
