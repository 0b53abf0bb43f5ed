// A test with one simulated Modeler session, the module loaded, driven by
// "pmdlab run" script lines.
#ifndef TESTS_SUPPORT_SCRIPT_SESSION_H
#define TESTS_SUPPORT_SCRIPT_SESSION_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "hostsim/hostsim.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/script.h"

namespace testsupport {

class ScriptSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }
    // Runs the lines; what the script printed, its complaint in err_.
    std::string Run(const std::string &text, bool expectOk = true) {
        std::istringstream in(text);
        std::ostringstream out;
        err_.str("");
        pmdlab::ScriptRunner runner(host_);
        EXPECT_EQ(runner.Run(in, out, err_), expectOk) << err_.str();
        return out.str();
    }

    hostsim::Host host_;
    TempDir dir_;
    std::string sample_;
    std::ostringstream err_;
};

}  // namespace testsupport

#endif
