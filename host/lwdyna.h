/* Values passed to and returned from Modeler commands. */
#ifndef HOST_LWDYNA_H
#define HOST_LWDYNA_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Tagged values for command arguments and results. Every record begins with a DynaType, so the
   union's type can be read first, whichever record was stored, and its DY_* code then picks the
   member to use. Codes and layouts are shared with the host in binary form, so neither may be
   renumbered or reordered. */
#define LWDYNACONVERTFUNC_GLOBAL "LWM: Dynamic Conversion"
#define LWDYNAREQFUNCS_GLOBAL "LWM: Dynamic Request 2"
#define LWDYNAMONITORFUNCS_GLOBAL "LWM: Dynamic Monitor"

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
#define DY_SURFACE 10
#define DY_FONT 11
#define DY_TEXT 12
#define DY_LAYERS 13
#define DY_CUSTOM 14
#define DY_RANGE 15   /* n/d */
#define DY_LWITEM 16  /* n/d */
#define DY_PERCENT 17 /* n/d */
#define DY_POPUP 18   /* n/d */
#define DY_AREA 19    /* n/d */
#define DY_XPANEL 20  /* n/d */
#define DY_TREE 21    /* n/d */
#define DY_MLIST 22   /* n/d */
#define DY_POINTER 23 /* n/d */
#define DY__LAST DY_POINTER

typedef struct st_DyValString {
    DynaType type;
    char *buf;
    int bufLen; /* size of buf in characters */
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

/* n/d: not in the headers before 9. */
typedef struct st_DyValPointer {
    DynaType type;
    void *ptr;
} DyValPointer;

/* The size_t slots widen with the platform's pointers, four bytes in a 32-bit build and eight in a
   64-bit one. */
typedef struct st_DyValCustom {
    DynaType type;
    size_t val[4];
} DyValCustom;

/* Set type together with the matching member: the integer 5 travels as type DY_INTEGER with
   intv.value 5, and reading it through flt would give garbage. */
typedef union un_DynaValue {
    DynaType type;
    DyValString str;
    DyValInt intv;
    DyValFloat flt;
    DyValIVector ivec;
    DyValFVector fvec;
    DyValPointer ptr; /* n/d */
    DyValCustom cust;
} DynaValue;

#ifdef __cplusplus
}
#endif

#endif
