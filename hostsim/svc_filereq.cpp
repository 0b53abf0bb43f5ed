// "File Request 2" and "File Request": the user's choice comes from the
// script (no answer queued is a cancel); every request is recorded.
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

// Copies text into a buffer of size bytes, cut to fit, always NUL-ended.
void Put(char *buffer, int size, const std::string &text) {
    // With no room for even the NUL nothing is written, which also keeps size - 1 below from going
    // negative.
    if (!buffer || size <= 0) return;
    // A size of 8 and a text of 12 characters copy 7 and put the NUL at index 7.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// A text the module handed in, read no further than its buffer.
std::string Get(const char *buffer, int size) {
    if (!buffer || size <= 0) return std::string();
    // The count stops at size, so a buffer filled to its end without a NUL is not overrun.
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(size) && buffer[n]) ++n;
    return std::string(buffer, n);
}

// The default value stands for a cancel: ok is false and the three texts are empty.
struct Choice {
    bool ok = false;
    std::string fullName, path, baseName;
};

// Takes one answer off the front of the queue for each request. Both services draw on the same
// queue, so the script's order is the order of calls, and a scripted refusal is used up like a
// choice.
Choice NextAnswer(Host::Impl &impl) {
    Choice choice;
    if (impl.requesterAnswers.empty()) return choice;
    RequesterAnswer answer = impl.requesterAnswers.front();
    impl.requesterAnswers.pop_front();
    if (!answer.ok) return choice;
    choice.ok = true;
    choice.fullName = answer.fullName;
    const std::size_t folder = FolderLength(answer.fullName);
    if (folder == 0) {
        choice.baseName = answer.fullName;
    } else {
        // With a folder length of 5, "/tmp/a.lwo" gives path "/tmp" and base name "a.lwo". A
        // length of 1 keeps its single character, since dropping it would leave the root looking
        // like no folder.
        choice.path = answer.fullName.substr(0, folder == 1 ? 1 : folder - 1);
        choice.baseName = answer.fullName.substr(folder);
    }
    return choice;
}

int Activate(int, LWFileReqLocal *request) {
    Host::Impl *impl = CurrentHost();
    if (!impl || !request) return AFUNC_BADLOCAL;
    RequesterRecord record;
    record.service = LWFILEACTIVATEFUNC_GLOBAL;
    record.reqType = request->reqType;
    record.title = request->title ? request->title : "";
    record.fileType = request->fileType ? request->fileType : "";
    // The starting texts must be taken before the answer is written, because path and baseName are
    // overwritten in place.
    record.startPath = Get(request->path, request->bufLen);
    record.startBaseName = Get(request->baseName, request->bufLen);
    record.bufLen = request->bufLen;
    Choice choice = NextAnswer(*impl);
    request->result = choice.ok ? 1 : 0;
    // A cancel leaves the module's three buffers as they were.
    if (choice.ok) {
        Put(request->fullName, request->bufLen, choice.fullName);
        Put(request->path, request->bufLen, choice.path);
        Put(request->baseName, request->bufLen, choice.baseName);
    }
    record.result = request->result;
    impl->requesters.push_back(record);
    return AFUNC_OK;
}

int Simple(const char *title, char *name, char *path, char *fullName, int bufLen) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return 0;
    RequesterRecord record;
    record.service = LWFILEREQFUNC_GLOBAL;
    record.reqType = FREQ_LOAD;
    record.title = title ? title : "";
    record.startPath = Get(path, bufLen);
    record.startBaseName = Get(name, bufLen);
    record.bufLen = bufLen;
    // From here the flow is that of Activate, with the outcome returned instead of stored in a
    // request.
    Choice choice = NextAnswer(*impl);
    if (choice.ok) {
        Put(fullName, bufLen, choice.fullName);
        Put(path, bufLen, choice.path);
        Put(name, bufLen, choice.baseName);
    }
    record.result = choice.ok ? 1 : 0;
    impl->requesters.push_back(record);
    return record.result;
}

}  // namespace

void InstallFileRequestServices(Host::Impl &impl) {
    // The host's signatures, checked.
    LWFileActivateFunc *activate = HOST_ENTRY(Activate);
    LWFileReqFunc *simple = HOST_ENTRY(Simple);
    impl.services[LWFILEACTIVATEFUNC_GLOBAL] = reinterpret_cast<void *>(activate);
    impl.services[LWFILEREQFUNC_GLOBAL] = reinterpret_cast<void *>(simple);
}

}  // namespace hostsim
