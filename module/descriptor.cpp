// The module descriptor: the only symbol the module file exports.
#include "host/lwserver.h"
#include "module/servers.h"

namespace {

void *ModuleStartup() { return reinterpret_cast<void *>(4); }
void ModuleShutdown(void *) {}

const ServerTagInfo ToolTagsSpol[] = {
    {"spol", 0x00050000u},
    {"Duradurud", 0x00020000u},
    {"", 0},
};

const ServerTagInfo ToolTags[] = {
    {"Duradurud", 0x00020000u},
    {"", 0},
};

const ServerRecord ServerDefs[] = {
    {LWOBJECTLOADER_CLASS, "Morv_PMD_Loader", Morv_PMD_Loader, nullptr},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Exporter", PMD_Exporter, ToolTags},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_IK_Chain", PMD_IK_Chain, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_IK_Param", PMD_IK_Param, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_Param", PMD_Bn_Param, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_Parent", PMD_Bn_Parent, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_Info", PMD_Bn_Info, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_Refine", PMD_Bn_Refine, ToolTags},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_PntNorm", PMD_PntNorm, ToolTags},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_SelType", PMD_Bn_SelType, ToolTags},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_SelIK", PMD_Bn_SelIK, ToolTagsSpol},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_Bn_Init", PMD_Bn_Init, ToolTags},
    {LWCOMMANDSEQUENCE_CLASS, "PMD_X_Loader", PMD_X_Loader, ToolTags},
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

const ModuleDescriptor _mod_descrip = {
    MOD_SYSSYNC, MOD_SYSVER, MOD_MACHINE, ModuleStartup, ModuleShutdown, ServerDefs,
};
}
