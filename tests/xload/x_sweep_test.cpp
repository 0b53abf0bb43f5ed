// A small X file cut at every length and with each byte patched (0, 0xFF,
// one more, one less), through XReadFile and through the whole PMD_X_Loader
// run: no crash, nothing left behind, the host contract kept, no message,
// and an object exactly when the reader took the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/servers.h"
#include "tests/support/linked_servers.h"
#include "tests/support/test_support.h"
#include "tests/xload/x_samples.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"

namespace {

using Bytes = std::vector<unsigned char>;

class XSweep : public ::testing::Test {
protected:
    void SetUp() override {
        pmd::SetAllocFailure(0, false);
        const std::string text = xsamples::SmallMesh();
        whole_.assign(text.begin(), text.end());
        std::filesystem::create_directory(dir_.File("models"));
        path_ = dir_.File("models/swept.x");
        ASSERT_TRUE(testsupport::WriteImageFile(dir_.File("models/red.png")));
    }

    // False when a check failed, so that a sweep stops at its first broken variant.
    bool Check(const Bytes &bytes) {
        if (!testsupport::WriteFileBytes(path_, bytes)) {
            ADD_FAILURE() << "cannot write " << path_;
            return false;
        }
        const long outstanding = pmd::OutstandingAllocations();
        int32_t status = 0;
        {
            std::FILE *file = std::fopen(path_.c_str(), "r");
            if (!file) {
                ADD_FAILURE() << "cannot open " << path_;
                return false;
            }
            pmd::XModel model;
            status = pmd::XReadFile(file, &model);
            std::fclose(file);
        }
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "reader left blocks behind";
        ++seen_[status];
        static const int32_t kStatuses[] = {pmd::kXOk,       pmd::kXEndInBlock,    pmd::kXMalformed,
                                            pmd::kXNoFaceCount, pmd::kXNoVertexCount, pmd::kXNotTextX};
        EXPECT_NE(std::find(std::begin(kStatuses), std::end(kStatuses), status), std::end(kStatuses))
            << "status " << status;

        hostsim::Host host;
        host.SetImagesDirectory(dir_.File("models"));
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path_});
        host.QueuePanelAnswer(hostsim::PanelAnswer());
        const int result = linked::RunCommand(host, PMD_X_Loader, "PMD_X_Loader");
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "command left blocks behind";
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        EXPECT_EQ(result, AFUNC_OK);
        EXPECT_EQ(linked::Shown(host), "");
        EXPECT_EQ(host.scene().objects.size(), status == pmd::kXOk ? 1u : 0u) << "status " << status;
        return !::testing::Test::HasFailure();
    }

    testsupport::TempDir dir_;
    Bytes whole_;
    std::string path_;
    std::map<int32_t, int> seen_;  // variants by reader status
};

TEST_F(XSweep, EveryCutIsReadOrRefused) {
    ASSERT_TRUE(Check(whole_));
    for (std::size_t length = 0; length < whole_.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        if (!Check(Bytes(whole_.begin(), whole_.begin() + length))) break;
    }
    // Cut inside "xof 0302txt" a file is refused; inside a block it ends there.
    EXPECT_EQ(seen_[pmd::kXNotTextX], 11);
    EXPECT_GT(seen_[pmd::kXEndInBlock], 0);
    EXPECT_GT(seen_[pmd::kXOk], 1);
}

TEST_F(XSweep, EveryPatchedByteIsReadOrRefused) {
    for (std::size_t at = 0; at < whole_.size(); ++at) {
        const unsigned char was = whole_[at];
        const unsigned char values[] = {0x00, 0xFF, static_cast<unsigned char>(was + 1),
                                        static_cast<unsigned char>(was - 1)};
        for (unsigned char value : values) {
            if (value == was) continue;
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
            Bytes patched = whole_;
            patched[at] = value;
            if (!Check(patched)) return;
        }
    }
    EXPECT_GT(seen_[pmd::kXOk], 0);
    EXPECT_GT(seen_[pmd::kXMalformed], 0);
    EXPECT_GT(seen_[pmd::kXNotTextX], 0);
}

}  // namespace
