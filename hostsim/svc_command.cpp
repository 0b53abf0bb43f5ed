// The command record handed to CommandSequence servers.
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

std::string TextOf(const DyValString &s) {
    if (!s.buf) return std::string();
    // A buffer length bounds the text; without one it is NUL-ended.
    if (s.bufLen <= 0) return std::string(s.buf);
    const void *end = std::memchr(s.buf, 0, static_cast<std::size_t>(s.bufLen));
    const char *stop = end ? static_cast<const char *>(end) : s.buf + s.bufLen;
    return std::string(s.buf, static_cast<std::size_t>(stop - s.buf));
}

LWCommandCode Lookup(void *data, const char *name) {
    auto *impl = static_cast<Host::Impl *>(data);
    if (!impl || !name) return 0;
    const auto &table = impl->commandTable;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].first == name) return static_cast<LWCommandCode>(i + 1);
    return 0;
}

int Execute(void *data, LWCommandCode code, int argc, const DynaValue *argv, EltOpSelect select,
            DynaValue *result) {
    auto *impl = static_cast<Host::Impl *>(data);
    if (!impl) return CSERR_OPFAILURE;
    Host::CommandRecord record;
    record.select = select;
    // The host writes the command's result into the holder: there must be one.
    if (!result) impl->violations.push_back("execute called without a result holder");
    if (select & OPSEL_MODIFY)
        impl->violations.push_back("execute called with OPSEL_MODIFY");
    // A command changes the mesh under the open edit: the host refuses it.
    if (impl->openEdits > 0) {
        impl->violations.push_back("execute called while a mesh edit is open");
        record.result = CSERR_OPFAILURE;
        impl->commands.push_back(std::move(record));
        return CSERR_OPFAILURE;
    }
    if (argc < 0 || (argc > 0 && !argv)) {
        record.result = CSERR_ARGCOUNT;
        impl->commands.push_back(std::move(record));
        return CSERR_ARGCOUNT;
    }
    for (int i = 0; i < argc; ++i) {
        DynaValue v = argv[i];
        std::string text;
        if (v.type == DY_STRING) {
            text = TextOf(v.str);
            v.str.buf = nullptr;  // the module's buffer is not ours to keep
        }
        record.args.push_back(v);
        record.strings.push_back(std::move(text));
    }
    const auto &table = impl->commandTable;
    if (code < 1 || code > static_cast<LWCommandCode>(table.size())) {
        record.result = CSERR_OPFAILURE;
        impl->commands.push_back(std::move(record));
        return CSERR_OPFAILURE;
    }
    record.name = table[static_cast<std::size_t>(code - 1)].first;
    LogCall(*impl, "command.execute", [&] { return record.name; });
    // Recorded before running so that commands the handler runs come after.
    std::size_t at = impl->commands.size();
    impl->commands.push_back(record);
    int rc = table[static_cast<std::size_t>(code - 1)].second(*impl, argc, argv);
    impl->commands[at].result = rc;
    if (result) result->type = DY_NULL;
    return rc;
}

MeshEditOp *EditBegin(int pointBuf, int polyBuf, EltOpSelect select) {
    Host::Impl *impl = CurrentHost();
    return impl ? BeginEdit(*impl, pointBuf, polyBuf, select) : nullptr;
}

}  // namespace

LWModCommand MakeModCommand(Host::Impl &impl) {
    LWModCommand cmd{};
    cmd.data = &impl;
    cmd.argument = "";
    cmd.lookup = HOST_ENTRY(Lookup);
    cmd.execute = HOST_ENTRY(Execute);
    cmd.editBegin = HOST_ENTRY(EditBegin);
    CompleteTable(cmd, impl.Major());
    return cmd;
}

void Host::FailEditBegin(int nth) { impl_->failEditBegin = nth; }
void Host::FailPanelCreate(int nth) { impl_->failPanelCreate = nth; }

}  // namespace hostsim
