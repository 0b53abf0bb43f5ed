// pmdlab sample: write the bundled sample model and its texture.
#include <memory>
#include <string>

#include "platform/files.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {

void AddSampleVerb(CLI::App &app) {
    // Shared with the lambda, because the option writes into this string after the function has
    // returned.
    auto output = std::make_shared<std::string>();
    CLI::App *verb = app.add_subcommand(
        "sample", "Write the bundled sample model (and its texture image beside it)");
    verb->add_option("OUT", *output, "PMD file to write")->required();
    ReportOnce(verb, [output](bool, nlohmann::ordered_json *) {
        // The sample is built in, so there is no input file to guard and no --force to pass on.
        RequireWritable(*output, {}, false);
        RequireExtension("sample", *output, {".pmd"}, "a PMD file");
        std::string error;
        if (!WriteSampleModel(*output, &error)) {
            Complain(error);
            Fail(kExitFileError);
        }
        Wrote(*output);
        // The directory part is joined to the name as it is, so it has to end in its separator. An
        // OUT without a directory leaves just the texture name.
        Wrote(output->substr(0, platform::DirectoryPartLength(output->c_str())) + kSampleTextureName,
              " (the texture the model names)");
        return kExitOk;
    });
}

}  // namespace pmdlab
