// The small helpers every server shares: current object and panel placement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/services.h"

namespace {

struct FakeObject {
    const char *filename;
    const char *refName;
};
// The callbacks are plain function pointers without a context argument, so the object list and
// current name reach them through these globals.
std::vector<FakeObject> g_objects;
const char *g_current = nullptr;

int NumObjects() { return static_cast<int>(g_objects.size()); }
const char *Filename(int i) { return g_objects[i].filename; }
const char *RefName(int i) { return g_objects[i].refName; }
const char *CurrentName() { return g_current; }

// Builds just the two host tables the lookup needs and runs it. The objects are moved into the
// global first, so the strings the callbacks hand out stay reachable during the call. Value
// initialisation leaves the remaining table entries null.
int Find(const char *current, std::vector<FakeObject> objects) {
    g_objects = std::move(objects);
    g_current = current;
    LWStateQueryFuncs query{};
    query.object = CurrentName;
    LWObjectFuncs funcs{};
    funcs.numObjects = NumObjects;
    funcs.filename = Filename;
    funcs.refName = RefName;
    return pmd::FindCurrentObject(&query, &funcs);
}

TEST(FindCurrentObject, FollowsTheNameRules) {
    struct Case {
        const char *what;
        const char *current;
        std::vector<FakeObject> objects;
        int expected;
    };
    // The current name is compared with file names, unless it starts with 0x07; then only
    // reference names count. In the third case object 0 has the wanted text as its file name, yet
    // index 1 is expected. A result of -1 means nothing matched or there was no current name.
    const std::vector<Case> cases = {
        {"saved object by file name", "C:\\m\\b.lwo",
         {{"C:\\m\\a.lwo", "a"}, {"C:\\m\\b.lwo", "b"}}, 1},
        {"two equal file names: the lower index", "C:\\m\\a.lwo",
         {{nullptr, "x"}, {"C:\\m\\a.lwo", "a"}, {"C:\\m\\a.lwo", "a2"}}, 1},
        {"0x07 names compare reference names only", "\x07Unnamed1",
         {{"\x07Unnamed1", "other"}, {"C:\\f.lwo", "\x07Unnamed1"}}, 1},
        {"null names are skipped", "\x07U", {{nullptr, nullptr}, {nullptr, "\x07U"}}, 1},
        {"no current object", nullptr, {{"a", "a"}}, -1},
        {"no match", "zzz", {{"a", "a"}, {"b", "b"}}, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(Find(c.current, c.objects), c.expected) << c.what;
}

// A host that answers some names only, each with a table of its own, and
// remembers what it was asked.
std::vector<std::string> g_answered, g_asked;
// Only the addresses matter: a distinct one per answered name shows which name supplied the table.
// There is room for eight answered names.
char g_tables[8][8];
// Stands in for the host's GlobalFunc. The request is recorded before the search, so names that
// get no answer appear in g_asked too.
void *SomeNames(const char *name, int) {
    g_asked.emplace_back(name);
    for (std::size_t i = 0; i < g_answered.size(); ++i)
        if (g_answered[i] == name) return g_tables[i];
    return nullptr;
}

// The newest name a later host gives a table is asked first; a host that
// does not know it gets asked the older ones in turn, down to the oldest.
TEST(ServiceNames, NewestFirstThenEachOlderName) {
    using Getter = void *(*)(GlobalFunc *);
    struct Case {
        const char *what;
        Getter get;
        std::vector<std::string> answered;  // what the host knows
        std::vector<std::string> asked;     // what it is asked, in order
        int taken;                          // index into answered, -1: none
    };
    // The getters return different table types; these captureless lambdas bring them to one
    // function pointer type so that a single case table can hold them.
    const Getter objects = [](GlobalFunc *g) -> void * { return pmd::GetObjectFuncs(g); };
    const Getter surfaces = [](GlobalFunc *g) -> void * { return pmd::GetSurfaceFuncs(g); };
    const Getter images = [](GlobalFunc *g) -> void * { return pmd::GetImageList(g); };
    const Getter messages = [](GlobalFunc *g) -> void * { return pmd::GetMessageFuncs(g); };
    const Getter textures = [](GlobalFunc *g) -> void * { return pmd::GetTextureFuncs(g); };
    const std::vector<std::string> allObjects = {"Scene Objects 8", "Scene Objects 7",
                                                 "Scene Objects 6", "Scene Objects 4"};
    // The expected requests end at the first name answered. The 9.6 host refuses 8 and 7 and
    // answers 6, so "Scene Objects 4" is not asked for although it is known. The index taken
    // follows the order of the answered list, not the order of asking: there 6 is the second
    // entry, hence 1.
    const std::vector<Case> cases = {
        {"a 9.6 host", objects, {"Scene Objects 4", "Scene Objects 6"},
         {"Scene Objects 8", "Scene Objects 7", "Scene Objects 6"}, 1},
        {"an older host", objects, {"Scene Objects 4"}, allObjects, 0},
        {"a 2018 host", objects, {"Scene Objects 8"}, {"Scene Objects 8"}, 0},
        {"no such service", objects, {"Scene Objects 3"}, allObjects, -1},
        {"surfaces, 9.6", surfaces, {"Surface Functions 2", "Surface Functions 4"},
         {"Surface Functions 5", "Surface Functions 4"}, 1},
        {"surfaces, older", surfaces, {"Surface Functions 2"},
         {"Surface Functions 5", "Surface Functions 4", "Surface Functions 2"}, 0},
        {"images, 9.6", images, {"LW Image List 6", "LW Image List 3"},
         {"LW Image List 8", "LW Image List 6"}, 0},
        {"images, older", images, {"LW Image List 3"},
         {"LW Image List 8", "LW Image List 6", "LW Image List 3"}, 0},
        {"messages", messages, {"Info Messages 2"}, {"Info Messages 3", "Info Messages 2"}, 0},
        {"textures", textures, {"Texture Functions 3"},
         {"Texture Functions 5", "Texture Functions 3"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_answered = c.answered;
        // The log grows across calls, so it has to be emptied for each case or earlier requests
        // would be compared too.
        g_asked.clear();
        void *table = c.get(SomeNames);
        EXPECT_EQ(g_asked, c.asked);
        EXPECT_EQ(table, c.taken < 0 ? nullptr : static_cast<void *>(g_tables[c.taken]));
    }
}

#if !defined(_WIN32)
// On POSIX the desktop is the size the simulated host announces.
TEST(CenterPanelPos, CentresA320By250Panel) {
    struct Case {
        const char *desktop;
        int x, y;
    };
    // Half of what the panel leaves over: (1024 - 320) / 2 = 352 and (768 - 250) / 2 = 259. A
    // desktop narrower than the panel gives a negative position, (300 - 320) / 2 = -10, with no
    // clamping to 0. Odd remainders lose the half: 1601 / 2 = 800 and 831 / 2 = 415.
    const Case cases[] = {{"1024x768", 352, 259}, {"300x768", -10, 259}, {"1921x1081", 800, 415}};
    for (const auto &c : cases) {
        // The variable changes between cases, so the size has to be read anew by each call; a
        // cached one would fail the second case.
        setenv("HOSTSIM_DESKTOP", c.desktop, 1);
        int x = 0, y = 0;
        pmd::CenterPanelPos(&x, &y);
        EXPECT_EQ(x, c.x) << c.desktop;
        EXPECT_EQ(y, c.y) << c.desktop;
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // size.
    unsetenv("HOSTSIM_DESKTOP");
}
#else
// Under wine the real desktop window answers: 1024 x 768.
TEST(CenterPanelPos, CentresOnTheRealDesktop) {
    int x = 0, y = 0;
    pmd::CenterPanelPos(&x, &y);
    EXPECT_EQ(x, 352);
    EXPECT_EQ(y, 259);
}
#endif

TEST(LastUsedDirectory, StartsEmptyAndHoldsTheRequesterLength) {
    EXPECT_STREQ(pmd::LastUsedDirectory(), "");
    // The longest text that fits, as one character of the buffer goes to the terminator.
    std::string full(pmd::kLastDirLength - 1, 'd');
    // Written through one call's pointer and read through another's, so both calls have to return
    // the same lasting buffer.
    std::snprintf(pmd::LastUsedDirectory(), pmd::kLastDirLength, "%s", full.c_str());
    EXPECT_EQ(std::string(pmd::LastUsedDirectory()), full);
    // The buffer outlives the test, and the first check here needs it empty, for example when
    // tests are repeated in one process.
    pmd::LastUsedDirectory()[0] = '\0';
}

TEST(Alloc, InjectedFailuresAndOwnership) {
    // Compared with a starting count rather than 0, so allocations held from elsewhere do not
    // matter. The inner block destroys the tables before the count is taken again.
    const long before = pmd::OutstandingAllocations();
    {
        // Counting starts at this call: 2 picks the second allocation from here. With false only
        // that one fails; with true, as further down, it and the later ones fail until the setting
        // is changed.
        pmd::SetAllocFailure(2, false);
        pmd::Table<int> first(4), second(4), third(4);
        EXPECT_EQ(first.size(), 4u);
        EXPECT_TRUE(second.empty());  // the second allocation failed alone
        EXPECT_EQ(third.size(), 4u);
        pmd::SetAllocFailure(2, true);
        pmd::Table<int> a(1), b(1), c(1);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(b.empty());
        EXPECT_TRUE(c.empty());
        // Switches the injection off; the Resize below would otherwise still fail.
        pmd::SetAllocFailure(0, false);
        EXPECT_TRUE(first.Resize(8));
        // Element 7 did not exist before the growth from 4 to 8, so this shows that added elements
        // are zeroed.
        EXPECT_EQ(first[7], 0);
        EXPECT_EQ(pmd::AllocZeroed(SIZE_MAX / 2, 4), nullptr);  // overflowing product
    }
    EXPECT_EQ(pmd::OutstandingAllocations(), before);
}

}  // namespace
