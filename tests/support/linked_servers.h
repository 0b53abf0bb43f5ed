// Servers linked into the test program and activated in the simulated
// Modeler as the module file's would be: the test then shares their
// allocator, so it can count their blocks and make any allocation fail.
#ifndef TESTS_SUPPORT_LINKED_SERVERS_H
#define TESTS_SUPPORT_LINKED_SERVERS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "module/alloc.h"
#include "tests/support/test_support.h"

namespace linked {

using Activation = int (*)(int version, GlobalFunc *global, void *local, void *serverData);

// The services answer for the host made last; a test keeps one at a time.
inline void ExpectCurrent(hostsim::Host &host) {
    EXPECT_EQ(hostsim::CurrentHost(), &host.impl()) << "another host answers the services";
}

// A CommandSequence activation with the host's command record; the
// contract is checked afterwards, as the host does.
inline int RunCommand(hostsim::Host &host, Activation activate, const std::string &name) {
    ExpectCurrent(host);
    LWModCommand local = hostsim::MakeModCommand(host.impl());
    const int result = hostsim::OfferVersionsTo(
        host.impl(), LWMODCOMMAND_CLASS, name, &local, sizeof local,
        [&](int version) { return activate(version, hostsim::Host::Global(), &local, nullptr); });
    host.impl().CheckContract(name);
    return result;
}

// One file offered to an ObjectLoader as Host::ImportObject offers it.
inline hostsim::ImportOutcome Import(hostsim::Host &host, Activation activate,
                                     const std::string &name, const std::string &filename,
                                     int failureRoom = hostsim::Host::kDefaultFailureRoom) {
    ExpectCurrent(host);
    return hostsim::OfferToLoader(host.impl(), filename, failureRoom, name,
                                  [&](int version, LWObjectImport *request) {
                                      return activate(version, hostsim::Host::Global(), request,
                                                      nullptr);
                                  });
}

// The messages shown, one line each ("error: can't alloc memory").
inline std::string Shown(const hostsim::Host &host) {
    std::string out;
    for (const hostsim::Message &m : host.Messages()) {
        out += m.kind == hostsim::MessageKind::Info    ? "info: "
               : m.kind == hostsim::MessageKind::Error ? "error: "
                                                       : "warning: ";
        out += m.text;
        if (m.hasSecond) out += " / " + m.second;
        out += "\n";
    }
    return out;
}

// An object as the host saves it: layers, points, polygons and their tags,
// vertex maps, surfaces with their texture layers and images. Comparing
// these bytes compares everything a user could see of it.
inline std::vector<unsigned char> SavedBytes(const hostsim::Host &host, const hostsim::Object &object,
                                             const std::string &path) {
    std::string error;
    if (!hostsim::SaveLwo2(host.scene(), object, path, &error)) {
        ADD_FAILURE() << "object not saved: " << error;
        return {};
    }
    return testsupport::ReadFileBytes(path);
}

// Failure injection for one scope: fail the n-th allocation from now on
// (only it, or it and every later one); switched off at the end.
class FailingAllocations {
public:
    FailingAllocations(long nth, bool fromThenOn) { pmd::SetAllocFailure(nth, fromThenOn); }
    ~FailingAllocations() { pmd::SetAllocFailure(0, false); }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
    // Allocations asked for so far, the failed ones included.
    long Made() const { return pmd::AllocationsSinceReset(); }
};

// Both ways of running out, for tables of runs.
struct FailureMode {
    bool fromThenOn;
    const char *name;
};
constexpr FailureMode kFailureModes[] = {{false, "only the n-th"}, {true, "from the n-th on"}};

}  // namespace linked

#endif
