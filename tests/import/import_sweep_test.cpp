// A small PMD file cut at every length and with each byte patched (0, 0xFF,
// one more, one less), through PmdReadFile and through the whole import:
// no crash, nothing left behind, the host contract kept, and the loader
// reports what the reader found.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/servers.h"
#include "tests/pmd/pmd_test_files.h"
#include "tests/support/linked_servers.h"
#include "tests/support/test_support.h"

namespace {

using pmdtest::Bytes;

class ImportSweep : public ::testing::Test {
protected:
    void SetUp() override {
        pmd::SetAllocFailure(0, false);
        whole_ = pmdtest::SmallCompleteFileBytes();
        path_ = dir_.File("swept.pmd");
    }

    // The file through the reader, then through the loader; false when a
    // check failed, so that a sweep stops at its first broken variant. A cut
    // file names the read it ends in (no label: inside the header).
    bool Check(const Bytes &bytes, const pmdtest::Read *cutIn) {
        if (!testsupport::WriteFileBytes(path_, bytes)) {
            ADD_FAILURE() << "cannot write " << path_;
            return false;
        }
        const long outstanding = pmd::OutstandingAllocations();
        int rc = 0;
        std::string label;
        {
            pmdtest::Loaded read(path_);
            rc = read.rc;
            label = read.Label();
            EXPECT_TRUE(read.GuardIntact());
            if (rc == -1) {
                EXPECT_EQ(read.request.result, LWOBJIM_FAILED);
                EXPECT_TRUE(read.LabelTerminated());
                EXPECT_FALSE(label.empty());
            }
        }
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "reader left blocks behind";
        ++seen_[rc];
        if (cutIn && cutIn->label) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(label, cutIn->label);
        } else if (cutIn) {
            EXPECT_EQ(rc, 1);
        }

        hostsim::Host host;
        const hostsim::ImportOutcome out = linked::Import(host, Morv_PMD_Loader, "Morv_PMD_Loader", path_);
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "loader left blocks behind";
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        EXPECT_EQ(out.activation, AFUNC_OK);
        const bool built = host.scene().Current() != nullptr;
        switch (rc) {
        case 1:  // not a PMD file
            EXPECT_EQ(out.result, LWOBJIM_NOREC);
            EXPECT_FALSE(out.doneCalled);
            EXPECT_FALSE(built);
            EXPECT_EQ(linked::Shown(host), "");
            break;
        case -1:  // cut short: the reader's label, nothing built
            EXPECT_EQ(out.result, LWOBJIM_FAILED);
            EXPECT_EQ(out.failure, label);
            EXPECT_FALSE(out.doneCalled);
            EXPECT_FALSE(built);
            EXPECT_EQ(linked::Shown(host), "");
            break;
        case 0:
            EXPECT_EQ(out.result, LWOBJIM_OK);
            EXPECT_TRUE(out.doneCalled);
            EXPECT_TRUE(built);
            EXPECT_EQ(linked::Shown(host), "info: PMD Loader / Done.\n");
            break;
        default:
            ADD_FAILURE() << "reader returned " << rc;
        }
        return !::testing::Test::HasFailure();
    }

    testsupport::TempDir dir_;
    Bytes whole_;
    std::string path_;
    std::map<int, int> seen_;  // variants by what the reader returned
};

TEST_F(ImportSweep, EveryCutGivesItsSectionsLabel) {
    std::vector<pmdtest::Read> reads;
    {
        const std::string full = dir_.File("whole.pmd");
        ASSERT_TRUE(testsupport::WriteFileBytes(full, whole_));
        pmdtest::Loaded read(full);
        ASSERT_EQ(read.rc, 0);
        reads = pmdtest::ReadsOf(read.model);
    }
    ASSERT_EQ(pmdtest::ReadCutAt(reads, whole_.size()), nullptr);
    ASSERT_TRUE(Check(whole_, nullptr));
    int whole = 0;  // cuts where an extension section would begin
    for (std::size_t length = 0; length < whole_.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const pmdtest::Read *read = pmdtest::ReadCutAt(reads, length);
        whole += read == nullptr;
        if (!Check(Bytes(whole_.begin(), whole_.begin() + length), read)) break;
        if (!read) {
            EXPECT_EQ(seen_[0], whole + 1);
        }
    }
    EXPECT_EQ(whole, 4);
    EXPECT_EQ(seen_[1], 283);
    EXPECT_EQ(seen_[-1], static_cast<int>(whole_.size()) - 283 - whole);
}

TEST_F(ImportSweep, EveryPatchedByteIsTakenOrRefused) {
    for (std::size_t at = 0; at < whole_.size(); ++at) {
        const unsigned char was = whole_[at];
        const unsigned char values[] = {0x00, 0xFF, static_cast<unsigned char>(was + 1),
                                        static_cast<unsigned char>(was - 1)};
        for (std::size_t k = 0; k < sizeof values; ++k) {
            if (values[k] == was) continue;
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(values[k]));
            Bytes patched = whole_;
            patched[at] = values[k];
            if (!Check(patched, nullptr)) return;
        }
    }
    // Some patches are taken whole, some make the file end early, some
    // make it no PMD file.
    EXPECT_GT(seen_[0], 0);
    EXPECT_GT(seen_[-1], 0);
    EXPECT_GT(seen_[1], 0);
}

}  // namespace
