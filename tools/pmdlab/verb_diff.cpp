// pmdlab diff: compare two PMD files field by field.
#include <iostream>
#include <memory>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct DiffOptions {
    std::string a, b;
    bool exact = false;
    int limit = 50;
};

}  // namespace

void AddDiffVerb(CLI::App &app) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App *verb = app.add_subcommand(
        "diff", "Compare two PMD files by section and index; exit 1 when they differ");
    verb->add_option("A", options->a, "The original PMD file")->required();
    verb->add_option("B", options->b, "The file to compare with it (an export of A)")->required();
    verb->add_flag("--exact", options->exact,
                   "Count every byte, also what a load and export change by design");
    verb->add_option("--limit", options->limit, "Differences listed at most (0: all)")
        ->check(CLI::NonNegativeNumber);
    verb->footer(
        "Without --exact, the sections after the bone display list that A does not have count "
        "as the ones an export writes (no English names, toon01.bmp ... toon10.bmp, no rigid "
        "bodies, no joints); English morph names go with their morphs; a rigid body whose bone "
        "index names no bone counts as on none, and joints that name no rigid body as left out.");
    verb->callback([options] {
        LoadedModel a, b;
        if (!a.Read(options->a) || !b.Read(options->b)) Fail();
        const std::vector<PmdDifference> found =
            DiffPmd(a.header, a.model, b.header, b.model, !options->exact);
        if (!found.empty())
            std::cout << "A = " << options->a << ", B = " << options->b << "; each line: field: A | B\n";
        std::size_t shown = 0;
        for (const PmdDifference &d : found) {
            if (options->limit > 0 && shown == static_cast<std::size_t>(options->limit)) break;
            std::cout << FormatDifference(d) << "\n";
            ++shown;
        }
        if (found.empty()) {
            std::cout << "no differences\n";
            return;
        }
        if (shown < found.size()) std::cout << "... " << found.size() - shown << " more\n";
        std::cout << found.size() << " differences\n";
        Fail();
    });
}

}  // namespace pmdlab
