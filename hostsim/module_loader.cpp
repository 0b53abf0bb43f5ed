// Opening the module file as the host does: the library, its descriptor, the
// checks on the descriptor, startup once and shutdown on unload.
#include <cstdio>

#include "hostsim/impl.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace hostsim {

namespace {

// The one symbol the host looks for in a module file.
constexpr char kDescriptorSymbol[] = "_mod_descrip";

// Servers listed beyond this are taken as a table without its end row.
constexpr int kMaxServers = 1024;
// Bound on the tag rows read per server, so a table without an empty closing string still ends the
// loop in Servers.
constexpr int kMaxTags = 64;

// Returns null on failure and fills reason then; on success reason stays untouched, which
// LoadModule relies on.
void *OpenLibrary(const std::string &path, std::string *reason) {
#if defined(_WIN32)
    // LoadLibrary wants backslashes.
    std::string native = path;
    for (char &c : native)
        if (c == '/') c = '\\';
    HMODULE handle = LoadLibraryA(native.c_str());
    if (!handle) *reason = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(handle);
#else
    // RTLD_NOW resolves every function reference at load, so a missing one fails here and not in
    // the middle of a later call. RTLD_LOCAL keeps the module's symbols from satisfying libraries
    // loaded afterwards.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears the message and a second call would
        // return null.
        const char *text = dlerror();
        *reason = "cannot load " + path + ": " + (text ? text : "unknown error");
    }
    return handle;
#endif
}

void *FindSymbol(void *handle, const char *name) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void CloseLibrary(void *handle) {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// Pads to eight digits, so 0xABC becomes 0x00000ABC; ten characters and the terminator fit the 16
// bytes.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

bool Host::LoadModule(const std::string &path, std::string *error) {
    std::string reason;
    // The previous module goes first, so a failed load leaves the host with no module at all, not
    // with the old one.
    UnloadModule();
    void *handle = OpenLibrary(path, &reason);
    const ModuleDescriptor *descriptor = nullptr;
    if (handle) {
        descriptor = static_cast<const ModuleDescriptor *>(FindSymbol(handle, kDescriptorSymbol));
        if (!descriptor)
            reason = path + " exports no " + kDescriptorSymbol;
        else if (descriptor->sysSync != MOD_SYSSYNC)
            reason = path + ": sync word " + Hex(descriptor->sysSync) + " is not " + Hex(MOD_SYSSYNC);
        else if (descriptor->sysVersion != MOD_SYSVER)
            reason = path + ": module version " + std::to_string(descriptor->sysVersion) +
                     " is not " + std::to_string(MOD_SYSVER);
        else if (descriptor->sysMachine != MOD_MACHINE)
            reason = path + ": machine " + Hex(descriptor->sysMachine) + " is not " +
                     Hex(MOD_MACHINE);
        else if (!descriptor->serverDefs)
            reason = path + ": no server table";
    }
    // An empty reason is the only sign of success: each failure above, a null handle included,
    // must set it.
    if (!reason.empty()) {
        // Startup has not run at this point, so the library is closed without calling shutdown.
        if (handle) CloseLibrary(handle);
        if (error) *error = reason;
        return false;
    }
    impl_->moduleHandle = handle;
    impl_->descriptor = descriptor;
    // Startup is optional and its result is not checked: a null return still counts as loaded and
    // is handed to shutdown as it is.
    impl_->serverData = descriptor->startup ? descriptor->startup() : nullptr;
    return true;
}

// Does nothing when no module is loaded. Shutdown has to run before the library is closed, because
// its code and the descriptor itself live in that library.
void Host::UnloadModule() {
    if (!impl_->moduleHandle) return;
    if (impl_->descriptor && impl_->descriptor->shutdown)
        impl_->descriptor->shutdown(impl_->serverData);
    CloseLibrary(impl_->moduleHandle);
    impl_->moduleHandle = nullptr;
    impl_->descriptor = nullptr;
    impl_->serverData = nullptr;
}

bool Host::ModuleLoaded() const { return impl_->moduleHandle != nullptr; }
// Points into the loaded library, so it must not be used after UnloadModule.
const ModuleDescriptor *Host::Descriptor() const { return impl_->descriptor; }

std::vector<ServerInfo> Host::Servers() const {
    std::vector<ServerInfo> list;
    if (!impl_->descriptor) return list;
    const ServerRecord *row = impl_->descriptor->serverDefs;
    // A row with a null className ends the table; a null name alone does not, and is listed as an
    // empty string.
    for (int i = 0; i < kMaxServers && row && row->className; ++i, ++row) {
        ServerInfo info;
        info.className = row->className;
        info.name = row->name ? row->name : "";
        // Tells a server with a tag table from one without, even when the table's first row
        // already ends it and tags stays empty.
        info.hasTags = row->tagInfo != nullptr;
        for (int t = 0; info.hasTags && t < kMaxTags; ++t) {
            const ServerTagInfo &tag = row->tagInfo[t];
            if (!tag.string || !tag.string[0]) break;
            info.tags.emplace_back(tag.string, tag.tag);
        }
        list.push_back(std::move(info));
    }
    return list;
}

std::string DefaultModulePath() {
    std::string exe;
#if defined(_WIN32)
    char buffer[MAX_PATH + 1] = {0};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    exe.assign(buffer, n);
#else
    char buffer[4096];
    // readlink writes no terminator, so the length it returns sets the string's size. On failure
    // exe stays empty and the directory below becomes ".".
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) exe.assign(buffer, static_cast<std::size_t>(n));
#endif
    // For /opt/app/host the cut falls before "host", giving /opt/app as the directory.
    std::size_t cut = exe.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? std::string(".") : exe.substr(0, cut);
#if defined(_WIN32)
    return dir + "\\Morv_PMD_Helper.p";
#else
    return dir + "/Morv_PMD_Helper.p";
#endif
}

}  // namespace hostsim
