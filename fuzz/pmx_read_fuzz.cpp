// The PMX reader on any bytes: bounded, every refusal a known reason naming
// its section, the file reader agreeing with the memory reader, and every
// model it accepts written back to the very bytes it came from, then read
// again to the same model.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pmx/pmx_file.h"

namespace {

// The leading space belongs to each suffix: a reason is some text followed by one of these.
const char *const kSections[] = {
    " in the header",           " in the model info",     " in the vertex section",
    " in the face section",     " in the texture section", " in the material section",
    " in the bone section",     " in the morph section",   " in the display frame section",
    " in the rigid body section", " in the joint section", " in the soft body section",
};

bool EndsInSection(const std::string &reason) {
    for (const char *s : kSections) {
        const std::size_t n = std::strlen(s);
        // Strictly longer, so a reason that is only the suffix does not pass, and the subtraction
        // cannot wrap. " in the header" has 14 characters: a reason of 14 fails here, one of 20 is
        // compared from offset 6.
        if (reason.size() > n && reason.compare(reason.size() - n, n, s) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pmx::Model model;
    std::string reason;
    const pmx::ReadStatus status = pmx::ReadPmx(data, size, &model, &reason);

    pmx::Model fromFile;
    std::string fileReason;
    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmx");
    const pmx::ReadStatus fileStatus = pmx::ReadPmxFile(path.c_str(), &fromFile, &fileReason);
    // Both the status and the exact text must agree, so the switch below needs to judge only the
    // memory reader's result.
    if (fileStatus != status || fileReason != reason)
        fuzzsupport::Fail("memory: %d \"%s\", file: %d \"%s\"", static_cast<int>(status), reason.c_str(),
                          static_cast<int>(fileStatus), fileReason.c_str());

    switch (status) {
        case pmx::ReadStatus::kNotPmx:
            // The one refusal that names no section; its text is matched whole.
            if (reason != "not a PMX file") fuzzsupport::Fail("not PMX: \"%s\"", reason.c_str());
            return 0;
        case pmx::ReadStatus::kMalformed:
            if (!EndsInSection(reason)) fuzzsupport::Fail("refused without a section: \"%s\"", reason.c_str());
            // Vertices and bones stand for the whole model here; the other record lists are not
            // looked at.
            if (!model.vertices.empty() || !model.bones.empty()) fuzzsupport::Fail("a refused model kept records");
            return 0;
        case pmx::ReadStatus::kOk: break;
        default: fuzzsupport::Fail("read status %d: \"%s\"", static_cast<int>(status), reason.c_str());
    }
    if (!reason.empty()) fuzzsupport::Fail("read whole, reason \"%s\"", reason.c_str());

    std::vector<uint8_t> written;
    if (pmx::WritePmx(model, &written, &reason) != pmx::WriteStatus::kOk)
        fuzzsupport::Fail("a model read whole cannot be written: %s", reason.c_str());
    // The sizes are compared first, so memcmp runs only when both buffers hold size bytes.
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) {
        // Stops at the first differing byte or at the end of the shorter buffer: if 100 bytes were
        // written for 120 read and all 100 match, the reported position is 100.
        std::size_t at = 0;
        while (at < size && at < written.size() && written[at] == data[at]) ++at;
        fuzzsupport::Fail("written back as %zu bytes, not the %zu read; first difference at %zu", written.size(),
                          size, at);
    }
    // The second model is not compared field by field: it is written out again, and equal bytes
    // count as an equal model. A field the writer does not store would go unnoticed.
    pmx::Model again;
    if (pmx::ReadPmx(written.data(), written.size(), &again, &reason) != pmx::ReadStatus::kOk)
        fuzzsupport::Fail("the written model does not read: %s", reason.c_str());
    std::vector<uint8_t> twice;
    if (pmx::WritePmx(again, &twice, &reason) != pmx::WriteStatus::kOk || twice != written)
        fuzzsupport::Fail("read again, the model writes other bytes");
    return 0;
}
