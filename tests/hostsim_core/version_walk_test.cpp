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
    // Runs the server once in a fresh session: the loader is offered a PMD
    // file, a command runs on an empty object (panels and requesters are
    // cancelled, as nobody answers them).
    int Run(const hostsim::ServerInfo &server, hostsim::ImportOutcome *imported = nullptr) {
        host_.ClearSession();
        if (server.className == LWOBJECTIMPORT_CLASS) {
            hostsim::ImportOutcome out = host_.ImportObject(pmd_);
            if (imported) *imported = out;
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
    ASSERT_EQ(servers.size(), 13u);
    for (const hostsim::ServerInfo &server : servers) {
        SCOPED_TRACE(server.name);
        hostsim::ImportOutcome imported;
        const int answer = Run(server, &imported);
        EXPECT_NE(answer, AFUNC_BADVERSION);
        const bool loader = server.className == LWOBJECTIMPORT_CLASS;
        const std::vector<std::pair<int, int>> expected =
            loader ? std::vector<std::pair<int, int>>{{5, AFUNC_BADVERSION}, {4, AFUNC_BADVERSION},
                                                      {3, answer}}
                   : std::vector<std::pair<int, int>>{{4, AFUNC_BADVERSION}, {3, answer}};
        EXPECT_EQ(OffersTo(host_, server.name), expected);
        if (loader) {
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
            const std::vector<int> &offered =
                server.className == LWOBJECTIMPORT_CLASS ? h.loader : h.command;
            std::vector<std::pair<int, int>> expected;
            for (int v : offered) expected.emplace_back(v, AFUNC_BADVERSION);
            EXPECT_EQ(OffersTo(host_, server.name), expected);
            if (server.className == LWOBJECTIMPORT_CLASS) {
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
