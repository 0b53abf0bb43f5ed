// "Info Messages 2": message boxes are recorded instead of shown.
#include "hostsim/impl.h"

namespace hostsim {

namespace {

void Record(MessageKind kind, const char *text, const char *second) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return;
    Message message;
    message.kind = kind;
    message.text = text ? text : "";
    message.hasSecond = second != nullptr;
    if (second) message.second = second;
    impl->messages.push_back(std::move(message));
}

void Info(const char *text, const char *second) { Record(MessageKind::Info, text, second); }
void Error(const char *text, const char *second) { Record(MessageKind::Error, text, second); }
void Warning(const char *text, const char *second) { Record(MessageKind::Warning, text, second); }

LWMessageFuncs g_messages = {
    HOST_ENTRY(Info), HOST_ENTRY(Error), HOST_ENTRY(Warning)
};

}  // namespace

void InstallMessageService(Host::Impl &impl) { impl.services[LWMESSAGEFUNCS_GLOBAL] = &g_messages; }

}  // namespace hostsim
