/* Values passed to Modeler commands. */
#ifndef HOST_LWDYNA_H
#define HOST_LWDYNA_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int DynaType;
#define DY_NULL 0
#define DY_STRING 1
#define DY_INTEGER 2
#define DY_FLOAT 3
#define DY_DISTANCE 4
#define DY_VINT 5
#define DY_VFLOAT 6
#define DY_VDIST 7
#define DY_BOOLEAN 8
#define DY_CHOICE 9

typedef struct st_DyValString {
    DynaType type;
    char *buf;
    int bufLen;
} DyValString;

typedef struct st_DyValInt {
    DynaType type;
    int value;
    int defVal;
} DyValInt;

typedef struct st_DyValFloat {
    DynaType type;
    double value;
    double defVal;
} DyValFloat;

typedef struct st_DyValIVector {
    DynaType type;
    int val[3];
    int defVal;
} DyValIVector;

typedef struct st_DyValFVector {
    DynaType type;
    double val[3];
    double defVal;
} DyValFVector;

typedef union un_DynaValue {
    DynaType type;
    DyValString str;
    DyValInt intv;
    DyValFloat flt;
    DyValIVector ivec;
    DyValFVector fvec;
} DynaValue;

#ifdef __cplusplus
}
#endif

#endif
