/* "LWPanelServices": panels, their controls and hooks. */
#ifndef HOST_LWPANEL_H
#define HOST_LWPANEL_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANELFUNCS_GLOBAL "LWPanelServices"
#define PANEL_SERVICES_NAME "LWPanelServices"
#define LWPANELS_API_VERSION 20 /* read with get(panel, PAN_VERSION, &int) */
#define LWRASTERFUNCS_GLOBAL "RasterServices"
#define LWCONTEXTMENU_GLOBAL "ContextMenuServices"
#define LWFONTLISTFUNCS_GLOBAL "LWM: Font List"
#define LWCOLORPICK_VERSION 4

typedef void *LWPanelID;
typedef void *LWControlID;
typedef unsigned short LWDualKey;
typedef int pTag;   /* PAN_* */
typedef int cTag;   /* CTL_* */
typedef int DrMode; /* DR_* */
typedef int MxType; /* MX_* */

/* Value types (LWType). */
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
#define LWT_XPANEL 20
#define LWT_TREE 21
#define LWT_MLIST 22
#define LWT_POINTER 23 /* 8.2 */
#define LWT__LAST LWT_POINTER

/* Control descriptions: addControl reads an LWPanControlDesc, so always pass
   a whole, zero-filled union. */
typedef struct st_LWPanStringDesc {
    LWType type;
    int width;
} LWPanStringDesc;

typedef struct st_LWPanChoiceDesc {
    LWType type;
    const char **items; /* null-ended */
    int vertical;       /* MX_* or a width */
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

/* Arms the module never fills: only their sizes are fixed here, as words and
   pointers so that both the 32-bit and the 64-bit host's sizes hold. */
typedef struct st_LWPanRangeDesc {
    LWType type;
    int opaque[3];
} LWPanRangeDesc;
typedef struct st_LWPanLWItemDesc {
    LWType type;
    int opaque[1];
    void *opaquePtr[4];
} LWPanLWItemDesc;
typedef struct st_LWPanPopupDesc {
    LWType type;
    int opaque[1];
    void *opaquePtr[2];
} LWPanPopupDesc;
typedef struct st_LWPanListBoxDesc {
    LWType type;
    int opaque[3];
    void *opaquePtr[2];
} LWPanListBoxDesc;
typedef struct st_LWPanXPanDesc {
    LWType type;
    int opaque[1];
    void *opaquePtr[2];
} LWPanXPanDesc;
typedef struct st_LWPanTreeDesc {
    LWType type;
    int opaque[1];
    void *opaquePtr[5];
} LWPanTreeDesc;
typedef struct st_LWPanMultiListBoxDesc {
    LWType type;
    int opaque[3];
    void *opaquePtr[3];
} LWPanMultiListBoxDesc;

typedef union un_LWPanControlDesc {
    LWType type;
    LWPanStringDesc string;
    LWPanChoiceDesc choice;
    LWPanTextDesc text;
    LWPanRangeDesc range;
    LWPanAreaDesc area;
    LWPanLWItemDesc lwitem;
    LWPanPopupDesc popup;
    LWPanListBoxDesc listbox;
    LWPanXPanDesc xpanel;
    LWPanTreeDesc tree;
    LWPanMultiListBoxDesc multiList;
} LWPanControlDesc;

/* Control values: get and set take a whole LWValue; get fills the arm of the
   control's kind, defVal included. */
typedef struct st_LWValString {
    LWType type;
    char *buf;
    int bufLen;
} LWValString;

typedef struct st_LWValInt {
    LWType type;
    int value;
    int defVal;
} LWValInt;

typedef struct st_LWValFloat {
    LWType type;
    double value;
    double defVal;
} LWValFloat;

typedef struct st_LWValIVector {
    LWType type;
    int val[3];
    int defVal;
} LWValIVector;

typedef struct st_LWValFVector {
    LWType type;
    double val[3];
    double defVal;
} LWValFVector;

typedef struct st_LWValPointer {
    LWType type;
    void *ptr;
} LWValPointer;

typedef struct st_LWValCustom {
    LWType type;
    int val[4];
} LWValCustom;

typedef union un_LWValue {
    LWType type;
    LWValString str;
    LWValInt intv;
    LWValFloat flt;
    LWValIVector ivec;
    LWValFVector fvec;
    LWValPointer ptr;
    LWValCustom cust;
} LWValue;

/* The host's drawing functions (LWPanelFuncs.drawFuncs); not used by the module. */
typedef struct st_DrawFuncs DrawFuncs;

typedef struct st_LWControl {
    void (*draw)(LWControlID ctl, DrMode mode);
    void (*get)(LWControlID ctl, cTag tag, LWValue *value);
    void (*set)(LWControlID ctl, cTag tag, LWValue *value);
    void *priv_data;
} LWControl;

/* Hooks; the second argument is the PAN_USERDATA / CTL_USERDATA value. */
typedef void (*LWPanHook)(LWPanelID panel, void *data);
/* Returns 1 when it handled the key (the pre-8 host ignores the result). */
typedef int (*LWPanKeyHook)(LWPanelID panel, void *data, LWDualKey key);
typedef void (*LWPanMouseHook)(LWPanelID panel, void *data, int qualifiers, int x, int y);
typedef void (*LWPanDrawHook)(LWPanelID panel, void *data, DrMode mode);
typedef void (*LWCtlDrawHook)(LWControlID ctl, void *data, DrMode mode);
typedef void (*LWCtlEventHook)(LWControlID ctl, void *data);

/* Panel attributes: integers go by address, the data pointer and hooks by value. */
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
#define PAN_LWINSTANCE 14
#define PAN_MOUSEBUTTON 15
#define PAN_MOUSEMOVE 16
#define PAN_PANFUN 17
#define PAN_VERSION 18
#define PAN_RESULT 19
#define PAN_HOSTDISPLAY 20
#define PAN_USERKEYUPS 21
#define PAN_QUALIFIERS 22
#define PAN_TO_FRONT 23
#define PAN_MOUSEWHEEL 24 /* n/d */

#define DR_ERASE 0
#define DR_RENDER 1
#define DR_GHOST 2
#define DR_REFRESH 3

/* Control attributes: every value goes in an LWValue, pointers in its ptr arm. */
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
#define CTL_LABEL 15
#define CTL_USERDATA 16
#define CTL_PANEL 17  /* get only */
#define CTL_PANFUN 18 /* get only */
#define CTL_RANGEMIN 19
#define CTL_RANGEMAX 20
#define CTL_ACTIVATE 21 /* set only, edit fields */
#define CTL_MOUSEBUTTON 22 /* 9.6 */
#define CTL_MOUSELEFT 1    /* 9.6 */
#define CTL_MOUSECENTER 2  /* 9.6 */
#define CTL_MOUSERIGHT 3   /* 9.6 */

#define MX_HCHOICE 0
#define MX_VCHOICE 1
#define MX_POPUP 2

/* open flags */
#define PANF_BLOCKING 1
#define PANF_CANCEL 2
#define PANF_FRAME 4
#define PANF_MOUSETRAP 8
#define PANF_PASSALLKEYS 16 /* Return and Escape reach the key hook */
#define PANF_ABORT 32
#define PANF_NOBUTT 64
#define PANF_RESIZE 128

/* control flags */
#define CTLF_DISABLE 0x100
#define CTLF_INVISIBLE 0x200
#define CTLF_GHOST CTLF_DISABLE

/* handle flags */
#define EVNT_BLOCKING 1
#define EVNT_ALL 2

/* input qualifiers */
#define IQ_CTRL 1
#define IQ_SHIFT 2
#define IQ_ALT 4
#define IQ_CONSTRAIN 8
#define IQ_ADJUST 16
#define MOUSE_LEFT 32
#define MOUSE_MID 64
#define MOUSE_RIGHT 96
#define MOUSE_DOWN 128

/* Key codes: alphanumeric keys arrive as their ASCII code, the others as these. */
#define LWDK_F1 0x1001
#define LWDK_F2 0x1002
#define LWDK_F3 0x1003
#define LWDK_F4 0x1004
#define LWDK_F5 0x1005
#define LWDK_F6 0x1006
#define LWDK_F7 0x1007
#define LWDK_F8 0x1008
#define LWDK_F9 0x1009
#define LWDK_F10 0x100A
#define LWDK_F11 0x100B
#define LWDK_F12 0x100C
#define LWDK_SC_LEFT 0x1010
#define LWDK_SC_RIGHT 0x1011
#define LWDK_SC_UP 0x1012
#define LWDK_SC_DOWN 0x1013
#define LWDK_DELETE 0x1020
#define LWDK_HELP 0x1021
#define LWDK_RETURN 0x1022
#define LWDK_HOME 0x108F
#define LWDK_END 0x1090
#define LWDK_PAGEUP 0x1091
#define LWDK_PAGEDOWN 0x1092
#define LWDK_TOP_0 0x1030
#define LWDK_TOP_1 0x1031
#define LWDK_TOP_2 0x1032
#define LWDK_TOP_3 0x1033
#define LWDK_TOP_4 0x1034
#define LWDK_TOP_5 0x1035
#define LWDK_TOP_6 0x1036
#define LWDK_TOP_7 0x1037
#define LWDK_TOP_8 0x1038
#define LWDK_TOP_9 0x1039
#define LWDK_PAD_0 0x1040
#define LWDK_PAD_1 0x1041
#define LWDK_PAD_2 0x1042
#define LWDK_PAD_3 0x1043
#define LWDK_PAD_4 0x1044
#define LWDK_PAD_5 0x1045
#define LWDK_PAD_6 0x1046
#define LWDK_PAD_7 0x1047
#define LWDK_PAD_8 0x1048
#define LWDK_PAD_9 0x1049
#define LWDK_PAD_OPAREN 0x1050
#define LWDK_PAD_CPAREN 0x1051
#define LWDK_PAD_SLASH 0x1052
#define LWDK_PAD_STAR 0x1053
#define LWDK_PAD_DASH 0x1054
#define LWDK_PAD_PLUS 0x1055
#define LWDK_PAD_DECIMAL 0x1056
#define LWDK_PAD_ENTER 0x1057
#define LWDK_ALT 0x1060
#define LWDK_SHIFT 0x1061
#define LWDK_CTRL 0x1062

typedef struct st_LWPanelFuncs {
    LWPanelID (*create)(char *title, void *data);
    void (*destroy)(LWPanelID panel);
    int (*open)(LWPanelID panel, int flags); /* PANF_BLOCKING: non-zero when confirmed */
    int (*handle)(LWPanelID panel, int flags); /* 0 while open, -1 once closed */
    void (*draw)(LWPanelID panel, DrMode mode);
    void (*close)(LWPanelID panel);
    void (*get)(LWPanelID panel, pTag tag, void *value);
    void (*set)(LWPanelID panel, pTag tag, void *value);
    LWControl *(*addControl)(LWPanelID panel, char *type, LWPanControlDesc *desc, char *label);
    LWControl *(*nextControl)(LWPanelID panel, LWControlID ctl);
    DrawFuncs *drawFuncs;
    void *user_data;       /* free for the plug-in */
    GlobalFunc *globalFun; /* the plug-in sets it */
} LWPanelFuncs;

#ifdef __cplusplus
}
#endif

#endif
