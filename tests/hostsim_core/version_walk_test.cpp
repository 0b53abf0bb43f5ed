// Activation versions. A host offers its newest version of a class first and
// steps down after each AFUNC_BADVERSION; every server of the module takes
// only the version whose records it knows, and the host holds servers to
// that: taking a version it has no records for, or touching the record
// while refusing, breaks the contract.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostsim/impl.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/support/test_support.h"

namespace {

using hostsim::Host;
using hostsim::VersionOffer;

std::vector<std::pair<int, int>> OffersTo(const Host &host, const std::string &server) {
    std::vector<std::pair<int, int>> out;
    for (const VersionOffer &o : host.VersionOffers())
        if (o.server == server) out.emplace_back(o.version, o.answer);
    return out;
}

class VersionWalk : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        pmd_ = dir_.File("sample.pmd");
        pmd::PmdHeader header;
        pmd::PmdModel model{};
        ASSERT_TRUE(pmd::MakeSampleModel(&header, &model));
        ASSERT_EQ(pmd::PmdWriteFile(pmd_.c_str(), &header, &model), 0);
        pmd::PmdFreeModel(&model);
    }
    // Runs the server once in a fresh session: a command on an empty object
    // (panels and requesters are cancelled, as nobody answers them); for a
    // loader, the PMD file and a PMX file that is not there are offered, so
    // that every loader is reached.
    int Run(const hostsim::ServerInfo &server, hostsim::ImportOutcome *imported = nullptr) {
        host_.ClearSession();
        if (server.className == LWOBJECTIMPORT_CLASS) {
            hostsim::ImportOutcome out = host_.ImportObject(pmd_);
            if (imported) *imported = out;
            host_.ImportObject(dir_.File("absent.pmx"));
            return out.activation;
        }
        host_.scene().NewObject("");
        return host_.RunCommand(server.name);
    }
    Host host_;
    testsupport::TempDir dir_;
    std::string pmd_;
};

// A newer host: ObjectLoader 5, 4, 3 and CommandSequence 4, 3 (the default).
TEST_F(VersionWalk, EveryServerRefusesNewerVersionsAndTakesTheOneItKnows) {
    const std::vector<hostsim::ServerInfo> servers = host_.Servers();
    ASSERT_GE(servers.size(), 13u);
    for (const hostsim::ServerInfo &server : servers) {
        SCOPED_TRACE(server.name);
        hostsim::ImportOutcome imported;
        Run(server, &imported);
        const bool loader = server.className == LWOBJECTIMPORT_CLASS;
        ASSERT_TRUE(loader || server.className == LWMODCOMMAND_CLASS) << server.className;
        // Every activation walks the same way: each newer version refused,
        // then the known one taken (whatever the server then makes of it).
        const std::vector<int> walk = loader ? std::vector<int>{5, 4, 3} : std::vector<int>{4, 3};
        const std::vector<std::pair<int, int>> offers = OffersTo(host_, server.name);
        ASSERT_FALSE(offers.empty());
        ASSERT_EQ(offers.size() % walk.size(), 0u);
        for (std::size_t i = 0; i < offers.size(); ++i) {
            EXPECT_EQ(offers[i].first, walk[i % walk.size()]) << i;
            EXPECT_EQ(offers[i].second == AFUNC_BADVERSION, i % walk.size() + 1 < walk.size()) << i;
        }
        if (server.name == "Morv_PMD_Loader") {
            EXPECT_EQ(imported.result, LWOBJIM_OK);
            EXPECT_TRUE(imported.doneCalled);
        }
        EXPECT_TRUE(host_.ContractViolations().empty())
            << testing::PrintToString(host_.ContractViolations());
    }
}

// A host whose versions are all unknown to the servers (only newer ones,
// or only older ones): every server refuses each of them and does nothing.
TEST_F(VersionWalk, WithoutTheKnownVersionEveryServerRefusesAndDoesNothing) {
    const struct {
        const char *name;
        std::vector<int> loader, command;
    } hosts[] = {
        {"newer only", {5, 4}, {4}},
        {"older only", {2, 1}, {2, 1}},
        {"newer and older", {6, 2}, {5, 2}},
    };
    for (const auto &h : hosts) {
        host_.OfferVersions(LWOBJECTIMPORT_CLASS, h.loader);
        host_.OfferVersions(LWMODCOMMAND_CLASS, h.command);
        for (const hostsim::ServerInfo &server : host_.Servers()) {
            SCOPED_TRACE(std::string(h.name) + ", " + server.name);
            hostsim::ImportOutcome imported;
            EXPECT_EQ(Run(server, &imported), AFUNC_BADVERSION);
            const bool loader = server.className == LWOBJECTIMPORT_CLASS;
            // Each loader is offered both files, one after the other.
            std::vector<std::pair<int, int>> expected;
            for (int file = 0; file < (loader ? 2 : 1); ++file)
                for (int v : loader ? h.loader : h.command)
                    expected.emplace_back(v, AFUNC_BADVERSION);
            EXPECT_EQ(OffersTo(host_, server.name), expected);
            if (loader) {
                EXPECT_EQ(imported.result, LWOBJIM_NOREC);
                EXPECT_FALSE(imported.doneCalled);
                EXPECT_TRUE(host_.scene().objects.empty());
            }
            // Not even a service asked for: nothing was looked at.
            EXPECT_TRUE(host_.Messages().empty());
            EXPECT_TRUE(host_.Panels().empty());
            EXPECT_TRUE(host_.Requesters().empty());
            EXPECT_TRUE(host_.AskedServices().empty());
            EXPECT_TRUE(host_.ContractViolations().empty())
                << testing::PrintToString(host_.ContractViolations());
        }
    }
}

// The host's side: servers that take anything, or scribble on the record
// while refusing, are caught by name and version.
int TakesAnything(int, GlobalFunc *, void *, void *) { return AFUNC_OK; }
int ScribblesThenRefuses(int version, GlobalFunc *, void *local, void *) {
    if (version == LWMODCOMMAND_VERSION) return AFUNC_OK;
    static_cast<LWModCommand *>(local)->data = local;
    return AFUNC_BADVERSION;
}

TEST(VersionOffers, ABreachOfTheWalkNamesTheServerAndTheVersion) {
    const struct {
        const char *name;
        int (*activate)(int, GlobalFunc *, void *, void *);
        const char *violation;
    } cases[] = {
        {"Greedy", TakesAnything, "Greedy: took version 4, whose records this host does not hand out"},
        {"Scribbler", ScribblesThenRefuses, "Scribbler: changed its record while refusing version 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        LWModCommand local = hostsim::MakeModCommand(host.impl());
        const int answer = hostsim::OfferVersionsTo(
            host.impl(), LWMODCOMMAND_CLASS, c.name, &local, sizeof local,
            [&](int version) { return c.activate(version, Host::Global(), &local, nullptr); });
        EXPECT_EQ(answer, AFUNC_OK);
        ASSERT_EQ(host.ContractViolations().size(), 1u);
        EXPECT_EQ(host.ContractViolations()[0], c.violation);
    }
}

}  // namespace
