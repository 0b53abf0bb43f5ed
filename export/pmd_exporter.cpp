#include "module/servers.h"

extern "C" int PMD_Exporter(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
