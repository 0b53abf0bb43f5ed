// pmdlab sample: write the bundled sample model and its texture.
#include <memory>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {

// Adds the sample subcommand, whose callback checks that the output can be written, writes the
// model and turns a failure into an exit status. The shared string outlives this call, since
// parsing fills it later.
void AddSampleVerb(CLI::App &app) {
    auto output = std::make_shared<std::string>();
    CLI::App *verb = app.add_subcommand(
        "sample", "Write the bundled sample model (and its texture image beside it)");
    verb->add_option("OUT", *output, "PMD file to write")->required();
    verb->callback([output] {
        RequireWritable(*output, {}, false);
        std::string error;
        if (!WriteSampleModel(*output, &error)) {
            Complain(error);
            Fail(kExitFileError);
        }
    });
}

}  // namespace pmdlab
