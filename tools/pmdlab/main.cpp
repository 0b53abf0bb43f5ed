// pmdlab: a workbench for PMD files and the module, one verb per file.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pmdlab/checked_output.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/suggest.h"
#include "tools/pmdlab/verbs.h"

namespace {

// The words after "...not expected: " in the option library's message.
std::vector<std::string> Unexpected(const std::string &message) {
    std::vector<std::string> words;
    const std::size_t colon = message.find(": ");
    if (colon == std::string::npos) return words;
    std::istringstream in(message.substr(colon + 2));
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Options renamed so that every verb spells them alike.
std::string Renamed(const std::string &word) {
    return word == "--major" ? " (did you mean --host-version?)" : std::string();
}

std::vector<std::string> OptionNames(const CLI::App &verb) {
    std::vector<std::string> names;
    for (const CLI::Option *option : verb.get_options())
        for (const std::string &name : option->get_lnames()) names.push_back("--" + name);
    return names;
}

// A usage error in the tool's words, naming the verb, with a suggestion
// for a mistyped verb or option, and where the help is.
std::string UsageMessage(CLI::App &app, const CLI::ParseError &error, const std::vector<std::string> &args) {
    std::vector<std::string> verbs;
    for (const CLI::App *verb : app.get_subcommands([](CLI::App *) { return true; })) verbs.push_back(verb->get_name());
    const std::vector<CLI::App *> chosen = app.get_subcommands();
    const CLI::App *verb = chosen.empty() ? nullptr : chosen.front();
    const std::string who = verb ? "pmdlab " + verb->get_name() : "pmdlab";
    const std::string help = "see \"" + who + " --help\"";
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&error)) {
        const std::vector<std::string> extras = Unexpected(what);
        for (const std::string &word : extras) {
            if (word.size() > 1 && word[0] == '-') {
                const std::vector<std::string> options = verb ? OptionNames(*verb) : OptionNames(app);
                const std::string hint = pmdlab::DidYouMean(word, options);
                return who + ": no option " + word + (hint.empty() ? Renamed(word) : hint) + "; " + help;
            }
        }
        if (!verb && !extras.empty()) {
            // The verb comes first: "pmdlab chek a.pmd" is a mistyped verb.
            const std::string &word = extras.back();
            return who + ": no verb " + word + pmdlab::DidYouMean(word, verbs) + "; " + help;
        }
        return who + ": " + std::to_string(extras.size()) + " argument" + (extras.size() == 1 ? "" : "s") +
               " too many: " + what.substr(what.find(": ") == std::string::npos ? 0 : what.find(": ") + 2) + "; " + help;
    }
    const bool required = dynamic_cast<const CLI::RequiredError *>(&error) != nullptr;
    if (required && !verb) {
        // No verb was taken: the first word that is no option was meant as one.
        for (const std::string &word : args)
            if (!word.empty() && word[0] != '-')
                return "pmdlab: no verb " + word + pmdlab::DidYouMean(word, verbs) + "; " + help;
        for (const std::string &word : args)
            if (word.size() > 1 && word[0] == '-')
                return "pmdlab: no option " + word + pmdlab::DidYouMean(word, OptionNames(app)) + "; " + help;
        std::string list;
        for (const std::string &name : verbs) list += (list.empty() ? "" : ", ") + name;
        return "pmdlab: give a verb (" + list + "); see \"pmdlab --help\"";
    }
    const std::string suffix = " is required";
    if (required && what.size() > suffix.size() && what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0)
        return who + ": give " + what.substr(0, what.size() - suffix.size()) + "; " + help;
    return who + ": " + what + "; " + help;
}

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
    } catch (const CLI::Success &e) {
        return app.exit(e) == 0 ? pmdlab::kExitOk : pmdlab::kExitUsage;  // help or the version
    } catch (const CLI::ParseError &e) {
        std::cerr << UsageMessage(app, e, std::vector<std::string>(argv + 1, argv + argc)) << std::endl;
        return pmdlab::kExitUsage;
    } catch (const std::exception &e) {
        pmdlab::Complain(e.what());
        return pmdlab::kExitFailed;
    }
    return pmdlab::kExitOk;
}

}  // namespace
