/* "LWPanelServices": modal panels and their controls. */
#ifndef HOST_LWPANEL_H
#define HOST_LWPANEL_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANELFUNCS_GLOBAL "LWPanelServices"

typedef struct st_LWPanel *LWPanelID;
typedef int LWType;
#define LWT_NULL 0
#define LWT_STRING 1
#define LWT_INTEGER 2
#define LWT_FLOAT 3
#define LWT_DISTANCE 4
#define LWT_VINT 5
#define LWT_VFLOAT 6
#define LWT_VDIST 7
#define LWT_BOOLEAN 8
#define LWT_CHOICE 9
#define LWT_SURFACE 10
#define LWT_FONT 11
#define LWT_TEXT 12
#define LWT_LAYERS 13
#define LWT_CUSTOM 14
#define LWT_RANGE 15
#define LWT_LWITEM 16
#define LWT_PERCENT 17
#define LWT_POPUP 18
#define LWT_AREA 19

/* Control descriptions. */
typedef struct st_LWPanStringDesc {
    LWType type;
    int width;
} LWPanStringDesc;

typedef struct st_LWPanChoiceDesc {
    LWType type;
    const char **items; /* null-ended */
    int vertical;       /* 0: horizontal */
} LWPanChoiceDesc;

typedef struct st_LWPanTextDesc {
    LWType type;
    const char **text; /* null-ended */
} LWPanTextDesc;

typedef struct st_LWPanAreaDesc {
    LWType type;
    int width;
    int height;
} LWPanAreaDesc;

typedef union un_LWPanControlDesc {
    LWType type;
    LWPanStringDesc string;
    LWPanChoiceDesc choice;
    LWPanTextDesc text;
    LWPanAreaDesc area;
} LWPanControlDesc;

/* Values read from and written to controls. */
typedef struct st_LWValString {
    LWType type;
    char *buf;
    int bufLen;
} LWValString;

typedef struct st_LWValInt {
    LWType type;
    int value;
} LWValInt;

typedef struct st_LWValFloat {
    LWType type;
    double value;
} LWValFloat;

typedef struct st_LWValPointer {
    LWType type;
    void *ptr;
} LWValPointer;

typedef union un_LWValue {
    LWType type;
    LWValString str;
    LWValInt intv;
    LWValFloat flt;
    LWValPointer ptr;
} LWValue;

/* Drawing modes. */
typedef int DrMode;
#define DR_ERASE 0
#define DR_RENDER 1
#define DR_GHOST 2
#define DR_REFRESH 3

/* Control tags. */
typedef int cTag;
#define CTL_X 0
#define CTL_Y 1
#define CTL_W 2
#define CTL_H 3
#define CTL_VALUE 4
#define CTL_HOTX 5
#define CTL_HOTY 6
#define CTL_HOTW 7
#define CTL_HOTH 8
#define CTL_LABELWIDTH 9
#define CTL_MOUSEX 10
#define CTL_MOUSEY 11
#define CTL_FLAGS 12
#define CTL_USERDRAW 13
#define CTL_USEREVENT 14
#define CTL_USERDATA 15
#define CTL_LABEL 16
#define CTL_ACTIVATE 17

typedef struct st_LWControl LWControl;
struct st_LWControl {
    void (*draw)(LWControl *control, DrMode mode);
    void (*get)(LWControl *control, cTag tag, LWValue *value);
    void (*set)(LWControl *control, cTag tag, LWValue *value);
    void *priv_data;
};

/* CTL_USEREVENT callbacks: (control, the CTL_USERDATA value). */
typedef void LWCtlEventFunc(LWControl *control, void *userData);

/* Panel tags. */
typedef int pTag;
#define PAN_X 0
#define PAN_Y 1
#define PAN_W 2
#define PAN_H 3
#define PAN_MOUSEX 4
#define PAN_MOUSEY 5
#define PAN_FLAGS 6
#define PAN_USERDRAW 7
#define PAN_USERACTIVATE 8
#define PAN_USEROPEN 9
#define PAN_USERCLOSE 10
#define PAN_TITLE 11
#define PAN_USERDATA 12
#define PAN_USERKEYS 13
#define PAN_USERKEYUPS 14
#define PAN_LWINSTANCE 15

/* Panel callbacks, called with the PAN_USERDATA value. */
typedef void LWPanOpenFunc(LWPanelID panel, void *userData);
typedef void LWPanKeyFunc(LWPanelID panel, void *userData, int key);

/* open flags */
#define PANF_BLOCKING 1
#define PANF_CANCEL 2
#define PANF_FRAME 4
#define PANF_MOUSETRAP 8
#define PANF_PASSALLKEYS 16
#define PANF_ABORT 32
#define PANF_NOBUTT 64
#define PANF_RESIZE 128

/* Key codes the module reacts to. */
#define LWDK_RETURN 13
#define LWDK_TAB 9

typedef struct st_LWPanelFuncs LWPanelFuncs;
struct st_LWPanelFuncs {
    float version;
    LWPanelID (*create)(const char *title, void *reserved);
    void (*destroy)(LWPanelID panel);
    int (*open)(LWPanelID panel, int flags); /* non-zero: OK */
    int (*handle)(LWPanelID panel, int flags);
    void (*draw)(LWPanelID panel, DrMode mode);
    void (*close)(LWPanelID panel);
    /* Integer tags take a pointer to int; PAN_USERDATA the data pointer;
       callback tags the function pointer. */
    void (*get)(LWPanelID panel, pTag tag, void *value);
    void (*set)(LWPanelID panel, pTag tag, void *value);
    LWControl *(*addControl)(LWPanelID panel, const char *type, LWPanControlDesc *desc,
                             const char *label);
    LWControl *(*nextControl)(LWPanelID panel, LWControl *control);
    void *user_data;
    GlobalFunc *globalFun;
};

#ifdef __cplusplus
}
#endif

#endif
