/* The host's binary interface as rows of facts, one list for every check:
   (record, size, size64, form), (record, member, offset, offset64,
   generation), (union, arm, size, size64, generation), (constant, value),
   (text constant, value). size and offset are the 32-bit host's (i686),
   size64 and offset64 the 64-bit host's (x86_64, 9.6 headers).
   module/abi_check.cpp turns every row into a compile-time check; hostsim
   walks the member rows to fill its tables.

   form: TABLE when every member takes one pointer-sized slot (offset / 4 is
   the slot on any build), PLAIN otherwise.
   generation: PRE8 (every host 8 and 9), V8_0 V8_2 V8_3 (from that 8.x
   release), V9_0 V9_2 V9_2_1 V9_6 (from that 9.x release), ND (release not
   documented: not relied on in a host 8).

   Service names: where a later host names a table differently and keeps
   every member the module uses in place, the module asks for the newest such
   name first (..._2018, ..._11, ..._9_6) and falls back to the older ones,
   down to the oldest, which the vendor keeps answering for a renamed global.
   The 2023 names are not asked for: their strings are UTF-8. */
#ifndef HOST_ABI_TABLE_H
#define HOST_ABI_TABLE_H

#include "host/lwhost.h"

/* HOST_ABI_RECORD(type, size, size64, form),
   HOST_ABI_MEMBER(type, member, offset, offset64, gen),
   HOST_ABI_ARM(type, arm, size, size64, gen) */
#define HOST_ABI_RECORDS(HOST_ABI_RECORD, HOST_ABI_MEMBER, HOST_ABI_ARM) \
    /* ModuleDescriptor */ \
    HOST_ABI_RECORD(ModuleDescriptor, 24, 40, PLAIN) \
    HOST_ABI_MEMBER(ModuleDescriptor, sysSync, 0, 0, PRE8) \
    HOST_ABI_MEMBER(ModuleDescriptor, sysVersion, 4, 4, PRE8) \
    HOST_ABI_MEMBER(ModuleDescriptor, sysMachine, 8, 8, PRE8) \
    HOST_ABI_MEMBER(ModuleDescriptor, startup, 12, 16, PRE8) \
    HOST_ABI_MEMBER(ModuleDescriptor, shutdown, 16, 24, PRE8) \
    HOST_ABI_MEMBER(ModuleDescriptor, serverDefs, 20, 32, PRE8) \
    /* ServerRecord */ \
    HOST_ABI_RECORD(ServerRecord, 16, 32, TABLE) \
    HOST_ABI_MEMBER(ServerRecord, className, 0, 0, PRE8) \
    HOST_ABI_MEMBER(ServerRecord, name, 4, 8, PRE8) \
    HOST_ABI_MEMBER(ServerRecord, activate, 8, 16, PRE8) \
    HOST_ABI_MEMBER(ServerRecord, tagInfo, 12, 24, PRE8) \
    /* ServerTagInfo */ \
    HOST_ABI_RECORD(ServerTagInfo, 8, 16, TABLE) \
    HOST_ABI_MEMBER(ServerTagInfo, string, 0, 0, PRE8) \
    HOST_ABI_MEMBER(ServerTagInfo, tag, 4, 8, PRE8) \
    /* LWMessageFuncs */ \
    HOST_ABI_RECORD(LWMessageFuncs, 28, 56, TABLE) \
    HOST_ABI_MEMBER(LWMessageFuncs, info, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, error, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, warning, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, okCancel, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, yesNo, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, yesNoCan, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWMessageFuncs, yesNoAll, 24, 48, PRE8) \
    /* LWStateQueryFuncs */ \
    HOST_ABI_RECORD(LWStateQueryFuncs, 32, 64, TABLE) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, numLayers, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, layerMask, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, surface, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, bbox, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, layerList, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, object, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, mode, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWStateQueryFuncs, vmap, 28, 56, PRE8) \
    /* LWObjectFuncs */ \
    HOST_ABI_RECORD(LWObjectFuncs, 60, 120, TABLE) \
    HOST_ABI_MEMBER(LWObjectFuncs, numObjects, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, filename, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, maxLayers, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, layerExists, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, pivotPoint, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, layerMesh, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, numVMaps, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, vmapName, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, vmapDim, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, vmapType, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, layerName, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, layerVis, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, userName, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, refName, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWObjectFuncs, maxPointsPerPoly, 56, 112, V8_3) \
    /* LWMeshInfo */ \
    HOST_ABI_RECORD(LWMeshInfo, 116, 232, TABLE) \
    HOST_ABI_MEMBER(LWMeshInfo, priv, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, destroy, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, numPoints, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, numPolygons, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, scanPoints, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, scanPolys, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntBasePos, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntOtherPos, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVLookup, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVSelect, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVGet, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polType, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polSize, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polVertex, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polTag, 56, 112, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVPGet, 60, 120, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polFlags, 64, 128, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVIDGet, 68, 136, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, pntVPIDGet, 72, 144, PRE8) \
    HOST_ABI_MEMBER(LWMeshInfo, polTypeFlags, 76, 152, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, polBaseNormal, 80, 160, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, polOtherNormal, 84, 168, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, pntBaseNormal, 88, 176, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, pntOtherNormal, 92, 184, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, createMeshIterator, 96, 192, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, destroyMeshIterator, 100, 200, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, iterateMesh, 104, 208, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, resetMeshIterator, 108, 216, V9_0) \
    HOST_ABI_MEMBER(LWMeshInfo, setMeshEvent, 112, 224, V9_2_1) \
    /* LWObjectImport */ \
    HOST_ABI_RECORD(LWObjectImport, 92, 184, TABLE) \
    HOST_ABI_MEMBER(LWObjectImport, result, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, filename, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, monitor, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, failedBuf, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, failedLen, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, data, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, done, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, layer, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, pivot, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, parent, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, lFlags, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, point, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, vmap, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, vmapVal, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, polygon, 56, 112, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, polTag, 60, 120, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, surface, 64, 128, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, vmapPDV, 68, 136, PRE8) \
    HOST_ABI_MEMBER(LWObjectImport, vmapsubp, 72, 144, ND) \
    HOST_ABI_MEMBER(LWObjectImport, vmapskco, 76, 152, ND) \
    HOST_ABI_MEMBER(LWObjectImport, curVmap, 80, 160, ND) \
    HOST_ABI_MEMBER(LWObjectImport, loadBitmap, 84, 168, ND) \
    HOST_ABI_MEMBER(LWObjectImport, switchLayer, 88, 176, ND) \
    /* LWModCommand */ \
    HOST_ABI_RECORD(LWModCommand, 36, 72, TABLE) \
    HOST_ABI_MEMBER(LWModCommand, data, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, argument, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, lookup, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, execute, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, editBegin, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, evaluate, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWModCommand, undoGroupBegin, 24, 48, ND) \
    HOST_ABI_MEMBER(LWModCommand, undoGroupEnd, 28, 56, ND) \
    HOST_ABI_MEMBER(LWModCommand, editBegin2, 32, 64, ND) \
    /* MeshEditOp */ \
    HOST_ABI_RECORD(MeshEditOp, 300, 600, TABLE) \
    HOST_ABI_MEMBER(MeshEditOp, state, 0, 0, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, layerNum, 4, 8, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, done, 8, 16, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointCount, 12, 24, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polyCount, 16, 32, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointScan, 20, 40, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polyScan, 24, 48, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointInfo, 28, 56, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polyInfo, 32, 64, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polyNormal, 36, 72, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addPoint, 40, 80, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addFace, 44, 88, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addCurve, 48, 96, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addQuad, 52, 104, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addTri, 56, 112, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addPatch, 60, 120, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, remPoint, 64, 128, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, remPoly, 68, 136, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pntMove, 72, 144, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polSurf, 76, 152, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polPnts, 80, 160, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polFlag, 84, 168, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polTag, 88, 176, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pntVMap, 92, 184, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addPoly, 96, 192, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, addIPnt, 100, 200, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, initUV, 104, 208, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointVSet, 108, 216, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointVGet, 112, 224, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polyTag, 116, 232, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pntSelect, 120, 240, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, polSelect, 124, 248, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointVPGet, 128, 256, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pointVEval, 132, 264, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, pntVPMap, 136, 272, PRE8) \
    HOST_ABI_MEMBER(MeshEditOp, edgeCount, 140, 280, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeScan, 144, 288, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeInfo, 148, 296, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeSelect, 152, 304, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgePolys, 156, 312, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgePoint1, 160, 320, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgePoint2, 164, 328, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeFromPoints, 168, 336, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeFlip, 172, 344, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointPos, 176, 352, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointEdges, 180, 360, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyType, 184, 368, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyPoints, 188, 376, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointFlags, 192, 384, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeFlags, 196, 392, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyFlags, 200, 400, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointData, 204, 408, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeData, 208, 416, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyData, 212, 424, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, fastPointScan, 216, 432, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, fastEdgeScan, 220, 440, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, fastPolyScan, 224, 448, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointLayer, 228, 456, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeLayer, 232, 464, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyLayer, 236, 472, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, setLayer, 240, 480, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, advanceLayer, 244, 488, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, pointNew, 248, 496, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, edgeNew, 252, 504, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, polyNew, 256, 512, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, genPoints, 260, 520, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, genEdges, 264, 528, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, genPolys, 268, 536, V9_0) \
    HOST_ABI_MEMBER(MeshEditOp, vMapSelect, 272, 544, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapExists, 276, 552, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapGetDimension, 280, 560, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapSet, 284, 568, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapSetIdeal, 288, 576, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapRename, 292, 584, V9_6) \
    HOST_ABI_MEMBER(MeshEditOp, vMapRemove, 296, 592, V9_6) \
    /* EDPointInfo */ \
    HOST_ABI_RECORD(EDPointInfo, 56, 72, PLAIN) \
    HOST_ABI_MEMBER(EDPointInfo, pnt, 0, 0, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, userData, 4, 8, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, layer, 8, 16, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, flags, 12, 20, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, position, 16, 24, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, vmapVec, 40, 48, PRE8) \
    HOST_ABI_MEMBER(EDPointInfo, numEdges, 44, 56, ND) \
    HOST_ABI_MEMBER(EDPointInfo, edges, 48, 64, ND) \
    /* EDPolygonInfo */ \
    HOST_ABI_RECORD(EDPolygonInfo, 36, 56, PLAIN) \
    HOST_ABI_MEMBER(EDPolygonInfo, pol, 0, 0, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, userData, 4, 8, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, layer, 8, 16, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, flags, 12, 20, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, numPnts, 16, 24, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, points, 20, 32, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, surface, 24, 40, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, type, 28, 48, PRE8) \
    HOST_ABI_MEMBER(EDPolygonInfo, typeFlags, 32, 52, V9_0) \
    /* DynaValue */ \
    HOST_ABI_RECORD(DynaValue, 40, 40, PLAIN) \
    HOST_ABI_ARM(DynaValue, type, 4, 4, PRE8) \
    HOST_ABI_ARM(DynaValue, str, 12, 24, PRE8) \
    HOST_ABI_ARM(DynaValue, intv, 12, 12, PRE8) \
    HOST_ABI_ARM(DynaValue, flt, 24, 24, PRE8) \
    HOST_ABI_ARM(DynaValue, ivec, 20, 20, PRE8) \
    HOST_ABI_ARM(DynaValue, fvec, 40, 40, PRE8) \
    HOST_ABI_ARM(DynaValue, ptr, 8, 16, ND) \
    HOST_ABI_ARM(DynaValue, cust, 20, 40, PRE8) \
    /* DyValString */ \
    HOST_ABI_RECORD(DyValString, 12, 24, PLAIN) \
    HOST_ABI_MEMBER(DyValString, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValString, buf, 4, 8, PRE8) \
    HOST_ABI_MEMBER(DyValString, bufLen, 8, 16, PRE8) \
    /* DyValInt */ \
    HOST_ABI_RECORD(DyValInt, 12, 12, PLAIN) \
    HOST_ABI_MEMBER(DyValInt, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValInt, value, 4, 4, PRE8) \
    HOST_ABI_MEMBER(DyValInt, defVal, 8, 8, PRE8) \
    /* DyValFloat */ \
    HOST_ABI_RECORD(DyValFloat, 24, 24, PLAIN) \
    HOST_ABI_MEMBER(DyValFloat, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValFloat, value, 8, 8, PRE8) \
    HOST_ABI_MEMBER(DyValFloat, defVal, 16, 16, PRE8) \
    /* DyValIVector */ \
    HOST_ABI_RECORD(DyValIVector, 20, 20, PLAIN) \
    HOST_ABI_MEMBER(DyValIVector, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValIVector, val, 4, 4, PRE8) \
    HOST_ABI_MEMBER(DyValIVector, defVal, 16, 16, PRE8) \
    /* DyValFVector */ \
    HOST_ABI_RECORD(DyValFVector, 40, 40, PLAIN) \
    HOST_ABI_MEMBER(DyValFVector, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValFVector, val, 8, 8, PRE8) \
    HOST_ABI_MEMBER(DyValFVector, defVal, 32, 32, PRE8) \
    /* DyValPointer */ \
    HOST_ABI_RECORD(DyValPointer, 8, 16, PLAIN) \
    HOST_ABI_MEMBER(DyValPointer, type, 0, 0, ND) \
    HOST_ABI_MEMBER(DyValPointer, ptr, 4, 8, ND) \
    /* DyValCustom */ \
    HOST_ABI_RECORD(DyValCustom, 20, 40, PLAIN) \
    HOST_ABI_MEMBER(DyValCustom, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(DyValCustom, val, 4, 8, PRE8) \
    /* LWPanelFuncs */ \
    HOST_ABI_RECORD(LWPanelFuncs, 52, 104, TABLE) \
    HOST_ABI_MEMBER(LWPanelFuncs, create, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, destroy, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, open, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, handle, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, draw, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, close, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, get, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, set, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, addControl, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, nextControl, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, drawFuncs, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, user_data, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWPanelFuncs, globalFun, 48, 96, PRE8) \
    /* LWControl */ \
    HOST_ABI_RECORD(LWControl, 16, 32, TABLE) \
    HOST_ABI_MEMBER(LWControl, draw, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWControl, get, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWControl, set, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWControl, priv_data, 12, 24, PRE8) \
    /* LWValue */ \
    HOST_ABI_RECORD(LWValue, 40, 40, PLAIN) \
    HOST_ABI_ARM(LWValue, type, 4, 4, PRE8) \
    HOST_ABI_ARM(LWValue, str, 12, 24, PRE8) \
    HOST_ABI_ARM(LWValue, intv, 12, 12, PRE8) \
    HOST_ABI_ARM(LWValue, flt, 24, 24, PRE8) \
    HOST_ABI_ARM(LWValue, ivec, 20, 20, PRE8) \
    HOST_ABI_ARM(LWValue, fvec, 40, 40, PRE8) \
    HOST_ABI_ARM(LWValue, ptr, 8, 16, PRE8) \
    HOST_ABI_ARM(LWValue, cust, 20, 20, PRE8) \
    /* LWValString */ \
    HOST_ABI_RECORD(LWValString, 12, 24, PLAIN) \
    HOST_ABI_MEMBER(LWValString, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValString, buf, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWValString, bufLen, 8, 16, PRE8) \
    /* LWValInt */ \
    HOST_ABI_RECORD(LWValInt, 12, 12, PLAIN) \
    HOST_ABI_MEMBER(LWValInt, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValInt, value, 4, 4, PRE8) \
    HOST_ABI_MEMBER(LWValInt, defVal, 8, 8, PRE8) \
    /* LWValFloat */ \
    HOST_ABI_RECORD(LWValFloat, 24, 24, PLAIN) \
    HOST_ABI_MEMBER(LWValFloat, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValFloat, value, 8, 8, PRE8) \
    HOST_ABI_MEMBER(LWValFloat, defVal, 16, 16, PRE8) \
    /* LWValIVector */ \
    HOST_ABI_RECORD(LWValIVector, 20, 20, PLAIN) \
    HOST_ABI_MEMBER(LWValIVector, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValIVector, val, 4, 4, PRE8) \
    HOST_ABI_MEMBER(LWValIVector, defVal, 16, 16, PRE8) \
    /* LWValFVector */ \
    HOST_ABI_RECORD(LWValFVector, 40, 40, PLAIN) \
    HOST_ABI_MEMBER(LWValFVector, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValFVector, val, 8, 8, PRE8) \
    HOST_ABI_MEMBER(LWValFVector, defVal, 32, 32, PRE8) \
    /* LWValPointer */ \
    HOST_ABI_RECORD(LWValPointer, 8, 16, PLAIN) \
    HOST_ABI_MEMBER(LWValPointer, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValPointer, ptr, 4, 8, PRE8) \
    /* LWValCustom */ \
    HOST_ABI_RECORD(LWValCustom, 20, 20, PLAIN) \
    HOST_ABI_MEMBER(LWValCustom, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWValCustom, val, 4, 4, PRE8) \
    /* LWPanControlDesc */ \
    HOST_ABI_RECORD(LWPanControlDesc, 28, 48, PLAIN) \
    HOST_ABI_ARM(LWPanControlDesc, type, 4, 4, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, string, 8, 8, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, choice, 12, 24, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, text, 8, 16, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, range, 16, 16, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, area, 12, 12, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, lwitem, 24, 40, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, popup, 16, 24, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, listbox, 24, 32, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, xpanel, 16, 24, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, tree, 28, 48, PRE8) \
    HOST_ABI_ARM(LWPanControlDesc, multiList, 28, 40, PRE8) \
    /* LWPanStringDesc */ \
    HOST_ABI_RECORD(LWPanStringDesc, 8, 8, PLAIN) \
    HOST_ABI_MEMBER(LWPanStringDesc, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWPanStringDesc, width, 4, 4, PRE8) \
    /* LWPanChoiceDesc */ \
    HOST_ABI_RECORD(LWPanChoiceDesc, 12, 24, PLAIN) \
    HOST_ABI_MEMBER(LWPanChoiceDesc, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWPanChoiceDesc, items, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWPanChoiceDesc, vertical, 8, 16, PRE8) \
    /* LWPanTextDesc */ \
    HOST_ABI_RECORD(LWPanTextDesc, 8, 16, PLAIN) \
    HOST_ABI_MEMBER(LWPanTextDesc, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWPanTextDesc, text, 4, 8, PRE8) \
    /* LWPanAreaDesc */ \
    HOST_ABI_RECORD(LWPanAreaDesc, 12, 12, PLAIN) \
    HOST_ABI_MEMBER(LWPanAreaDesc, type, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWPanAreaDesc, width, 4, 4, PRE8) \
    HOST_ABI_MEMBER(LWPanAreaDesc, height, 8, 8, PRE8) \
    /* LWSurfaceFuncs */ \
    HOST_ABI_RECORD(LWSurfaceFuncs, 132, 264, TABLE) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, create, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, first, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, next, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, byName, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, byObject, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, name, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, sceneObject, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getInt, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getFlt, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getEnv, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getTex, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getImg, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, chanGrp, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getColorVMap, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setColorVMap, 56, 112, PRE8) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, createLib, 60, 120, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, destroyLib, 64, 128, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, copyLib, 68, 136, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, objectLib, 72, 144, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, loadLib, 76, 152, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, saveLib, 80, 160, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, slibCount, 84, 168, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, slibByIndex, 88, 176, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getNodeEditor, 92, 184, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setInt, 96, 192, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setFlt, 100, 200, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setEnv, 104, 208, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setTex, 108, 216, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, setImg, 112, 224, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, rename, 116, 232, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, copy, 120, 240, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, copyLibByName, 124, 248, ND) \
    HOST_ABI_MEMBER(LWSurfaceFuncs, getNormalVMap, 128, 256, ND) \
    /* LWTextureFuncs */ \
    HOST_ABI_RECORD(LWTextureFuncs, 120, 240, TABLE) \
    HOST_ABI_MEMBER(LWTextureFuncs, contextCreate, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, contextDestroy, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, contextAddParam, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, create, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, destroy, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, copy, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, newtime, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, cleanup, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, load, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, save, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, evaluate, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, setEnvGroup, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, firstLayer, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, lastLayer, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, nextLayer, 56, 112, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, layerAdd, 60, 120, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, layerSetType, 64, 128, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, layerType, 68, 136, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, layerEvaluate, 72, 144, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, layerEnvGroup, 76, 152, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, setParam, 80, 160, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, getParam, 84, 168, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, evaluateUV, 88, 176, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, noise, 92, 184, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, userData, 96, 192, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, envGroup, 100, 200, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, texture, 104, 208, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, name, 108, 216, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, type, 112, 224, PRE8) \
    HOST_ABI_MEMBER(LWTextureFuncs, context, 116, 232, PRE8) \
    /* LWMicropol */ \
    HOST_ABI_RECORD(LWMicropol, 488, 536, PLAIN) \
    HOST_ABI_MEMBER(LWMicropol, oPos, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, wPos, 24, 24, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, oScl, 48, 48, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, gNorm, 72, 72, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, wNorm, 96, 96, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, ray, 120, 120, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, bumpHeight, 144, 144, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, txVal, 152, 152, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, spotSize, 160, 160, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, raySource, 168, 168, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, rayLength, 192, 192, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, cosine, 200, 200, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, oXfrm, 208, 208, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, wXfrm, 280, 280, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, objID, 352, 352, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, srfID, 356, 360, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, verts, 360, 368, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, weights, 376, 400, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, vertsWPos, 392, 416, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, polNum, 440, 464, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, oAxis, 444, 468, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, wAxis, 448, 472, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, context, 452, 476, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, illuminate, 456, 480, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, rayTrace, 460, 488, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, rayCast, 464, 496, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, rayShade, 468, 504, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, userData, 472, 512, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, polygon, 476, 520, PRE8) \
    HOST_ABI_MEMBER(LWMicropol, VertexIndexes, 480, 528, V8_2) \
    /* LWImageList */ \
    HOST_ABI_RECORD(LWImageList, 100, 200, TABLE) \
    HOST_ABI_MEMBER(LWImageList, first, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWImageList, next, 4, 8, PRE8) \
    HOST_ABI_MEMBER(LWImageList, load, 8, 16, PRE8) \
    HOST_ABI_MEMBER(LWImageList, name, 12, 24, PRE8) \
    HOST_ABI_MEMBER(LWImageList, filename, 16, 32, PRE8) \
    HOST_ABI_MEMBER(LWImageList, isColor, 20, 40, PRE8) \
    HOST_ABI_MEMBER(LWImageList, needAA, 24, 48, PRE8) \
    HOST_ABI_MEMBER(LWImageList, size, 28, 56, PRE8) \
    HOST_ABI_MEMBER(LWImageList, luma, 32, 64, PRE8) \
    HOST_ABI_MEMBER(LWImageList, RGB, 36, 72, PRE8) \
    HOST_ABI_MEMBER(LWImageList, lumaSpot, 40, 80, PRE8) \
    HOST_ABI_MEMBER(LWImageList, RGBSpot, 44, 88, PRE8) \
    HOST_ABI_MEMBER(LWImageList, clear, 48, 96, PRE8) \
    HOST_ABI_MEMBER(LWImageList, sceneLoad, 52, 104, PRE8) \
    HOST_ABI_MEMBER(LWImageList, sceneSave, 56, 112, PRE8) \
    HOST_ABI_MEMBER(LWImageList, hasAlpha, 60, 120, PRE8) \
    HOST_ABI_MEMBER(LWImageList, alpha, 64, 128, PRE8) \
    HOST_ABI_MEMBER(LWImageList, alphaSpot, 68, 136, PRE8) \
    HOST_ABI_MEMBER(LWImageList, evaluate, 72, 144, PRE8) \
    HOST_ABI_MEMBER(LWImageList, changeEvent, 76, 152, V8_0) \
    HOST_ABI_MEMBER(LWImageList, replace, 80, 160, V8_0) \
    HOST_ABI_MEMBER(LWImageList, create, 84, 168, V9_2) \
    HOST_ABI_MEMBER(LWImageList, saverNotifyAttach, 88, 176, V9_6) \
    HOST_ABI_MEMBER(LWImageList, saverNotifyDetach, 92, 184, V9_6) \
    HOST_ABI_MEMBER(LWImageList, saverNotifyMarkUsage, 96, 192, V9_6) \
    /* LWFileReqLocal */ \
    HOST_ABI_RECORD(LWFileReqLocal, 36, 64, PLAIN) \
    HOST_ABI_MEMBER(LWFileReqLocal, reqType, 0, 0, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, result, 4, 4, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, title, 8, 8, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, fileType, 12, 16, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, path, 16, 24, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, baseName, 20, 32, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, fullName, 24, 40, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, bufLen, 28, 48, PRE8) \
    HOST_ABI_MEMBER(LWFileReqLocal, pickName, 32, 56, PRE8) \
    /* end */

/* HOST_ABI_CONST(name, value), HOST_ABI_TEXT(name, "value") */
#define HOST_ABI_CONSTANTS(HOST_ABI_CONST, HOST_ABI_TEXT) \
    /* 2.1 Server, module and activation */ \
    HOST_ABI_CONST(GFUSE_TRANSIENT, 0x0) \
    HOST_ABI_CONST(GFUSE_ACQUIRE, 0x1) \
    HOST_ABI_CONST(GFUSE_RELEASE, 0x2) \
    HOST_ABI_CONST(AFUNC_OK, 0x0) \
    HOST_ABI_CONST(AFUNC_BADVERSION, 0x1) \
    HOST_ABI_CONST(AFUNC_BADGLOBAL, 0x2) \
    HOST_ABI_CONST(AFUNC_BADLOCAL, 0x3) \
    HOST_ABI_CONST(AFUNC_BADAPP, 0x4) \
    HOST_ABI_CONST(AFUNC_BADAPP_SILENT, 0x5) \
    HOST_ABI_CONST(MOD_SYSSYNC, 0x4121994) \
    HOST_ABI_CONST(MOD_SYSVER, 0x3) \
    HOST_ABI_CONST(MOD_MACHINE, 0x300) \
    HOST_ABI_CONST(SRVTAG_USERNAME, 0x0) \
    HOST_ABI_CONST(SRVTAG_BUTTONNAME, 0x10000) \
    HOST_ABI_CONST(SRVTAG_CMDGROUP, 0x20000) \
    HOST_ABI_CONST(SRVTAG_MENU, 0x30000) \
    HOST_ABI_CONST(SRVTAG_DESCRIPTION, 0x40000) \
    HOST_ABI_CONST(SRVTAG_ENABLE, 0x50000) \
    HOST_ABI_CONST(SRVTAG_SELECTCMD, 0x60000) \
    HOST_ABI_CONST(SRVTAG_NODEGROUP, 0x70000) \
    HOST_ABI_CONST(LANGID_GERMAN, 0x407) \
    HOST_ABI_CONST(LANGID_USENGLISH, 0x409) \
    HOST_ABI_CONST(LANGID_UKENGLISH, 0x809) \
    HOST_ABI_CONST(LANGID_SPANISH, 0x40A) \
    HOST_ABI_CONST(LANGID_FRENCH, 0x40C) \
    HOST_ABI_CONST(LANGID_ITALIAN, 0x410) \
    HOST_ABI_CONST(LANGID_JAPANESE, 0x411) \
    HOST_ABI_CONST(LANGID_KOREAN, 0x412) \
    HOST_ABI_CONST(LANGID_RUSSIAN, 0x419) \
    HOST_ABI_CONST(LANGID_SWEDISH, 0x41D) \
    /* 2.2 System ID, Product Info, Locale Info */ \
    HOST_ABI_CONST(LWSYS_TYPEBITS, 0xF0000000) \
    HOST_ABI_CONST(LWSYS_SERIALBITS, 0xFFFFFFF) \
    HOST_ABI_CONST(LWSYS_LAYOUT, 0x0) \
    HOST_ABI_CONST(LWSYS_MODELER, 0x10000000) \
    HOST_ABI_CONST(LWSYS_SCREAMERNET, 0x20000000) \
    HOST_ABI_CONST(LWSYS_OTHER, 0x80000000) \
    HOST_ABI_CONST(LWINF_PRODUCT, 0xF) \
    HOST_ABI_CONST(LWINF_BUILD, 0xFFF0) \
    HOST_ABI_CONST(LWINF_MINORREV, 0xF0000) \
    HOST_ABI_CONST(LWINF_MAJORREV, 0xF00000) \
    HOST_ABI_CONST(LWINF_RESERVED, 0xFF000000) \
    HOST_ABI_CONST(LWINF_PRODLWAV, 0x1) \
    HOST_ABI_CONST(LWINF_PRODINSP3D, 0x2) \
    HOST_ABI_CONST(LWINF_PRODOTHER, 0x4) \
    HOST_ABI_CONST(LWLOC_LANGID, 0xFFFF) \
    HOST_ABI_CONST(LWLOC_RESERVED, 0xFFFF0000) \
    /* 2.3 Modeler state, layers and selections */ \
    HOST_ABI_CONST(OPLYR_PRIMARY, 0x0) \
    HOST_ABI_CONST(OPLYR_FG, 0x1) \
    HOST_ABI_CONST(OPLYR_BG, 0x2) \
    HOST_ABI_CONST(OPLYR_SELECT, 0x3) \
    HOST_ABI_CONST(OPLYR_ALL, 0x4) \
    HOST_ABI_CONST(OPLYR_EMPTY, 0x5) \
    HOST_ABI_CONST(OPLYR_NONEMPTY, 0x6) \
    HOST_ABI_CONST(OPSEL_GLOBAL, 0x0) \
    HOST_ABI_CONST(OPSEL_USER, 0x1) \
    HOST_ABI_CONST(OPSEL_DIRECT, 0x2) \
    HOST_ABI_CONST(OPSEL_MODIFY, 0x8000) \
    HOST_ABI_CONST(LWM_MODE_SELECTION, 0x0) \
    HOST_ABI_CONST(LWM_MODE_SYMMETRY, 0x1) \
    HOST_ABI_CONST(LWM_VMAP_WEIGHT, 0x0) \
    HOST_ABI_CONST(LWM_VMAP_TEXTURE, 0x1) \
    HOST_ABI_CONST(LWM_VMAP_MORPH, 0x2) \
    /* 2.4 Polygon types, polygon tags, vertex maps */ \
    HOST_ABI_CONST(LWPOLTYPE_FACE, 0x46414345) \
    HOST_ABI_CONST(LWPOLTYPE_CURV, 0x43555256) \
    HOST_ABI_CONST(LWPOLTYPE_PTCH, 0x50544348) \
    HOST_ABI_CONST(LWPOLTYPE_SUBD, 0x53554244) \
    HOST_ABI_CONST(LWPOLTYPE_MBAL, 0x4D42414C) \
    HOST_ABI_CONST(LWPOLTYPE_BONE, 0x424F4E45) \
    HOST_ABI_CONST(LWPTAG_SURF, 0x53555246) \
    HOST_ABI_CONST(LWPTAG_PART, 0x50415254) \
    HOST_ABI_CONST(LWPTAG_TXUV, 0x54585556) \
    HOST_ABI_CONST(LWPTAG_COLR, 0x434F4C52) \
    HOST_ABI_CONST(LWVMAP_PICK, 0x5049434B) \
    HOST_ABI_CONST(LWVMAP_WGHT, 0x57474854) \
    HOST_ABI_CONST(LWVMAP_MNVW, 0x4D4E5657) \
    HOST_ABI_CONST(LWVMAP_TXUV, 0x54585556) \
    HOST_ABI_CONST(LWVMAP_MORF, 0x4D4F5246) \
    HOST_ABI_CONST(LWVMAP_SPOT, 0x53504F54) \
    HOST_ABI_CONST(LWVMAP_RGB, 0x52474220) \
    HOST_ABI_CONST(LWVMAP_RGBA, 0x52474241) \
    HOST_ABI_CONST(LWVMAP_NORM, 0x4E4F524D) \
    HOST_ABI_CONST(LWMESHITER_POLYGON, 0x1) \
    HOST_ABI_CONST(LWMESHITER_POINT, 0x2) \
    /* 2.5 Object loader results */ \
    HOST_ABI_CONST(LWOBJIM_OK, 0x0) \
    HOST_ABI_CONST(LWOBJIM_NOREC, 0x1) \
    HOST_ABI_CONST(LWOBJIM_BADFILE, 0x2) \
    HOST_ABI_CONST(LWOBJIM_ABORTED, 0x3) \
    HOST_ABI_CONST(LWOBJIM_FAILED, 0x63) \
    /* 2.6 Mesh edits */ \
    HOST_ABI_CONST(EDDF_SELECT, 0x1) \
    HOST_ABI_CONST(EDDF_DELETE, 0x2) \
    HOST_ABI_CONST(EDPF_CCEND, 0x4) \
    HOST_ABI_CONST(EDPF_CCSTART, 0x8) \
    HOST_ABI_CONST(EDERR_NONE, 0x0) \
    HOST_ABI_CONST(EDERR_NOMEMORY, 0x1) \
    HOST_ABI_CONST(EDERR_BADLAYER, 0x2) \
    HOST_ABI_CONST(EDERR_BADSURF, 0x3) \
    HOST_ABI_CONST(EDERR_USERABORT, 0x4) \
    HOST_ABI_CONST(EDERR_BADARGS, 0x5) \
    HOST_ABI_CONST(EDERR_BADVMAP, 0x6) \
    HOST_ABI_CONST(EDSELM_CLEARCURRENT, 0x1) \
    HOST_ABI_CONST(EDSELM_SELECTNEW, 0x2) \
    HOST_ABI_CONST(EDSELM_FORCEVRTS, 0x4) \
    HOST_ABI_CONST(EDSELM_FORCEPOLS, 0x8) \
    HOST_ABI_CONST(EDCOUNT_ALL, 0x0) \
    HOST_ABI_CONST(EDCOUNT_SELECT, 0x1) \
    HOST_ABI_CONST(EDCOUNT_DELETE, 0x2) \
    /* 2.7 Command results */ \
    HOST_ABI_CONST(CSERR_NONE, 0x0) \
    HOST_ABI_CONST(CSERR_MEMORY, 0x1) \
    HOST_ABI_CONST(CSERR_IO, 0x2) \
    HOST_ABI_CONST(CSERR_USERABORT, 0x4) \
    HOST_ABI_CONST(CSERR_ARGCOUNT, 0xB55) \
    HOST_ABI_CONST(CSERR_ARGTYPE, 0xB56) \
    HOST_ABI_CONST(CSERR_ARGVALUE, 0xB57) \
    HOST_ABI_CONST(CSERR_OPFAILURE, 0xB58) \
    HOST_ABI_CONST(CSERR_BADSEL, 0xB59) \
    /* 2.8 DynaValue types */ \
    HOST_ABI_CONST(DY_NULL, 0x0) \
    HOST_ABI_CONST(DY_STRING, 0x1) \
    HOST_ABI_CONST(DY_INTEGER, 0x2) \
    HOST_ABI_CONST(DY_FLOAT, 0x3) \
    HOST_ABI_CONST(DY_DISTANCE, 0x4) \
    HOST_ABI_CONST(DY_VINT, 0x5) \
    HOST_ABI_CONST(DY_VFLOAT, 0x6) \
    HOST_ABI_CONST(DY_VDIST, 0x7) \
    HOST_ABI_CONST(DY_BOOLEAN, 0x8) \
    HOST_ABI_CONST(DY_CHOICE, 0x9) \
    HOST_ABI_CONST(DY_SURFACE, 0xA) \
    HOST_ABI_CONST(DY_FONT, 0xB) \
    HOST_ABI_CONST(DY_TEXT, 0xC) \
    HOST_ABI_CONST(DY_LAYERS, 0xD) \
    HOST_ABI_CONST(DY_CUSTOM, 0xE) \
    HOST_ABI_CONST(DY_RANGE, 0xF) \
    HOST_ABI_CONST(DY_LWITEM, 0x10) \
    HOST_ABI_CONST(DY_PERCENT, 0x11) \
    HOST_ABI_CONST(DY_POPUP, 0x12) \
    HOST_ABI_CONST(DY_AREA, 0x13) \
    HOST_ABI_CONST(DY_XPANEL, 0x14) \
    HOST_ABI_CONST(DY_TREE, 0x15) \
    HOST_ABI_CONST(DY_MLIST, 0x16) \
    HOST_ABI_CONST(DY_POINTER, 0x17) \
    HOST_ABI_CONST(DY__LAST, 0x17) \
    /* 2.9 Panels */ \
    HOST_ABI_CONST(LWT_NULL, 0x0) \
    HOST_ABI_CONST(LWT_STRING, 0x1) \
    HOST_ABI_CONST(LWT_INTEGER, 0x2) \
    HOST_ABI_CONST(LWT_FLOAT, 0x3) \
    HOST_ABI_CONST(LWT_DISTANCE, 0x4) \
    HOST_ABI_CONST(LWT_VINT, 0x5) \
    HOST_ABI_CONST(LWT_VFLOAT, 0x6) \
    HOST_ABI_CONST(LWT_VDIST, 0x7) \
    HOST_ABI_CONST(LWT_BOOLEAN, 0x8) \
    HOST_ABI_CONST(LWT_CHOICE, 0x9) \
    HOST_ABI_CONST(LWT_SURFACE, 0xA) \
    HOST_ABI_CONST(LWT_FONT, 0xB) \
    HOST_ABI_CONST(LWT_TEXT, 0xC) \
    HOST_ABI_CONST(LWT_LAYERS, 0xD) \
    HOST_ABI_CONST(LWT_CUSTOM, 0xE) \
    HOST_ABI_CONST(LWT_RANGE, 0xF) \
    HOST_ABI_CONST(LWT_LWITEM, 0x10) \
    HOST_ABI_CONST(LWT_PERCENT, 0x11) \
    HOST_ABI_CONST(LWT_POPUP, 0x12) \
    HOST_ABI_CONST(LWT_AREA, 0x13) \
    HOST_ABI_CONST(LWT_XPANEL, 0x14) \
    HOST_ABI_CONST(LWT_TREE, 0x15) \
    HOST_ABI_CONST(LWT_MLIST, 0x16) \
    HOST_ABI_CONST(LWT_POINTER, 0x17) \
    HOST_ABI_CONST(LWT__LAST, 0x17) \
    HOST_ABI_CONST(PAN_X, 0x0) \
    HOST_ABI_CONST(PAN_Y, 0x1) \
    HOST_ABI_CONST(PAN_W, 0x2) \
    HOST_ABI_CONST(PAN_H, 0x3) \
    HOST_ABI_CONST(PAN_MOUSEX, 0x4) \
    HOST_ABI_CONST(PAN_MOUSEY, 0x5) \
    HOST_ABI_CONST(PAN_FLAGS, 0x6) \
    HOST_ABI_CONST(PAN_USERDRAW, 0x7) \
    HOST_ABI_CONST(PAN_USERACTIVATE, 0x8) \
    HOST_ABI_CONST(PAN_USEROPEN, 0x9) \
    HOST_ABI_CONST(PAN_USERCLOSE, 0xA) \
    HOST_ABI_CONST(PAN_TITLE, 0xB) \
    HOST_ABI_CONST(PAN_USERDATA, 0xC) \
    HOST_ABI_CONST(PAN_USERKEYS, 0xD) \
    HOST_ABI_CONST(PAN_LWINSTANCE, 0xE) \
    HOST_ABI_CONST(PAN_MOUSEBUTTON, 0xF) \
    HOST_ABI_CONST(PAN_MOUSEMOVE, 0x10) \
    HOST_ABI_CONST(PAN_PANFUN, 0x11) \
    HOST_ABI_CONST(PAN_VERSION, 0x12) \
    HOST_ABI_CONST(PAN_RESULT, 0x13) \
    HOST_ABI_CONST(PAN_HOSTDISPLAY, 0x14) \
    HOST_ABI_CONST(PAN_USERKEYUPS, 0x15) \
    HOST_ABI_CONST(PAN_QUALIFIERS, 0x16) \
    HOST_ABI_CONST(PAN_TO_FRONT, 0x17) \
    HOST_ABI_CONST(PAN_MOUSEWHEEL, 0x18) \
    HOST_ABI_CONST(DR_ERASE, 0x0) \
    HOST_ABI_CONST(DR_RENDER, 0x1) \
    HOST_ABI_CONST(DR_GHOST, 0x2) \
    HOST_ABI_CONST(DR_REFRESH, 0x3) \
    HOST_ABI_CONST(CTL_X, 0x0) \
    HOST_ABI_CONST(CTL_Y, 0x1) \
    HOST_ABI_CONST(CTL_W, 0x2) \
    HOST_ABI_CONST(CTL_H, 0x3) \
    HOST_ABI_CONST(CTL_VALUE, 0x4) \
    HOST_ABI_CONST(CTL_HOTX, 0x5) \
    HOST_ABI_CONST(CTL_HOTY, 0x6) \
    HOST_ABI_CONST(CTL_HOTW, 0x7) \
    HOST_ABI_CONST(CTL_HOTH, 0x8) \
    HOST_ABI_CONST(CTL_LABELWIDTH, 0x9) \
    HOST_ABI_CONST(CTL_MOUSEX, 0xA) \
    HOST_ABI_CONST(CTL_MOUSEY, 0xB) \
    HOST_ABI_CONST(CTL_FLAGS, 0xC) \
    HOST_ABI_CONST(CTL_USERDRAW, 0xD) \
    HOST_ABI_CONST(CTL_USEREVENT, 0xE) \
    HOST_ABI_CONST(CTL_LABEL, 0xF) \
    HOST_ABI_CONST(CTL_USERDATA, 0x10) \
    HOST_ABI_CONST(CTL_PANEL, 0x11) \
    HOST_ABI_CONST(CTL_PANFUN, 0x12) \
    HOST_ABI_CONST(CTL_RANGEMIN, 0x13) \
    HOST_ABI_CONST(CTL_RANGEMAX, 0x14) \
    HOST_ABI_CONST(CTL_ACTIVATE, 0x15) \
    HOST_ABI_CONST(CTL_MOUSEBUTTON, 0x16) \
    HOST_ABI_CONST(CTL_MOUSELEFT, 0x1) \
    HOST_ABI_CONST(CTL_MOUSECENTER, 0x2) \
    HOST_ABI_CONST(CTL_MOUSERIGHT, 0x3) \
    HOST_ABI_CONST(MX_HCHOICE, 0x0) \
    HOST_ABI_CONST(MX_VCHOICE, 0x1) \
    HOST_ABI_CONST(MX_POPUP, 0x2) \
    HOST_ABI_CONST(PANF_BLOCKING, 0x1) \
    HOST_ABI_CONST(PANF_CANCEL, 0x2) \
    HOST_ABI_CONST(PANF_FRAME, 0x4) \
    HOST_ABI_CONST(PANF_MOUSETRAP, 0x8) \
    HOST_ABI_CONST(PANF_PASSALLKEYS, 0x10) \
    HOST_ABI_CONST(PANF_ABORT, 0x20) \
    HOST_ABI_CONST(PANF_NOBUTT, 0x40) \
    HOST_ABI_CONST(PANF_RESIZE, 0x80) \
    HOST_ABI_CONST(CTLF_DISABLE, 0x100) \
    HOST_ABI_CONST(CTLF_INVISIBLE, 0x200) \
    HOST_ABI_CONST(CTLF_GHOST, 0x100) \
    HOST_ABI_CONST(EVNT_BLOCKING, 0x1) \
    HOST_ABI_CONST(EVNT_ALL, 0x2) \
    HOST_ABI_CONST(IQ_CTRL, 0x1) \
    HOST_ABI_CONST(IQ_SHIFT, 0x2) \
    HOST_ABI_CONST(IQ_ALT, 0x4) \
    HOST_ABI_CONST(IQ_CONSTRAIN, 0x8) \
    HOST_ABI_CONST(IQ_ADJUST, 0x10) \
    HOST_ABI_CONST(MOUSE_LEFT, 0x20) \
    HOST_ABI_CONST(MOUSE_MID, 0x40) \
    HOST_ABI_CONST(MOUSE_RIGHT, 0x60) \
    HOST_ABI_CONST(MOUSE_DOWN, 0x80) \
    HOST_ABI_CONST(LWDK_F1, 0x1001) \
    HOST_ABI_CONST(LWDK_F2, 0x1002) \
    HOST_ABI_CONST(LWDK_F3, 0x1003) \
    HOST_ABI_CONST(LWDK_F4, 0x1004) \
    HOST_ABI_CONST(LWDK_F5, 0x1005) \
    HOST_ABI_CONST(LWDK_F6, 0x1006) \
    HOST_ABI_CONST(LWDK_F7, 0x1007) \
    HOST_ABI_CONST(LWDK_F8, 0x1008) \
    HOST_ABI_CONST(LWDK_F9, 0x1009) \
    HOST_ABI_CONST(LWDK_F10, 0x100A) \
    HOST_ABI_CONST(LWDK_F11, 0x100B) \
    HOST_ABI_CONST(LWDK_F12, 0x100C) \
    HOST_ABI_CONST(LWDK_SC_LEFT, 0x1010) \
    HOST_ABI_CONST(LWDK_SC_RIGHT, 0x1011) \
    HOST_ABI_CONST(LWDK_SC_UP, 0x1012) \
    HOST_ABI_CONST(LWDK_SC_DOWN, 0x1013) \
    HOST_ABI_CONST(LWDK_DELETE, 0x1020) \
    HOST_ABI_CONST(LWDK_HELP, 0x1021) \
    HOST_ABI_CONST(LWDK_RETURN, 0x1022) \
    HOST_ABI_CONST(LWDK_HOME, 0x108F) \
    HOST_ABI_CONST(LWDK_END, 0x1090) \
    HOST_ABI_CONST(LWDK_PAGEUP, 0x1091) \
    HOST_ABI_CONST(LWDK_PAGEDOWN, 0x1092) \
    HOST_ABI_CONST(LWDK_TOP_0, 0x1030) \
    HOST_ABI_CONST(LWDK_TOP_1, 0x1031) \
    HOST_ABI_CONST(LWDK_TOP_2, 0x1032) \
    HOST_ABI_CONST(LWDK_TOP_3, 0x1033) \
    HOST_ABI_CONST(LWDK_TOP_4, 0x1034) \
    HOST_ABI_CONST(LWDK_TOP_5, 0x1035) \
    HOST_ABI_CONST(LWDK_TOP_6, 0x1036) \
    HOST_ABI_CONST(LWDK_TOP_7, 0x1037) \
    HOST_ABI_CONST(LWDK_TOP_8, 0x1038) \
    HOST_ABI_CONST(LWDK_TOP_9, 0x1039) \
    HOST_ABI_CONST(LWDK_PAD_0, 0x1040) \
    HOST_ABI_CONST(LWDK_PAD_1, 0x1041) \
    HOST_ABI_CONST(LWDK_PAD_2, 0x1042) \
    HOST_ABI_CONST(LWDK_PAD_3, 0x1043) \
    HOST_ABI_CONST(LWDK_PAD_4, 0x1044) \
    HOST_ABI_CONST(LWDK_PAD_5, 0x1045) \
    HOST_ABI_CONST(LWDK_PAD_6, 0x1046) \
    HOST_ABI_CONST(LWDK_PAD_7, 0x1047) \
    HOST_ABI_CONST(LWDK_PAD_8, 0x1048) \
    HOST_ABI_CONST(LWDK_PAD_9, 0x1049) \
    HOST_ABI_CONST(LWDK_PAD_OPAREN, 0x1050) \
    HOST_ABI_CONST(LWDK_PAD_CPAREN, 0x1051) \
    HOST_ABI_CONST(LWDK_PAD_SLASH, 0x1052) \
    HOST_ABI_CONST(LWDK_PAD_STAR, 0x1053) \
    HOST_ABI_CONST(LWDK_PAD_DASH, 0x1054) \
    HOST_ABI_CONST(LWDK_PAD_PLUS, 0x1055) \
    HOST_ABI_CONST(LWDK_PAD_DECIMAL, 0x1056) \
    HOST_ABI_CONST(LWDK_PAD_ENTER, 0x1057) \
    HOST_ABI_CONST(LWDK_ALT, 0x1060) \
    HOST_ABI_CONST(LWDK_SHIFT, 0x1061) \
    HOST_ABI_CONST(LWDK_CTRL, 0x1062) \
    /* 2.10 Textures */ \
    HOST_ABI_CONST(TLT_IMAGE, 0x0) \
    HOST_ABI_CONST(TLT_PROC, 0x1) \
    HOST_ABI_CONST(TLT_GRAD, 0x2) \
    HOST_ABI_CONST(TRT_VECTOR, 0x0) \
    HOST_ABI_CONST(TRT_COLOR, 0x1) \
    HOST_ABI_CONST(TRT_PERCENT, 0x2) \
    HOST_ABI_CONST(TRT_SCALAR, 0x3) \
    HOST_ABI_CONST(TRT_DISPLACEMENT, 0x4) \
    HOST_ABI_CONST(TCC_ANY, 0x0) \
    HOST_ABI_CONST(TCC_OBJECT, 0x1) \
    HOST_ABI_CONST(TCC_WORLD, 0x2) \
    HOST_ABI_CONST(TXTAG_POSI, 0x0) \
    HOST_ABI_CONST(TXTAG_ROTA, 0x1) \
    HOST_ABI_CONST(TXTAG_SIZE, 0x2) \
    HOST_ABI_CONST(TXTAG_FALL, 0x3) \
    HOST_ABI_CONST(TXTAG_PROJ, 0x4) \
    HOST_ABI_CONST(TXTAG_AXIS, 0x5) \
    HOST_ABI_CONST(TXTAG_WWRP, 0x6) \
    HOST_ABI_CONST(TXTAG_HWRP, 0x7) \
    HOST_ABI_CONST(TXTAG_COORD, 0x8) \
    HOST_ABI_CONST(TXTAG_IMAGE, 0x9) \
    HOST_ABI_CONST(TXTAG_VMAP, 0xA) \
    HOST_ABI_CONST(TXTAG_ROBJ, 0xB) \
    HOST_ABI_CONST(TXTAG_OPAC, 0xC) \
    HOST_ABI_CONST(TXTAG_AA, 0xD) \
    HOST_ABI_CONST(TXTAG_AAVAL, 0xE) \
    HOST_ABI_CONST(TXTAG_PIXBLEND, 0xF) \
    HOST_ABI_CONST(TXTAG_WREPEAT, 0x10) \
    HOST_ABI_CONST(TXTAG_HREPEAT, 0x11) \
    HOST_ABI_CONST(TXTAG_ACTIVE, 0x12) \
    HOST_ABI_CONST(TXTAG_INVERT, 0x13) \
    HOST_ABI_CONST(TXTAG_BLEND, 0x14) \
    HOST_ABI_CONST(TXTAG_INPUT, 0x15) \
    HOST_ABI_CONST(TXTAG_AUVN, 0x16) \
    HOST_ABI_CONST(TXTAG_AUVU, 0x17) \
    HOST_ABI_CONST(TXTAG_AUVC, 0x18) \
    HOST_ABI_CONST(TXTAG_AUVO, 0x19) \
    HOST_ABI_CONST(TXPRJ_PLANAR, 0x0) \
    HOST_ABI_CONST(TXPRJ_CYLINDRICAL, 0x1) \
    HOST_ABI_CONST(TXPRJ_SPHERICAL, 0x2) \
    HOST_ABI_CONST(TXPRJ_CUBIC, 0x3) \
    HOST_ABI_CONST(TXPRJ_FRONT, 0x4) \
    HOST_ABI_CONST(TXPRJ_UVMAP, 0x5) \
    HOST_ABI_CONST(TXRPT_RESET, 0x0) \
    HOST_ABI_CONST(TXRPT_REPEAT, 0x1) \
    HOST_ABI_CONST(TXRPT_MIRROR, 0x2) \
    HOST_ABI_CONST(TXRPT_EDGE, 0x3) \
    HOST_ABI_CONST(TXBLN_NORMAL, 0x0) \
    HOST_ABI_CONST(TXBLN_SUBTRACT, 0x1) \
    HOST_ABI_CONST(TXBLN_DIFFERENCE, 0x2) \
    HOST_ABI_CONST(TXBLN_MULTIPLY, 0x3) \
    HOST_ABI_CONST(TXBLN_DIVIDE, 0x4) \
    HOST_ABI_CONST(TXBLN_ALPHA, 0x5) \
    HOST_ABI_CONST(TXBLN_DISPLACE, 0x6) \
    HOST_ABI_CONST(TXBLN_ADD, 0x7) \
    /* 2.11 Versions, class names and service names */ \
    HOST_ABI_CONST(LWOBJECTIMPORT_VERSION, 0x3) \
    HOST_ABI_CONST(LWMODCOMMAND_VERSION, 0x3) \
    HOST_ABI_CONST(LWMESHEDIT_VERSION, 0x6) \
    HOST_ABI_CONST(LWPANELS_API_VERSION, 0x14) \
    HOST_ABI_CONST(LWFILEREQ_VERSION, 0x3) \
    HOST_ABI_CONST(LWCOLORPICK_VERSION, 0x4) \
    HOST_ABI_TEXT(LWOBJECTIMPORT_CLASS, "ObjectLoader") \
    HOST_ABI_TEXT(LWMODCOMMAND_CLASS, "CommandSequence") \
    HOST_ABI_TEXT(LWMESHEDIT_CLASS, "MeshDataEdit") \
    HOST_ABI_TEXT(LWFILEREQ_CLASS, "FileRequester") \
    HOST_ABI_TEXT(LWMESSAGEFUNCS_GLOBAL, "Info Messages 2") \
    HOST_ABI_TEXT(LWMESSAGEFUNCS_GLOBAL_2018, "Info Messages 3") \
    HOST_ABI_TEXT(LWSTATEQUERYFUNCS_GLOBAL, "LWM: State Query 3") \
    HOST_ABI_TEXT(LWOBJECTFUNCS_GLOBAL, "Scene Objects 4") \
    HOST_ABI_TEXT(LWOBJECTFUNCS_GLOBAL_9_6, "Scene Objects 6") \
    HOST_ABI_TEXT(LWOBJECTFUNCS_GLOBAL_11, "Scene Objects 7") \
    HOST_ABI_TEXT(LWOBJECTFUNCS_GLOBAL_2018, "Scene Objects 8") \
    HOST_ABI_TEXT(LWPANELFUNCS_GLOBAL, "LWPanelServices") \
    HOST_ABI_TEXT(PANEL_SERVICES_NAME, "LWPanelServices") \
    HOST_ABI_TEXT(LWSURFACEFUNCS_GLOBAL, "Surface Functions 2") \
    HOST_ABI_TEXT(LWSURFACEFUNCS_GLOBAL_9_6, "Surface Functions 4") \
    HOST_ABI_TEXT(LWSURFACEFUNCS_GLOBAL_2018, "Surface Functions 5") \
    HOST_ABI_TEXT(LWTEXTUREFUNCS_GLOBAL, "Texture Functions 3") \
    HOST_ABI_TEXT(LWTEXTUREFUNCS_GLOBAL_2018, "Texture Functions 5") \
    HOST_ABI_TEXT(LWIMAGELIST_GLOBAL, "LW Image List 3") \
    HOST_ABI_TEXT(LWIMAGELIST_GLOBAL_9_6, "LW Image List 6") \
    HOST_ABI_TEXT(LWIMAGELIST_GLOBAL_2018, "LW Image List 8") \
    HOST_ABI_TEXT(LWIMAGEUTIL_GLOBAL, "Image Utility 3") \
    HOST_ABI_TEXT(LWFILEREQFUNC_GLOBAL, "File Request") \
    HOST_ABI_TEXT(LWFILEACTIVATEFUNC_GLOBAL, "File Request 2") \
    HOST_ABI_TEXT(LWDIRINFOFUNC_GLOBAL, "Directory Info") \
    HOST_ABI_TEXT(LWFILETYPEFUNC_GLOBAL, "File Type Pattern") \
    HOST_ABI_TEXT(LWSYSTEMID_GLOBAL, "System ID") \
    HOST_ABI_TEXT(LWPRODUCTINFO_GLOBAL, "Product Info") \
    HOST_ABI_TEXT(LWLOCALEINFO_GLOBAL, "Locale Info") \
    HOST_ABI_TEXT(LWDYNACONVERTFUNC_GLOBAL, "LWM: Dynamic Conversion") \
    HOST_ABI_TEXT(LWDYNAREQFUNCS_GLOBAL, "LWM: Dynamic Request 2") \
    HOST_ABI_TEXT(LWDYNAMONITORFUNCS_GLOBAL, "LWM: Dynamic Monitor") \
    HOST_ABI_TEXT(LWSERVERINFO_GLOBAL, "LW Server Info") \
    HOST_ABI_TEXT(LWFONTLISTFUNCS_GLOBAL, "LWM: Font List") \
    HOST_ABI_TEXT(LWRASTERFUNCS_GLOBAL, "RasterServices") \
    HOST_ABI_TEXT(LWCONTEXTMENU_GLOBAL, "ContextMenuServices") \
    HOST_ABI_TEXT(LWFTYPE_CONTENT, "Content") \
    HOST_ABI_TEXT(LWFTYPE_ANIMATION, "Animations") \
    HOST_ABI_TEXT(LWFTYPE_IMAGE, "Images") \
    HOST_ABI_TEXT(LWFTYPE_ENVELOPE, "Envelopes") \
    HOST_ABI_TEXT(LWFTYPE_MOTION, "Motions") \
    HOST_ABI_TEXT(LWFTYPE_OBJECT, "Objects") \
    HOST_ABI_TEXT(LWFTYPE_PLUGIN, "Plug-ins") \
    HOST_ABI_TEXT(LWFTYPE_PREVIEW, "Previews") \
    HOST_ABI_TEXT(LWFTYPE_PSFONT, "PSFonts") \
    HOST_ABI_TEXT(LWFTYPE_SCENE, "Scenes") \
    HOST_ABI_TEXT(LWFTYPE_SETTING, "Settings") \
    HOST_ABI_TEXT(LWFTYPE_SURFACE, "Surfaces") \
    HOST_ABI_TEXT(LWFTYPE_NODES, "Nodes") \
    HOST_ABI_TEXT(LWFTYPE_SOUNDS, "Sounds") \
    HOST_ABI_TEXT(LWFTYPE_DYNAMICS, "Dynamics") \
    HOST_ABI_TEXT(LWFTYPE_RIGS, "Rigs") \
    HOST_ABI_TEXT(LWFTYPE_INSTALL, "Install") \
    HOST_ABI_TEXT(LWFTYPE_LIGHTS, "Lights") \
    HOST_ABI_TEXT(LWFTYPE_RADIOSITY, "Radiosity") \
    HOST_ABI_TEXT(SURF_COLR, "BaseColor") \
    HOST_ABI_TEXT(SURF_LUMI, "Luminosity") \
    HOST_ABI_TEXT(SURF_DIFF, "Diffuse") \
    HOST_ABI_TEXT(SURF_SPEC, "Specularity") \
    HOST_ABI_TEXT(SURF_GLOS, "Glossiness") \
    HOST_ABI_TEXT(SURF_TRAN, "Transparency") \
    HOST_ABI_TEXT(SURF_SMAN, "SmoothingAngle") \
    HOST_ABI_TEXT(SURF_ALPH, "AlphaOptions") \
    HOST_ABI_TEXT(SURF_AVAL, "AlphaValue") \
    HOST_ABI_TEXT(SURF_VCOL, "VertexColoring") \
    /* end */

#endif
