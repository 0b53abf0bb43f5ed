// Bone commands not built yet: each does nothing until its own file lands.
#include "module/servers.h"

extern "C" {
// C linkage identifies a function by its name alone, so a stub and a full command of the same name
// cannot be linked into one program. The stubs leave their arguments unread and report success to
// the host.
int PMD_IK_Chain(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_IK_Param(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_Param(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_Parent(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_Info(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_Refine(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_PntNorm(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_SelType(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_SelIK(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int PMD_Bn_Init(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
}
