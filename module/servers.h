// Activation functions of the servers, defined by their subsystems.
#ifndef MODULE_SERVERS_H
#define MODULE_SERVERS_H

#include "host/lwhost.h"

extern "C" {
// Gives the server activation functions C linkage and one common signature, so that the table in
// module/descriptor.cpp can hold them all through the same pointer type. A new server needs a
// declaration here and a record in that table.
int Morv_PMD_Loader(int version, GlobalFunc *global, void *local, void *serverData);
// The version argument is what GuardActivation compares with the one a server knows; global is the
// lookup that the getters in module/services.h take.
int PMD_Exporter(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_IK_Chain(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_IK_Param(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_Param(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_Parent(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_Info(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_Refine(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_PntNorm(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_SelType(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_SelIK(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_Bn_Init(int version, GlobalFunc *global, void *local, void *serverData);
int PMD_X_Loader(int version, GlobalFunc *global, void *local, void *serverData);
int Morv_PMX_Loader(int version, GlobalFunc *global, void *local, void *serverData);
int PMX_Exporter(int version, GlobalFunc *global, void *local, void *serverData);
}

#endif
