// The simulated Modeler's session: services by name, activations and the
// host contract checked after each of them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hostsim/impl.h"
#include "platform/files.h"

namespace hostsim {

namespace {

// Answers the module's requests for services by name, runs its servers through a version
// negotiation and records breaches of the host contract as text in violations. The entry point
// handed to the module carries no host argument, so it finds the session through g_current, which
// the constructor and each activation set and the destructor clears. An activation goes from the
// descriptor's server table through OfferVersionsTo into the module, whose requests come back
// through GlobalEntry, and ends in CheckContract. An object import wraps the same path in a
// session begun before it and finished after it.
Host::Impl *g_current = nullptr;

// The versions whose records this host hands out.
int RecordVersion(const std::string &className) {
    if (className == LWOBJECTIMPORT_CLASS) return LWOBJECTIMPORT_VERSION;
    if (className == LWMODCOMMAND_CLASS) return LWMODCOMMAND_VERSION;
    // Zero stands for a class without records here. DefaultVersions then offers just version 0,
    // and taking it is no violation because OfferVersionsTo compares with this same value.
    return 0;
}

// What a newer host offers first: ObjectLoader 4 (2018) and 5 (2023 on),
// CommandSequence 4 (2023 on); then the versions this host has records for.
std::vector<int> DefaultVersions(const std::string &className) {
    // The order matters: offering stops at the first version not refused, so a loader has to
    // answer AFUNC_BADVERSION to 5 and 4 before it is offered the version that has records.
    if (className == LWOBJECTIMPORT_CLASS) return {5, 4, LWOBJECTIMPORT_VERSION};
    if (className == LWMODCOMMAND_CLASS) return {4, LWMODCOMMAND_VERSION};
    return {RecordVersion(className)};
}

// Tells OfferVersionsTo how many bytes to compare after a refusal; 0 switches that comparison off
// for classes without a known record.
std::size_t RecordSize(const std::string &className) {
    if (className == LWOBJECTIMPORT_CLASS) return sizeof(LWObjectImport);
    if (className == LWMODCOMMAND_CLASS) return sizeof(LWModCommand);
    return 0;
}

// The name is logged before the lookup, so AskedServices also lists requests that were answered
// with null. The use mode is ignored: a release is logged and looked up like an acquire.
void *GlobalEntry(const char *serviceName, int) {
    Host::Impl *impl = g_current;
    if (!impl || !serviceName) return nullptr;
    impl->askedServices.emplace_back(serviceName);
    return impl->Service(serviceName);
}

// The table ends at the first row with a null className, and a row without a name is passed over
// because a std::string must not be compared with a null pointer. The first match wins, and the
// result points into the module's own table, so it must not be kept past unloading.
const ServerRecord *FindServer(const Host::Impl &impl, const std::string &className,
                               const std::string &name) {
    if (!impl.descriptor) return nullptr;
    for (const ServerRecord *row = impl.descriptor->serverDefs; row && row->className; ++row) {
        if (className == row->className && row->name && name == row->name) return row;
    }
    return nullptr;
}

}  // namespace

Host::Impl *CurrentHost() { return g_current; }

// Only counts and allocates nothing, so it can be called from a catch block after an allocation
// has failed.
void NoteBoundaryFailure() {
    if (g_current) ++g_current->boundaryFailures;
}

void ReportMisalignedBuffer(const char *operation) {
    if (Host::Impl *impl = CurrentHost())
        impl->violations.push_back(std::string(operation) + ": buffer at a misaligned address");
}

std::FILE *OpenHostFile(const std::string &path, const char *mode) {
    return platform::OpenFile(path.c_str(), mode);
}

// Steps by whole Shift-JIS characters, because the second byte of one can equal the backslash and
// a bytewise scan would cut the path inside a character. The length includes the last separator:
// "a/b.lwo" gives 2, and a path without a separator gives 0.
std::size_t FolderLength(const std::string &path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); i += platform::ShiftJisCharLength(path.c_str() + i))
        if (path[i] == '/' || path[i] == '\\') end = i + 1;
    return end;
}

// A path that ends in a separator gives an empty name.
std::string FileNameOf(const std::string &path) { return path.substr(FolderLength(path)); }

namespace {

// The 9.6 names of tables the host also answers under their older names
// (same table, same members where the module looks): not known to a host 8.
struct NewerName {
    const char *name;
    const char *older;
};
constexpr NewerName kNewerNames[] = {
    {LWOBJECTFUNCS_GLOBAL_9_6, LWOBJECTFUNCS_GLOBAL},
    {LWSURFACEFUNCS_GLOBAL_9_6, LWSURFACEFUNCS_GLOBAL},
    {LWIMAGELIST_GLOBAL_9_6, LWIMAGELIST_GLOBAL},
};

}  // namespace

// Two sets can refuse a request: removedNames is matched against the name as asked, removed
// against the service after a newer name has been turned into its older one. So one spelling can
// vanish while the other still works, or the service can vanish under both.
void *Host::Impl::Service(const std::string &asked) {
    if (removedNames.count(asked)) return nullptr;
    std::string name = asked;
    for (const NewerName &newer : kNewerNames) {
        if (asked != newer.name) continue;
        if (Major() < 9) return nullptr;
        name = newer.older;
    }
    if (removed.count(name)) return nullptr;
    // The number itself travels in the pointer and is not an address to read from. A value of 0
    // therefore looks to the caller like a missing service.
    if (name == LWSYSTEMID_GLOBAL) return reinterpret_cast<void *>(static_cast<uintptr_t>(systemId));
    if (name == LWPRODUCTINFO_GLOBAL)
        return reinterpret_cast<void *>(static_cast<uintptr_t>(productInfo));
    auto it = services.find(name);
    if (it == services.end()) return nullptr;
    auto completer = tableCompleters.find(name);
    // Runs at each lookup and not once at installation, so a SetHostVersion made in between
    // reaches the completer before the table is handed out again.
    if (completer != tableCompleters.end()) completer->second(Major());
    return it->second;
}

void ReportTrap(const char *member) {
    // Called from inside the module's call: nothing may be thrown back.
    try {
        if (Host::Impl *impl = CurrentHost())
            impl->violations.push_back(std::string(member) +
                                       ": called, but the module has no business calling it");
    } catch (...) {
        NoteBoundaryFailure();
    }
}

// Each kind of leftover is reported, then treated differently: open edits are discarded and mesh
// infos set aside, but panels stay in livePanels and are reported again after later activations
// for as long as they remain there.
void Host::Impl::CheckContract(const std::string &serverName) {
    if (openEdits > 0) {
        violations.push_back(serverName + ": returned with " + std::to_string(openEdits) +
                             " mesh edit(s) still open");
        DiscardOpenEdits(*this);  // so the next activation starts clean
    }
    if (!liveMeshInfos.empty()) {
        violations.push_back(serverName + ": returned with " +
                             std::to_string(liveMeshInfos.size()) +
                             " mesh info(s) not destroyed");
        // Moved to the leaked set instead of being forgotten, so the infos stay on record while
        // the next server is not blamed for them.
        leakedMeshInfos.insert(liveMeshInfos.begin(), liveMeshInfos.end());
        liveMeshInfos.clear();
    }
    if (!livePanels.empty())
        violations.push_back(serverName + ": returned with " + std::to_string(livePanels.size()) +
                             " panel(s) not destroyed");
}

// The newest Host becomes the current one; an older Host takes over again with its next activation
// or import.
Host::Host() : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    g_current = impl_.get();
    InstallMessageService(*impl_);
    InstallStateQueryService(*impl_);
    InstallObjectService(*impl_);
    InstallFileRequestServices(*impl_);
    InstallPanelService(*impl_);
    InstallSurfaceService(*impl_);
    InstallTextureService(*impl_);
    InstallImageServices(*impl_);
    InstallModelerCommands(*impl_);
}

Host::~Host() {
    g_current = impl_.get();  // shutdown may still ask for services
    // The module goes first, while the services, edits and mesh infos its shutdown might use still
    // exist; g_current is cleared last, before impl_ is destroyed.
    UnloadModule();
    ReleaseEdits(*impl_);
    FreeMeshInfos(*impl_);
    g_current = nullptr;
}

Host::Impl &Host::impl() { return *impl_; }

// Resets the scene, the queued answers and the logs, but keeps the loaded module, the system ID,
// the product info, the removed services and the lists set by OfferVersions. Edits and mesh infos
// are released before the scene is replaced.
void Host::ClearSession() {
    ReleaseEdits(*impl_);
    FreeMeshInfos(*impl_);
    Impl &i = *impl_;
    i.scene = Scene();
    i.askedServices.clear();
    i.versionOffers.clear();
    i.messages.clear();
    i.panelAnswers.clear();
    i.requesterAnswers.clear();
    i.panels.clear();
    i.requesters.clear();
    i.commands.clear();
    i.editSelections.clear();
    i.violations.clear();
    i.callLog.clear();
    i.layerListText.clear();
    i.surfaceList.clear();
    i.failEditBegin = 0;
    i.failPanelCreate = 0;
    i.currentSurface = nullptr;
    i.discardedVMaps.clear();
}

// Offers the versions in list order and returns the last answer. If all are refused, or the list
// is empty and activate is not called at all, that is AFUNC_BADVERSION. A list set for the class
// replaces the defaults entirely.
int OfferVersionsTo(Host::Impl &impl, const std::string &className, const std::string &serverName,
                    const void *local, std::size_t localSize,
                    const std::function<int(int version)> &activate) {
    auto offered = impl.offeredVersions.find(className);
    const std::vector<int> versions =
        offered != impl.offeredVersions.end() ? offered->second : DefaultVersions(className);
    const auto *bytes = static_cast<const unsigned char *>(local);
    // Taken once, before the first offer. A null record gives an empty copy, which skips the
    // comparison below.
    const std::vector<unsigned char> before(bytes, bytes + (local ? localSize : 0));
    int answer = AFUNC_BADVERSION;
    for (const int version : versions) {
        answer = activate(version);
        impl.versionOffers.push_back({serverName, version, answer});
        // Errors such as AFUNC_BADGLOBAL also end the offering: the server accepted the version
        // and failed for another reason.
        if (answer != AFUNC_BADVERSION) {
            if (version != RecordVersion(className))
                impl.violations.push_back(serverName + ": took version " + std::to_string(version) +
                                          ", whose records this host does not hand out");
            break;
        }
        // Compares with the state before the first offer, so a change made while refusing 5 is
        // reported again when 4 is refused too, unless it was undone.
        if (!before.empty() && std::memcmp(before.data(), local, before.size()) != 0)
            impl.violations.push_back(serverName + ": changed its record while refusing version " +
                                      std::to_string(version));
    }
    return answer;
}

int Host::Activate(const std::string &className, const std::string &name, void *local) {
    const ServerRecord *row = FindServer(*impl_, className, name);
    // No AFUNC code is negative, so -1 tells the caller that no server ran; the contract is not
    // checked then.
    if (!row || !row->activate) return -1;
    g_current = impl_.get();
    const int result = OfferVersionsTo(*impl_, className, name, local, RecordSize(className),
                                       [&](int version) {
                                           return row->activate(version, Global(), local,
                                                                impl_->serverData);
                                       });
    impl_->CheckContract(name);
    return result;
}

void Host::OfferVersions(const std::string &className, std::vector<int> newestFirst) {
    impl_->offeredVersions[className] = std::move(newestFirst);
}

const std::vector<VersionOffer> &Host::VersionOffers() const { return impl_->versionOffers; }

int Host::RunCommand(const std::string &name) {
    impl_->modCommand = MakeModCommand(*impl_);
    return Activate(LWMODCOMMAND_CLASS, name, &impl_->modCommand);
}

// The activation comes in as a function, so the caller decides how the loader is reached. The
// result starts as LWOBJIM_NOREC, so a loader that leaves it alone counts as not having recognised
// the file.
ImportOutcome OfferToLoader(Host::Impl &impl, const std::string &filename, int failureRoom,
                            const std::string &serverName,
                            const std::function<int(int version, LWObjectImport *request)> &activate) {
    ImportOutcome outcome;
    const std::size_t room = failureRoom > 0 ? static_cast<std::size_t>(failureRoom) : 0;
    // Zero-filled, so an untouched buffer reads as empty text. With no room, new still returns a
    // non-null pointer, but nothing may be written through it.
    std::unique_ptr<char[]> failed(new char[room]());
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;
    request.filename = filename.c_str();
    request.failedBuf = failed.get();
    request.failedLen = static_cast<int>(room);
    // Has to come before OfferVersionsTo takes its copy of the request; whatever BeginImport fills
    // in later would count as a change made by the server.
    std::unique_ptr<ImportSession> session = BeginImport(impl, filename, &request);
    g_current = &impl;
    outcome.activation = OfferVersionsTo(impl, LWOBJECTIMPORT_CLASS, serverName, &request,
                                         sizeof request,
                                         [&](int version) { return activate(version, &request); });
    // The length is the room the host offers; the loader reads it and writes
    // only the text.
    if (request.failedLen != static_cast<int>(room))
        impl.violations.push_back(serverName + ": wrote the failure length (" +
                                  std::to_string(request.failedLen) + ", the room is " +
                                  std::to_string(room) + ")");
    impl.CheckContract(serverName);
    outcome.doneCalled = FinishImport(impl, *session);
    outcome.result = request.result;
    // A failed load may leave one line of text, read within the room only.
    if (request.result == LWOBJIM_FAILED && room > 0) {
        // Text that fills the room without a terminator is taken whole: with a room of 4, "fail"
        // gives length 4, while "no" followed by a zero gives 2.
        const void *nul = std::memchr(failed.get(), 0, room);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - failed.get()) : room;
        outcome.failure.assign(failed.get(), length);
    }
    return outcome;
}

// Tries the loaders in table order until one reports something other than LWOBJIM_NOREC. Without a
// module or a loader the outcome stays LWOBJIM_NOREC.
ImportOutcome Host::ImportObject(const std::string &filename, int failureRoom) {
    ImportOutcome outcome;
    outcome.result = LWOBJIM_NOREC;
    if (!impl_->descriptor) return outcome;
    std::vector<const ServerRecord *> loaders;
    for (const ServerRecord *row = impl_->descriptor->serverDefs; row && row->className; ++row)
        if (std::strcmp(row->className, LWOBJECTIMPORT_CLASS) == 0 && row->name && row->activate)
            loaders.push_back(row);
    // When no loader takes the file, the first one that failed to run (a
    // missing service) is what the caller hears of.
    ImportOutcome failedRun;
    bool runFailed = false;
    for (const ServerRecord *loader : loaders) {
        outcome = OfferToLoader(*impl_, filename, failureRoom, loader->name,
                                [&](int version, LWObjectImport *request) {
                                    return loader->activate(version, Global(), request,
                                                            impl_->serverData);
                                });
        // Modeler tries the next loader only when this one did not recognise the file.
        if (outcome.result != LWOBJIM_NOREC) return outcome;
        // Only the first failure is kept. If loader one answers AFUNC_BADGLOBAL and loader two
        // runs but does not recognise the file, the caller gets the outcome of loader one.
        if (outcome.activation != AFUNC_OK && !runFailed) {
            failedRun = outcome;
            runFailed = true;
        }
    }
    return runFailed ? failedRun : outcome;
}

GlobalFunc *Host::Global() { return HOST_ENTRY(GlobalEntry); }

// A newer name stands for its service.
void Host::RemoveService(const std::string &name) {
    std::string service = name;
    for (const NewerName &newer : kNewerNames)
        if (name == newer.name) service = newer.older;
    impl_->removed.insert(service);
}
// Undoes both RemoveService and RemoveServiceName. The service returns under either of its names,
// but a ban on a single spelling is lifted only for the name given here.
void Host::RestoreService(const std::string &name) {
    impl_->removedNames.erase(name);
    for (const NewerName &newer : kNewerNames)
        if (name == newer.name) impl_->removed.erase(newer.older);
    impl_->removed.erase(name);
}
// Refuses just this spelling; the same table stays available under its other name.
void Host::RemoveServiceName(const std::string &name) { impl_->removedNames.insert(name); }
const std::vector<std::string> &Host::AskedServices() const { return impl_->askedServices; }
void Host::ClearAskedServices() { impl_->askedServices.clear(); }
uint64_t Host::VertexMapQuestions() const { return impl_->vertexMapQuestions; }
uint64_t Host::BoundaryFailures() const { return impl_->boundaryFailures; }
void Host::SetSystemId(uint32_t value) { impl_->systemId = value; }
void Host::SetProductInfo(uint32_t value) { impl_->productInfo = value; }

// Replaces the major and build fields and keeps product and minor revision. Major 9 with build
// 1539 (0x603) gives 0x00906030 in those fields. The masks cut off what does not fit, so major
// must be within 0 to 15 and build within 0 to 4095.
void Host::SetHostVersion(int major, int build) {
    impl_->productInfo = (impl_->productInfo & ~static_cast<uint32_t>(LWINF_MAJORREV | LWINF_BUILD)) |
                         ((static_cast<uint32_t>(major) << 20) & LWINF_MAJORREV) |
                         ((static_cast<uint32_t>(build) << 4) & LWINF_BUILD);
}

int Host::MajorVersion() const { return impl_->Major(); }
void Host::SetImagesDirectory(const std::string &dir) { impl_->imagesDirectory = dir; }

void Host::SetDesktopSize(int width, int height) {
#if defined(_WIN32)
    // The real desktop answers on Windows.
    (void)width;
    (void)height;
#else
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The size, such as "800x600", goes into the process environment, so it applies to every Host
    // in the process and outlives this one.
    setenv("HOSTSIM_DESKTOP", size.c_str(), 1);
#endif
}

std::vector<int> &Host::EditSelections() { return impl_->editSelections; }
Scene &Host::scene() { return impl_->scene; }
const Scene &Host::scene() const { return impl_->scene; }

const std::vector<Message> &Host::Messages() const { return impl_->messages; }
void Host::ClearMessages() { impl_->messages.clear(); }
void Host::QueuePanelAnswer(const PanelAnswer &answer) { impl_->panelAnswers.push_back(answer); }
void Host::QueueRequesterAnswer(const RequesterAnswer &answer) {
    impl_->requesterAnswers.push_back(answer);
}
std::size_t Host::PendingPanelAnswers() const { return impl_->panelAnswers.size(); }
std::size_t Host::PendingRequesterAnswers() const { return impl_->requesterAnswers.size(); }
void Host::ClearQueuedAnswers() {
    impl_->panelAnswers.clear();
    impl_->requesterAnswers.clear();
}
const std::vector<PanelRecord> &Host::Panels() const { return impl_->panels; }
const std::vector<RequesterRecord> &Host::Requesters() const { return impl_->requesters; }
const std::vector<Host::CommandRecord> &Host::Commands() const { return impl_->commands; }
const std::vector<Host::ImageLoadFailure> &Host::ImageLoadFailures() const { return impl_->imageLoadFailures; }
const std::vector<std::string> &Host::ContractViolations() const { return impl_->violations; }
void Host::KeepCallLog(bool on) { impl_->keepCallLog = on; }
const std::vector<Host::Call> &Host::CallLog() const { return impl_->callLog; }
void Host::ClearCallLog() { impl_->callLog.clear(); }

// Unpacks the highest byte first, the reverse of LWID_: 0x46414345 gives "FACE". The text has four
// characters in every case, so a padding space as in "RGB " is kept.
std::string CodeText(LWID code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}
void Host::ClearContractViolations() { impl_->violations.clear(); }

}  // namespace hostsim
