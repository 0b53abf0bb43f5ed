// A simulated Modeler with the module loaded, for tests that load PMX files
// and run the exporters on them.
#ifndef TESTS_EXPORT_PMX_HOST_FIXTURE_H
#define TESTS_EXPORT_PMX_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmx/pmx_file.h"
#include "tests/support/test_support.h"

namespace pmxhosttest {

inline std::vector<unsigned char> PmxBytes(const pmx::Model &m) {
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_EQ(pmx::WritePmx(m, &bytes, &reason), pmx::WriteStatus::kOk) << reason;
    return bytes;
}

class PmxHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        host_.SetHostVersion(9, 2000);
    }
    void TearDown() override {
        for (const std::string &v : host_.ContractViolations()) ADD_FAILURE() << v;
    }
    // A path the way Modeler gives it to a loader.
    static std::string HostPath(std::string path) {
#if defined(_WIN32)
        std::replace(path.begin(), path.end(), '/', '\\');
#endif
        return path;
    }
    bool Load(const std::string &path) {
        const hostsim::ImportOutcome out = host_.ImportObject(HostPath(path));
        EXPECT_EQ(out.result, LWOBJIM_OK) << path << ": " << out.failure;
        return out.result == LWOBJIM_OK;
    }
    // The model written to a file of the test's folder; its path.
    std::string Write(const pmx::Model &m, const std::string &name) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, PmxBytes(m)));
        return path;
    }
    // Runs an exporter with the requester answered; what it showed. An
    // answer an earlier run left untaken is dropped first, so it cannot
    // answer this one; this run's stays for the test to see.
    const std::vector<hostsim::Message> &RunExporter(const char *command, const std::string &path) {
        host_.ClearMessages();
        host_.ClearQueuedAnswers();
        host_.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path});
        EXPECT_EQ(host_.RunCommand(command), 0);
        return host_.Messages();
    }
    // The same for an exporter that shows one message.
    hostsim::Message Export(const char *command, const std::string &path) {
        const std::vector<hostsim::Message> &said = RunExporter(command, path);
        EXPECT_EQ(said.size(), 1u);
        return said.empty() ? hostsim::Message{} : said.back();
    }
    static pmx::Model Read(const std::string &path) {
        pmx::Model m;
        std::string reason;
        EXPECT_EQ(pmx::ReadPmxFile(path.c_str(), &m, &reason), pmx::ReadStatus::kOk) << path << ": " << reason;
        return m;
    }

    testsupport::TempDir dir_;
    hostsim::Host host_;
};

}  // namespace pmxhosttest

#endif
