// pmdlab diff: compare two PMD files field by field.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/pmx_files.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

// The limit bounds only what is listed; the total and the exit status still come from all
// differences found. A limit of 0 lists everything.
struct DiffOptions {
    std::string a, b;
    bool exact = false;
    int limit = 50;
};

// Where two files' bytes first differ: -1 when they are the same, the
// shorter size when one is the start of the other.
long long FirstDifferentByte(const std::string &a, const std::string &b) {
    std::FILE *fa = std::fopen(a.c_str(), "rb");
    std::FILE *fb = std::fopen(b.c_str(), "rb");
    long long at = -1;
    if (fa && fb) {
        char x[1 << 14], y[1 << 14];
        // The files are compared in blocks of 16384 bytes, and offset is the position of the
        // current block. Both reads ask for the same amount, so their counts part only where one
        // of the files gives out.
        for (long long offset = 0;;) {
            const std::size_t n = std::fread(x, 1, sizeof x, fa), m = std::fread(y, 1, sizeof y, fb);
            const std::size_t common = std::min(n, m);
            std::size_t k = 0;
            while (k < common && x[k] == y[k]) ++k;
            // Covers a differing byte and a file that ends early. With sizes 20000 and 16390 and
            // equal bytes up to there, the first round moves offset to 16384; the second reads
            // 3616 and 6 bytes, k stops at 6, and the result is 16390, the shorter size.
            if (k < common || n != m) {
                at = offset + static_cast<long long>(k);
                break;
            }
            // Here n equals m, so zero means both files ended together without a difference.
            // Without this exit the loop would never end for equal files.
            if (n == 0) break;
            offset += static_cast<long long>(n);
        }
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return at;
}

}  // namespace

void AddDiffVerb(CLI::App &app) {
    // Held by the callback as well, since parsing and running happen after this function has
    // returned and the options point into it.
    auto options = std::make_shared<DiffOptions>();
    CLI::App *verb = app.add_subcommand(
        "diff",
        "Compare two PMD files by section and index, both brought to the form an export gives; "
        "exit 1 when they differ");
    verb->add_option("A", options->a, "A PMD file")->required();
    verb->add_option("B", options->b, "The file to compare with it (an export of A, say)")->required();
    verb->add_flag("--exact", options->exact,
                   "Compare the files as they are, every field and byte, also what a load and "
                   "export change by design");
    verb->add_option("--limit", options->limit, "Differences listed at most (0: all)")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    verb->footer(
        "Without --exact, the sections after the bone display list that a file does not have count "
        "as the ones an export writes (no English names, toon01.bmp ... toon10.bmp, no rigid "
        "bodies, no joints); English morph names go with their morphs; a rigid body whose bone "
        "index names no bone counts as on none, and joints that name no rigid body as left out.");
    ReportOnce(verb, [options](bool json, nlohmann::ordered_json *document) {
        (*document)["a"] = options->a;
        (*document)["b"] = options->b;
        std::vector<PmdDifference> found;
        // One PMX file is enough to take this route, so a PMD file can also be compared with a PMX
        // file. PmxDifferences gets the paths and does its own reading.
        if (IsPmxInput(options->a) || IsPmxInput(options->b)) {
            found = PmxDifferences(options->a, options->b, options->exact);
        } else {
            LoadedModel a, b;
            ReadOrFail(a, options->a);
            ReadOrFail(b, options->b);
            // The last argument asks for both models to be brought to the export form first, so it
            // is the opposite of --exact. The headers are passed separately because LoadedModel
            // keeps them outside the model.
            found = DiffPmd(a.header, a.model, b.header, b.model, !options->exact);
        }
        // Bytes the model does not hold (after its last section) count too.
        if (options->exact && found.empty()) {
            // Done only when no field differs, because otherwise the fields already say where the
            // files part. The single entry added has index -1, as it belongs to no record, and
            // shows the two file sizes as its values.
            const long long at = FirstDifferentByte(options->a, options->b);
            if (at >= 0)
                found.push_back(PmdDifference{"file", -1, "bytes from offset " + std::to_string(at),
                                              std::to_string(FileSize(options->a)) + " bytes",
                                              std::to_string(FileSize(options->b)) + " bytes"});
        }
        // With 120 differences and the default limit of 50, 50 are shown, the text output adds
        // "... 70 more" and the total still reads 120. The smaller value is taken, so the loops
        // below never run past the end of found.
        const std::size_t shown =
            options->limit > 0 ? std::min(found.size(), static_cast<std::size_t>(options->limit)) : found.size();
        if (json) {
            // The list is cut at the limit while "differences" holds the full count, so a reader
            // of the JSON can tell that entries were left out by comparing the two.
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (std::size_t i = 0; i < shown; ++i)
                list.push_back({{"section", found[i].section}, {"index", found[i].index}, {"field", found[i].field},
                                {"a", found[i].a}, {"b", found[i].b}});
            (*document)["differences"] = found.size();
            (*document)["shown"] = std::move(list);
            return found.empty() ? kExitOk : kExitFailed;
        }
        if (!found.empty())
            std::cout << "A = " << options->a << ", B = " << options->b << "; each line: field: A | B\n";
        for (std::size_t i = 0; i < shown; ++i) std::cout << FormatDifference(found[i]) << "\n";
        if (found.empty()) {
            std::cout << "no differences\n";
            return kExitOk;
        }
        // Comes after the listed lines and before the total, and only when the limit cut something
        // off.
        if (shown < found.size()) std::cout << "... " << found.size() - shown << " more\n";
        std::cout << found.size() << " differences\n";
        return kExitFailed;
    });
}

}  // namespace pmdlab
