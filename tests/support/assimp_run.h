// Running Debian's assimp command ("assimp info FILE -r") from a test, and
// the switch that turns such tests off where it cannot be installed.
// POSIX only: the tests that use it are native.
#ifndef TESTS_SUPPORT_ASSIMP_RUN_H
#define TESTS_SUPPORT_ASSIMP_RUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace assimprun {

struct Command {
    int status = -1;
    std::string out;
};

inline std::string Quoted(const std::string &arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its exit status and what it printed on either stream.
inline Command Shell(const std::string &command) {
    Command result;
    std::FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Where assimp cannot be installed, PMD_NO_ASSIMP=1 turns the checks off;
// anywhere else a missing assimp is a failure (CI installs it).
inline bool AssimpOff() {
    const char *off = std::getenv("PMD_NO_ASSIMP");
    return off && std::string(off) == "1";
}

inline std::string Missing(const std::string &what, const Command &probe) {
    return what + " is missing (run scripts/setup.sh, or set PMD_NO_ASSIMP=1 where it cannot " +
           "be installed): " + probe.out;
}

// The files Debian's assimp-testmodels installs that keep() takes; ok is
// false, with the reason, when the package is missing.
struct Listing {
    bool ok = false;
    std::string why;
    std::vector<std::string> files;
};

inline Listing TestModelFiles(bool (*keep)(const std::string &)) {
    Listing listing;
    const Command dpkg = Shell("dpkg -L assimp-testmodels");
    listing.ok = dpkg.status == 0;
    if (!listing.ok) listing.why = Missing("Debian's assimp-testmodels", dpkg);
    std::istringstream in(dpkg.out);
    std::string path;
    while (std::getline(in, path))
        if (keep(path)) listing.files.push_back(path);
    if (listing.ok) listing.why = dpkg.out;
    return listing;
}

// assimp's bounding box against ours: it turns the left-handed axes
// right-handed, so z is mirrored. Each bound within absolute + relative.
inline void ExpectSameBox(const double ourLo[3], const double ourHi[3], const double theirLo[3],
                          const double theirHi[3], double absolute, double relative) {
    const double lo[3] = {ourLo[0], ourLo[1], -ourHi[2]};
    const double hi[3] = {ourHi[0], ourHi[1], -ourLo[2]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(theirLo[i], lo[i], absolute + relative * std::fabs(lo[i])) << "bounding box, axis " << i;
        EXPECT_NEAR(theirHi[i], hi[i], absolute + relative * std::fabs(hi[i])) << "bounding box, axis " << i;
    }
}

}  // namespace assimprun

#endif
