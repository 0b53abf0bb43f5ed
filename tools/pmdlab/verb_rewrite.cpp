// pmdlab rewrite: read a PMD file and write it again with the module's reader
// and writer: every section the file has, the extension sections included,
// comes back byte for byte (bytes after the last section are dropped).
#include <memory>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmx_files.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct RewriteOptions {
    std::string input;
    std::string output;
    bool force = false;
};

}  // namespace

void AddRewriteVerb(CLI::App &app) {
    auto options = std::make_shared<RewriteOptions>();
    CLI::App *verb = app.add_subcommand(
        "rewrite",
        "Read a PMD file and write its sections, the extension sections included, to another file");
    verb->add_option("IN", options->input, "PMD file to read")->required();
    verb->add_option("OUT", options->output, "PMD file to write (replaced only when complete)")
        ->required();
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    ReportOnce(verb, [options](bool, nlohmann::ordered_json *document) {
        (*document)["input"] = options->input;
        if (IsPmxInput(options->input)) {
            PmxRewrite(options->input, options->output, options->force);
        } else {
            LoadedModel loaded;
            ReadOrFail(loaded, options->input);
            RequireWritable(options->output, {options->input}, options->force);
            RequireExtension("rewrite", options->output, {".pmd"}, "PMD files");
            if (!WriteModel(options->output, loaded.header, loaded.model)) Fail(kExitFileError);
        }
        Wrote(options->output);
        return kExitOk;
    });
}

}  // namespace pmdlab
