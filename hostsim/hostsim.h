// The simulated Modeler: loads the module file as the host does, offers every
// host service the module asks for, holds the scene, answers the user's side
// from a script and checks the host contract after every activation.
#ifndef HOSTSIM_HOSTSIM_H
#define HOSTSIM_HOSTSIM_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/lwhost.h"
#include "hostsim/scene.h"

namespace hostsim {

enum class MessageKind { Info, Error, Warning };

struct Message {
    MessageKind kind;
    std::string text;
    bool hasSecond = false;
    std::string second;
};

// A value the script puts into a control, or the host read back from one.
struct ControlValue {
    enum Kind { None, Int, Float, Text } kind = None;
    int i = 0;
    double f = 0;
    std::string s;
    static ControlValue OfInt(int v) { ControlValue c; c.kind = Int; c.i = v; return c; }
    static ControlValue OfFloat(double v) { ControlValue c; c.kind = Float; c.f = v; return c; }
    static ControlValue OfText(const std::string &v) { ControlValue c; c.kind = Text; c.s = v; return c; }
};

// The user's answer to the next panel: control values by label (applied
// before the panel's keys), keys pressed (the host's codes: ASCII for
// alphanumerics, LWDK_* for the others; Enter and Escape close the panel
// unless it asked for every key), then OK or Cancel.
struct PanelAnswer {
    bool ok = true;
    std::map<std::string, ControlValue> values;
    std::vector<int> keys;
};

// The user's answer to the next file requester.
struct RequesterAnswer {
    bool ok = true;
    std::string fullName;  // path and file name chosen
};

// What a panel looked like, for tests and the workbench.
struct ControlRecord {
    std::string type;      // "PopupControl", "NumInfoControl", ...
    std::string label;
    LWType descType = LWT_NULL;
    int width = 0, height = 0;
    std::vector<std::string> items;  // choice items or text lines
    int vertical = 0;
    int x = 0, y = 0;
    bool xSet = false, ySet = false;
    ControlValue value;
    DrMode drawState = DR_RENDER;
    void *userData = nullptr;
    bool userDataSet = false;  // CTL_USERDATA was set (even to null)
    LWCtlEventHook event = nullptr;
    bool activated = false;  // CTL_ACTIVATE was set
};

struct PanelRecord {
    std::string title;
    std::vector<ControlRecord> controls;
    int x = 0, y = 0, w = 0, h = 0;
    bool xSet = false, ySet = false;
    int openFlags = 0;
    bool opened = false;
    bool closedByKey = false;  // close() was called from a key callback
    std::vector<int> keyResults;  // what the key hook returned, key by key
    bool closed = false;       // close() was called at all
    // Answers the user could not give: unknown label, ghosted or read-only
    // control, a choice outside the control's items.
    std::vector<std::string> ignoredAnswers;
    bool destroyed = false;
    int result = 0;
};

struct RequesterRecord {
    std::string service;  // "File Request 2" or "File Request"
    int reqType = 0;
    std::string title;
    std::string fileType;
    std::string startPath;      // directory handed in
    std::string startBaseName;  // name handed in
    int bufLen = 0;
    int result = 0;
};

struct ServerInfo {
    std::string className;
    std::string name;
    bool hasTags = false;
    std::vector<std::pair<std::string, uint32_t>> tags;
};

// One version offered to a server and its answer.
struct VersionOffer {
    std::string server;
    int version = 0;
    int answer = 0;
};

struct ImportOutcome {
    int activation = 0;  // the activation's return value
    int result = 0;      // the request's result code
    std::string failure; // failure text, read within the buffer's room
    bool doneCalled = false;
};

class Host {
public:
    Host();
    ~Host();  // unloads the module (shutdown) and ends the session
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // Module file: dlopen / LoadLibrary, "_mod_descrip", sync word, version and
    // machine checked, startup called once. False with a reason on failure.
    bool LoadModule(const std::string &path, std::string *error);
    void UnloadModule();
    bool ModuleLoaded() const;
    // Back to an empty session with the module still loaded: objects, images,
    // records, queued answers and scripted failures go; services, versions and
    // the module's own state stay. For drivers that run many sessions.
    void ClearSession();
    const ModuleDescriptor *Descriptor() const;
    std::vector<ServerInfo> Servers() const;

    // Activates a server by class and name with the four arguments; -1 when
    // there is no such server. The host's versions of the class are offered
    // newest first, the next one after each AFUNC_BADVERSION (the answer to
    // the last is returned). The contract is checked afterwards.
    int Activate(const std::string &className, const std::string &name, void *local);
    // The versions of a class the host offers, newest first. By default a
    // newer host's: ObjectLoader 5, 4, 3 and CommandSequence 4, 3, of which
    // only 3 has the records this host hands out.
    void OfferVersions(const std::string &className, std::vector<int> newestFirst);
    // Every version offered in this session, with the server's answer.
    const std::vector<VersionOffer> &VersionOffers() const;
    // Runs a CommandSequence server with the host's command record.
    int RunCommand(const std::string &name);
    // Offers a file to the ObjectLoader servers as Modeler does; a successful
    // import (done with result 0) becomes the current object, named after the
    // file, with its lowest layer in the foreground.
    // The loader's failure buffer holds failureRoom bytes (0: none at all).
    static constexpr int kDefaultFailureRoom = 256;
    ImportOutcome ImportObject(const std::string &filename, int failureRoom = kDefaultFailureRoom);

    // Services.
    static GlobalFunc *Global();  // the function handed to activations
    // The service goes under every name it has (as if the host had none).
    void RemoveService(const std::string &name);
    void RestoreService(const std::string &name);
    // Only this one name goes unanswered, as in a host that knows the
    // service under its other names only.
    void RemoveServiceName(const std::string &name);
    // Every name the module asked GlobalFunc for, in order.
    const std::vector<std::string> &AskedServices() const;
    void ClearAskedServices();
    // Vertex-map values asked for through mesh infos (pntVGet, pntVIDGet),
    // for measuring what an activation costs the host.
    uint64_t VertexMapQuestions() const;
    // Failures inside host operations (out of memory) answered with a
    // failure value instead of reaching the module.
    uint64_t BoundaryFailures() const;
    void SetSystemId(uint32_t value);
    void SetProductInfo(uint32_t value);
    // Product Info with the given major version and build (bits 20-23, 4-15).
    void SetHostVersion(int major, int build);
    int MajorVersion() const;
    void SetImagesDirectory(const std::string &dir);
    void SetDesktopSize(int width, int height);  // what the module's panels centre on
    // The edit selection and count modes the module asked for, for tests.
    std::vector<int> &EditSelections();
    // The n-th editBegin / panel create from now fails (returns null); 0: none.
    void FailEditBegin(int nth);
    void FailPanelCreate(int nth);

    Scene &scene();
    const Scene &scene() const;

    // User interface.
    const std::vector<Message> &Messages() const;
    void ClearMessages();
    void QueuePanelAnswer(const PanelAnswer &answer);
    void QueueRequesterAnswer(const RequesterAnswer &answer);
    // Answers queued that no panel or requester has taken yet.
    std::size_t PendingPanelAnswers() const;
    std::size_t PendingRequesterAnswers() const;
    // Drops the answers no panel or requester has taken.
    void ClearQueuedAnswers();
    const std::vector<PanelRecord> &Panels() const;
    const std::vector<RequesterRecord> &Requesters() const;
    // Modeler commands the module ran, with their arguments.
    struct CommandRecord {
        std::string name;
        std::vector<DynaValue> args;
        std::vector<std::string> strings;  // DY_STRING arguments copied
        int select = 0;
        int result = 0;
    };
    const std::vector<CommandRecord> &Commands() const;
    // Images the module asked the host to load that it could not, with why
    // (the host knows, as Modeler does: it tried).
    struct ImageLoadFailure {
        std::string path;
        std::string reason;
    };
    const std::vector<ImageLoadFailure> &ImageLoadFailures() const;

    // The order of the module's calls into the host, for tests that pin it:
    // the import request's calls ("import.layer", "import.polygon", ...),
    // mesh edits ("edit.begin", "edit.polTag", "edit.done", ...) with the
    // scans and queries that differ by host generation ("edit.polyScan",
    // "edit.fastPolyScan" with its selected-only flag, "edit.polyType",
    // "mesh.pntBaseNormal", ...), commands ("command.execute"), mesh infos,
    // panels and image loads. Kept only
    // while switched on: an export asks the host millions of questions.
    struct Call {
        std::string what;
        std::string detail;
    };
    void KeepCallLog(bool on);
    const std::vector<Call> &CallLog() const;
    void ClearCallLog();

    // Contract breaches seen after activations (open edits, mesh infos or
    // panels not destroyed, ...); empty when the module kept it.
    const std::vector<std::string> &ContractViolations() const;
    void ClearContractViolations();

    struct Impl;
    Impl &impl();

private:
    std::unique_ptr<Impl> impl_;
};

// The module file next to the running executable.
std::string DefaultModulePath();

}  // namespace hostsim

#endif
