// The module descriptor: the only symbol the module file exports.
#include "host/lwserver.h"
#include "module/servers.h"

namespace {

// Publishes the module's servers to the host: _mod_descrip leads to ServerDefs, whose records tie
// a server class and name to an activation function and its tags. ModuleStartup returns a non-null
// constant because the host takes null as a failed start. No module-wide state is set up, so
// ModuleShutdown has nothing to release and ignores its argument.
void *ModuleStartup() { return reinterpret_cast<void *>(4); }
void ModuleShutdown(void *) {}

// The host's declarations are not const; nothing here is written.
ServerTagInfo ToolTagsSpol[] = {
    {"spol", SRVTAG_ENABLE},
    {"Duradurud", SRVTAG_CMDGROUP},
    {"", 0},
};

ServerTagInfo ToolTags[] = {
    {"Duradurud", SRVTAG_CMDGROUP},
    {"", 0},
};

// The array carries no count; the all-null record ends it, so a new server goes above that one.
ServerRecord ServerDefs[] = {
    {LWOBJECTIMPORT_CLASS, "Morv_PMD_Loader", Morv_PMD_Loader, nullptr},
    {LWMODCOMMAND_CLASS, "PMD_Exporter", PMD_Exporter, ToolTags},
    {LWMODCOMMAND_CLASS, "PMD_IK_Chain", PMD_IK_Chain, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_IK_Param", PMD_IK_Param, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_Bn_Param", PMD_Bn_Param, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_Bn_Parent", PMD_Bn_Parent, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_Bn_Info", PMD_Bn_Info, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_Bn_Refine", PMD_Bn_Refine, ToolTags},
    {LWMODCOMMAND_CLASS, "PMD_PntNorm", PMD_PntNorm, ToolTags},
    {LWMODCOMMAND_CLASS, "PMD_Bn_SelType", PMD_Bn_SelType, ToolTags},
    {LWMODCOMMAND_CLASS, "PMD_Bn_SelIK", PMD_Bn_SelIK, ToolTagsSpol},
    {LWMODCOMMAND_CLASS, "PMD_Bn_Init", PMD_Bn_Init, ToolTags},
    {LWMODCOMMAND_CLASS, "PMD_X_Loader", PMD_X_Loader, ToolTags},
    {LWOBJECTIMPORT_CLASS, "Morv_PMX_Loader", Morv_PMX_Loader, nullptr},
    {LWMODCOMMAND_CLASS, "PMX_Exporter", PMX_Exporter, ToolTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" {
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
extern const ModuleDescriptor _mod_descrip;

// A const object at namespace scope has internal linkage in C++ unless it was declared extern
// before, so without the declaration above the host would not find the symbol.
const ModuleDescriptor _mod_descrip = {
    MOD_SYSSYNC, MOD_SYSVER, MOD_MACHINE, ModuleStartup, ModuleShutdown, ServerDefs,
};
}
