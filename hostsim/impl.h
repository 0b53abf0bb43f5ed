// Inside the simulated Modeler: the state all service files share.
#ifndef HOSTSIM_IMPL_H
#define HOSTSIM_IMPL_H

#include <cstdint>
#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "hostsim/host_tables.h"
#include "hostsim/hostsim.h"

namespace hostsim {

struct PanelState;     // svc_panels.cpp
struct MeshInfoState;  // svc_objects.cpp
struct EditState;      // svc_meshedit.cpp

// A Modeler command the module can look up and execute.
using CommandHandler = std::function<int(Host::Impl &, int argc, const DynaValue *argv)>;

struct Host::Impl {
    Host *self = nullptr;

    // Module file.
    void *moduleHandle = nullptr;
    const ModuleDescriptor *descriptor = nullptr;
    void *serverData = nullptr;  // what startup returned

    // Services by name; removed ones answer null.
    std::map<std::string, void *> services;
    // Function tables among them are completed for the host generation when
    // asked for (see InstallTable).
    std::map<std::string, std::function<void(int major)>> tableCompleters;
    std::set<std::string> removed;       // services gone under every name
    std::set<std::string> removedNames;  // single names gone
    std::map<std::string, std::vector<int>> offeredVersions;  // by class, newest first
    std::vector<VersionOffer> versionOffers;
    std::vector<std::string> askedServices;  // every name GlobalFunc was asked, in order
    uint64_t vertexMapQuestions = 0;
    uint64_t boundaryFailures = 0;  // failures caught at the host boundary
    uint32_t systemId = LWSYS_MODELER;
    uint32_t productInfo = 0;
    std::string imagesDirectory;

    Scene scene;

    // User interface.
    std::vector<Message> messages;
    std::deque<PanelAnswer> panelAnswers;
    std::deque<RequesterAnswer> requesterAnswers;
    std::vector<PanelRecord> panels;
    std::vector<RequesterRecord> requesters;
    std::vector<CommandRecord> commands;
    std::vector<Host::ImageLoadFailure> imageLoadFailures;
    std::vector<int> editSelections;

    // Modeler commands by name; lookup codes are 1-based indices.
    std::vector<std::pair<std::string, CommandHandler>> commandTable;

    // Contract bookkeeping: what is open right now.
    int openEdits = 0;
    std::set<MeshInfoState *> liveMeshInfos;
    std::set<PanelState *> livePanels;
    std::vector<std::string> violations;
    bool keepCallLog = false;
    std::vector<Call> callLog;
    // Mesh infos an activation left behind: no longer counted as live, freed
    // with the host.
    std::set<MeshInfoState *> leakedMeshInfos;

    // Texts and arrays the services hand out (valid until the next call).
    std::string layerListText;
    std::vector<LWSurfaceID> surfaceList;

    // Scripted failures: n > 0 makes the n-th call from now return null.
    int failEditBegin = 0;
    int failPanelCreate = 0;

    // The surface "Surf_SetSurf" chose; the other Surf_ commands change it.
    Surface *currentSurface = nullptr;

    // Maps a discarded edit created: kept alive so their identifiers stay valid.
    std::vector<std::unique_ptr<VMap>> discardedVMaps;

    // The command record and import request of the running activation.
    LWModCommand modCommand{};

    int Major() const { return static_cast<int>(LWINF_GETMAJOR(productInfo)); }
    void *Service(const std::string &name);
    void CheckContract(const std::string &serverName);
    int LookupCommand(const std::string &name) const;
};

// The host currently answering GlobalFunc (one session at a time).
Host::Impl *CurrentHost();

// A host never throws into a module: every entry point of the service
// tables runs through Entry, and what escapes from inside (chiefly running
// out of memory in a container) is counted and answered with the failure
// value of its kind (null, 0, nothing; EDERR_NOMEMORY for edit operations
// by EntryOr), so the module's own handling and messages take over.
void NoteBoundaryFailure();
template <class R>
R FailureValue() {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_pointer_v<R>) return nullptr;
    else return R();
}
template <auto F, auto Failure>
struct EntryOr;
template <class R, class... A, R (*F)(A...), auto Failure>
struct EntryOr<F, Failure> {
    static R Call(A... args) noexcept {
        try {
            return F(args...);
        } catch (...) {
            NoteBoundaryFailure();
            if constexpr (std::is_void_v<R>) return;
            else return static_cast<R>(Failure);
        }
    }
};
template <auto F>
struct Entry;
template <class R, class... A, R (*F)(A...)>
struct Entry<F> {
    static R Call(A... args) noexcept {
        try {
            return F(args...);
        } catch (...) {
            NoteBoundaryFailure();
            return FailureValue<R>();
        }
    }
};
#define HOST_ENTRY(f) (&::hostsim::Entry<&f>::Call)
#define HOST_EDIT_ENTRY(f) (&::hostsim::EntryOr<&f, EDERR_NOMEMORY>::Call)

// Notes a call in the log when it is kept; detail() gives its text.
template <class Detail>
void LogCall(Host::Impl &impl, const char *what, Detail detail) {
    if (impl.keepCallLog) impl.callLog.push_back(Host::Call{what, detail()});
}
inline void LogCall(Host::Impl &impl, const char *what) {
    if (impl.keepCallLog) impl.callLog.push_back(Host::Call{what, std::string()});
}
// A four-character code as text.
std::string CodeText(LWID code);

// The host reads and writes the module's coordinate and value buffers as
// arrays of their element type: one at an address unfit for it is a breach
// (packed file records hand out such addresses).
void ReportMisalignedBuffer(const char *operation);
template <class T>
void CheckBuffer(const T *buffer, const char *operation) {
    // Asked millions of times per export: the aligned case costs one test.
    if (reinterpret_cast<uintptr_t>(buffer) % alignof(T) != 0) ReportMisalignedBuffer(operation);
}

// A function table answered by name: `served` is what the module gets, the
// answered members of `answered` completed for the host generation (traps
// for the rest). It is rebuilt when a new host installs it and when the
// generation changes, so what the module writes into it (the panel
// services' user_data) stays within a session.
template <class T>
struct ServedGeneration {
    static inline int major = -1;
};

template <class T>
void InstallTable(Host::Impl &impl, const char *name, const T &answered, T &served) {
    auto complete = [&answered, &served](int major) {
        served = answered;
        CompleteTable(served, major);
        ServedGeneration<T>::major = major;
    };
    impl.services[name] = &served;
    impl.tableCompleters[name] = [complete](int major) {
        if (major != ServedGeneration<T>::major) complete(major);
    };
    complete(impl.Major());
}

// Each service file installs its tables into impl.services.
void InstallMessageService(Host::Impl &impl);
void InstallStateQueryService(Host::Impl &impl);
void InstallObjectService(Host::Impl &impl);     // "Scene Objects 4" and mesh info
void InstallFileRequestServices(Host::Impl &impl);
void InstallPanelService(Host::Impl &impl);
void InstallSurfaceService(Host::Impl &impl);
void InstallTextureService(Host::Impl &impl);
void InstallImageServices(Host::Impl &impl);     // "LW Image List 3", "Directory Info"
void InstallModelerCommands(Host::Impl &impl);   // NEW, Surf_*, mode commands

// Ends every edit the module left open, discarding its changes (after the
// contract check has recorded the breach).
void DiscardOpenEdits(Host::Impl &impl);
// At the end of a session: the above, then every edit record is freed.
void ReleaseEdits(Host::Impl &impl);

// editBegin of the command record, for a given session.
MeshEditOp *BeginEdit(Host::Impl &impl, int pointBuf, int polyBuf, EltOpSelect select);

// The host's command record for a CommandSequence activation.
LWModCommand MakeModCommand(Host::Impl &impl);
// Loader request for one file; the object is built as the calls arrive.
struct ImportSession {
    Host::Impl *impl = nullptr;
    LWObjectImport *request = nullptr;
    std::string filename;
    std::unique_ptr<Object> object = std::make_unique<Object>();
    int layer = 0;          // layer the next points and polygons go to
    Layer *layerRecord = nullptr;  // its record, once looked up
    VMap *vmap = nullptr;   // map vmapVal writes to
    bool done = false;
    bool layerCalled = false;
    std::set<std::string> namedSurfaces;  // surfaces polygons have named so far
    // Loaders select a map before each value, passing the same name texts
    // again and again: maps found lately, by the address of the name.
    struct RecentMap {
        const char *text = nullptr;
        LWID type = 0;
        VMap *vmap = nullptr;
    };
    std::array<RecentMap, 64> recentMaps{};
};
std::unique_ptr<ImportSession> BeginImport(Host::Impl &impl, const std::string &filename,
                                           LWObjectImport *request);
bool FinishImport(Host::Impl &impl, ImportSession &session);  // true when done was called

// Offers the host's versions of the class to one server, newest first,
// until it answers anything but AFUNC_BADVERSION; that answer is returned.
// A server that takes a version whose records this host does not have, or
// that changes its record (localSize bytes at local) while refusing one,
// breaks the contract.
int OfferVersionsTo(Host::Impl &impl, const std::string &className, const std::string &serverName,
                    const void *local, std::size_t localSize,
                    const std::function<int(int version)> &activate);

// One file offered to one loader, as Modeler offers it: a request whose
// failure buffer is exactly failureRoom bytes on the heap (so a write past
// it is caught), the versions walked as OfferVersionsTo does, the contract
// checked after the activation.
ImportOutcome OfferToLoader(Host::Impl &impl, const std::string &filename, int failureRoom,
                            const std::string &serverName,
                            const std::function<int(int version, LWObjectImport *request)> &activate);

// The surface channel of an object-file channel ID ("COLR" is "BaseColor"),
// and back; null and 0 for channels the surfaces do not keep.
const char *SurfaceChannelName(LWID id);
LWID SurfaceChannelId(const std::string &channel);

// Parses big-endian surface sub-chunks into channels and texture layers.
void ApplySurfaceChunks(Surface &surface, const uint8_t *chunk, std::size_t size);

// Frees every mesh info still allocated (live or leaked); svc_objects.cpp.
void FreeMeshInfos(Host::Impl &impl);

// fopen of a path named the Windows way: on POSIX backslashes open as '/'
// (the second byte of a Shift-JIS character stays).
std::FILE *OpenHostFile(const std::string &path, const char *mode);

// Length of a path's folder, up to and including its last '/' or '\\'; a
// Shift-JIS second byte is no separator (the host's texts are Shift-JIS).
std::size_t FolderLength(const std::string &path);
// The path after its folder.
std::string FileNameOf(const std::string &path);

}  // namespace hostsim

#endif
