// pmdlab check: what in a PMD file would break a viewer.
#include <iostream>
#include <memory>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmx_files.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {

void AddCheckVerb(CLI::App &app) {
    auto file = std::make_shared<std::string>();
    CLI::App *verb = app.add_subcommand(
        "check",
        "List indices naming nothing, bone cycles and face counts that do not add up; exit 1 "
        "when there are any");
    verb->add_option("FILE", *file, "PMD file to check")->required();
    verb->callback([file] {
        std::vector<PmdProblem> problems;
        if (IsPmxInput(*file)) {
            problems = PmxProblems(*file);
        } else {
            LoadedModel loaded;
            ReadOrFail(loaded, *file);
            problems = CheckPmd(loaded.model);
        }
        for (const PmdProblem &p : problems) std::cout << FormatProblem(p) << "\n";
        if (problems.empty()) {
            std::cout << "no problems\n";
            return;
        }
        std::cout << problems.size() << " problems\n";
        Fail(kExitFailed);
    });
}

}  // namespace pmdlab
