// pmdlab sample: write the project's small sample model.
#include <memory>
#include <string>

#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {

void AddSampleVerb(CLI::App &app) {
    auto output = std::make_shared<std::string>();
    CLI::App *verb = app.add_subcommand(
        "sample", "Write a small sample model with every section filled");
    verb->add_option("OUT", *output, "PMD file to write")->required();
    verb->callback([output] {
        pmd::PmdHeader header{};
        pmd::PmdModel model{};
        if (!pmd::MakeSampleModel(&header, &model)) {
            Complain("out of memory building the sample model");
            Fail();
        }
        const bool written = WriteModel(*output, header, model);
        pmd::PmdFreeModel(&model);
        if (!written) Fail();
    });
}

}  // namespace pmdlab
