// pmdlab: a workbench for PMD files and the module, one verb per file.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "tools/pmdlab/checked_output.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/verbs.h"

namespace {

int Run(int argc, char **argv);

}  // namespace

int main(int argc, char **argv) {
#if defined(SIGXFSZ)
    // A file-size limit makes the write fail (EFBIG) instead of killing us
    // with the temporary left beside the target.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    pmdlab::CheckedOutput out(stdout);
    std::streambuf *const kept = std::cout.rdbuf(&out);
    int code = Run(argc, argv);
    std::cout.flush();
    if (!out.Finish()) {
        pmdlab::Complain("cannot write the output: " +
                         pmdlab::ErrnoText(out.error() ? out.error() : EIO));
        code = pmdlab::kExitFileError;
    }
    std::cout.rdbuf(kept);
    return code;
}

namespace {

int Run(int argc, char **argv) {
    CLI::App app{"pmdlab: inspect and convert PMD models"};
    app.name("pmdlab");
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 all went well (no differences, no problems); 1 differences or problems "
        "found, or a command or script line failed; 2 a usage error, or a file that cannot be "
        "read or written. Data goes to stdout, notes and errors to stderr. A verb never writes "
        "over one of its inputs unless given --force.");
    app.set_version_flag("--version", std::string("pmdlab ") + PMDLAB_VERSION,
                         "Print the version and exit");
    // Paths like "/work/a.pmd" are file names, not "/option"s, on Windows too.
    app.allow_windows_style_options(false);
    pmdlab::AddInfoVerb(app);
    pmdlab::AddRewriteVerb(app);
    pmdlab::AddSampleVerb(app);
    pmdlab::AddRoundtripVerb(app);
    pmdlab::AddDiffVerb(app);
    pmdlab::AddCheckVerb(app);
    pmdlab::AddImportVerb(app);
    pmdlab::AddRunVerb(app);
    pmdlab::AddXLoadVerb(app);
    pmdlab::AddConvertVerb(app);
    pmdlab::AddRenderVerb(app);
    pmdlab::AddPanelsVerb(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError &e) {
        return e.get_exit_code();  // a verb failed and said why
    } catch (const CLI::ParseError &e) {
        const int code = app.exit(e);  // prints help or the usage error
        return code == 0 ? pmdlab::kExitOk : pmdlab::kExitUsage;
    } catch (const std::exception &e) {
        pmdlab::Complain(e.what());
        return pmdlab::kExitFailed;
    }
    return pmdlab::kExitOk;
}

}  // namespace
