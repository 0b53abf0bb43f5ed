#include "module/servers.h"

extern "C" int PMD_X_Loader(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
