// "Info Messages 2": message boxes are recorded instead of shown.
#include "hostsim/impl.h"

namespace hostsim {

namespace {

// Common path of the three entries below: appends to the current host's list in call order. With
// no current host the message is dropped silently.
void Record(MessageKind kind, const char *text, const char *second) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return;
    Message message;
    message.kind = kind;
    // A null text is recorded as empty and can't be told apart later.
    message.text = text ? text : "";
    // For the second text the difference is kept: null gives false, "" gives true.
    message.hasSecond = second != nullptr;
    if (second) message.second = second;
    impl->messages.push_back(std::move(message));
}

void Info(const char *text, const char *second) { Record(MessageKind::Info, text, second); }
void Error(const char *text, const char *second) { Record(MessageKind::Error, text, second); }
void Warning(const char *text, const char *second) { Record(MessageKind::Warning, text, second); }

// The questions are traps: the module asks none.
const LWMessageFuncs g_answered = [] {
    // Zeroed first, so a member not set below is still null when InstallTable receives the table.
    LWMessageFuncs f{};
    f.info = HOST_ENTRY(Info);
    f.error = HOST_ENTRY(Error);
    f.warning = HOST_ENTRY(Warning);
    return f;
}();
// Writable, unlike g_answered, and static, so its address stays valid between installs.
LWMessageFuncs g_messages;

}  // namespace

void InstallMessageService(Host::Impl &impl) {
    InstallTable(impl, LWMESSAGEFUNCS_GLOBAL, g_answered, g_messages);
}

}  // namespace hostsim
