/*
 * Connects the verbs to the PMX reader, writer, checker and differ. Reading goes through
 * ReadPmxOrFail, which turns each read status into a message and ends in Fail, so its callers go
 * on only with a complete model. WritePmxModel reports failure by returning false and leaves the
 * exit to its caller.
 */
#include "tools/pmdlab/pmx_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "pmx/pmx_file.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/pmx_check.h"
#include "tools/pmdlab/pmx_diff.h"

namespace pmdlab {

// Content decides when the file can be opened, so a PMX file named model.pmd still counts as PMX.
// The name is used only otherwise, in any case: A.PMX matches.
bool IsPmxInput(const std::string &path) {
    if (ReadProblem(path).empty()) {
        std::FILE *file = platform::OpenFile(path.c_str(), "rb");
        if (file) {
            unsigned char head[4] = {0};
            const std::size_t got = std::fread(head, 1, sizeof head, file);
            std::fclose(file);
            return pmx::LooksLikePmx(head, got);
        }
    }
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".pmx";
}

void ReadPmxOrFail(const std::string &path, pmx::Model *model) {
    RequireReadable(path);
    std::string reason;
    switch (pmx::ReadPmxFile(path.c_str(), model, &reason)) {
        case pmx::ReadStatus::kOk: return;
        case pmx::ReadStatus::kNotPmx:
            Complain("cannot read " + path + ": not a PMX file (it does not start with \"PMX\")");
            break;
        case pmx::ReadStatus::kCannotOpen:
            Complain("cannot read " + path + ": it cannot be opened or read to its end");
            break;
        case pmx::ReadStatus::kMalformed:
            // A reason that begins with "cut short" lacks a subject, so "the file is" goes in
            // front; other reasons stand as they are.
            Complain("cannot read " + path + ": " +
                     (reason.compare(0, 9, "cut short") == 0 ? "the file is " : "") + reason);
            break;
        case pmx::ReadStatus::kOutOfMemory: Complain("cannot read " + path + ": " + reason); break;
    }
    // Every status but kOk breaks out of the switch to here.
    Fail(kExitFileError);
}

bool WritePmxModel(const std::string &path, const pmx::Model &model) {
    // Has to be measured before the write. An empty file counts as none, so it gets no note about
    // being unchanged.
    const bool existed = FileSize(path) > 0;
    errno = 0;
    std::string reason;
    const pmx::WriteStatus status = pmx::WritePmxFile(path.c_str(), model, &reason);
    if (status == pmx::WriteStatus::kOk) return true;
    // Saved at once, since building the message below could change errno.
    const int saved = errno;
    // These two statuses come with a reason of their own; for the others the cause is worked out
    // from errno.
    const std::string why = status == pmx::WriteStatus::kInvalid || status == pmx::WriteStatus::kOutOfMemory
                                ? reason
                                : WriteProblem(path, saved, 0);
    Complain("cannot write " + path + ": " + why + (existed ? " (the file there is unchanged)" : ""));
    return false;
}

void PmxRewrite(const std::string &input, const std::string &output, bool force) {
    pmx::Model model;
    ReadPmxOrFail(input, &model);
    // The input is read first, so a bad input is reported before anything about the output.
    RequireWritable(output, {input}, force);
    if (!WritePmxModel(output, model)) Fail(kExitFileError);
}

std::vector<PmdProblem> PmxProblems(const std::string &file, const std::string &imagesFolder) {
    pmx::Model model;
    ReadPmxOrFail(file, &model);
    return CheckPmx(model, TexturesBeside(file, imagesFolder));
}

std::vector<PmdDifference> PmxDifferences(const std::string &a, const std::string &b, bool exact) {
    pmx::Model ma, mb;
    ReadPmxOrFail(a, &ma);
    ReadPmxOrFail(b, &mb);
    return DiffPmx(ma, mb, exact);
}

}  // namespace pmdlab
