#include "module/servers.h"

extern "C" int Morv_PMD_Loader(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
