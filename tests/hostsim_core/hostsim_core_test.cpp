// The simulated Modeler's core: module files, services, the scene as the
// services show it, the import request and surface chunks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "hostsim/hostsim.h"
#include "hostsim/impl.h"
#include "tests/support/test_support.h"

using namespace hostsim;

namespace {

// Keeps everything in DefaultModulePath() up to and including the last slash of either kind, then
// appends the file name, so "out/x.p" and "probe_module.p" give "out/probe_module.p". Without a
// slash, find_last_of answers npos, npos + 1 wraps to 0, and the bare file name is left.
std::string BesideTests(const std::string &file) {
    std::string path = DefaultModulePath();
    return path.substr(0, path.find_last_of("/\\") + 1) + file;
}

// Asks the global function for a service and casts the untyped answer. The cast is unchecked, so T
// has to be the table or function type that belongs to the name. Host::Global() takes no host
// argument, so the tests construct their Host before the first call. A removed or unknown name
// yields null.
template <class T>
T *Service(const char *name) {
    return reinterpret_cast<T *>(Host::Global()(name, 0));
}

// ---- module files -------------------------------------------------------

TEST(ModuleFile, DescriptorAndServerTableAsTheHostSeesThem) {
    // LoadModule fills error only for the failure message here; the assertion stops the test,
    // because everything after it reads through the descriptor of a loaded module.
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(DefaultModulePath(), &error)) << error;
    const ModuleDescriptor *d = host.Descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->sysSync, 0x04121994u);
    EXPECT_EQ(d->sysVersion, 3);
    EXPECT_EQ(d->sysMachine, 0x300u);
    // The server data is a small number carried in a pointer. It is compared as a pointer value
    // and must not be dereferenced.
    EXPECT_EQ(host.impl().serverData, reinterpret_cast<void *>(4));

    using Tags = std::vector<std::pair<std::string, uint32_t>>;
    // Tag lists are compared as ordered vectors, so a server with both tags has to list "spol"
    // before "Duradurud"; the same pairs in the other order would fail.
    const Tags tool = {{"Duradurud", 0x00020000u}};
    const Tags spol = {{"spol", 0x00050000u}, {"Duradurud", 0x00020000u}};
    // One row per server. hasTags is kept apart from tags so that a server with no tag list at all
    // can be told from one whose list is merely empty.
    struct Row {
        const char *className, *name;
        bool hasTags;
        Tags tags;
    };
    // The rows stand in the order of the module's own server table, since the loop below matches
    // them by index. A server added to the module needs its row at the same position here.
    const std::vector<Row> expected = {
        {"ObjectLoader", "Morv_PMD_Loader", false, {}},
        {"CommandSequence", "PMD_Exporter", true, tool},
        {"CommandSequence", "PMD_IK_Chain", true, spol},
        {"CommandSequence", "PMD_IK_Param", true, spol},
        {"CommandSequence", "PMD_Bn_Param", true, spol},
        {"CommandSequence", "PMD_Bn_Parent", true, spol},
        {"CommandSequence", "PMD_Bn_Info", true, spol},
        {"CommandSequence", "PMD_Bn_Refine", true, tool},
        {"CommandSequence", "PMD_PntNorm", true, tool},
        {"CommandSequence", "PMD_Bn_SelType", true, tool},
        {"CommandSequence", "PMD_Bn_SelIK", true, spol},
        {"CommandSequence", "PMD_Bn_Init", true, tool},
        {"CommandSequence", "PMD_X_Loader", true, tool},
        {"ObjectLoader", "Morv_PMX_Loader", false, {}},
        {"CommandSequence", "PMX_Exporter", true, tool},
    };
    // The sizes are asserted before the loop because it indexes the host's copy, the expected rows
    // and the module's raw table with the same i.
    const std::vector<ServerInfo> servers = host.Servers();
    ASSERT_EQ(servers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(servers[i].className, expected[i].className);
        EXPECT_EQ(servers[i].name, expected[i].name);
        EXPECT_EQ(servers[i].hasTags, expected[i].hasTags);
        EXPECT_EQ(servers[i].tags, expected[i].tags);
        EXPECT_NE(d->serverDefs[i].activate, nullptr);
    }
    // The raw table ends with a record of nulls right behind the last server: with 15 expected
    // rows that is index 15. Code that walks the table without a count depends on this end.
    const ServerRecord &end = d->serverDefs[expected.size()];
    EXPECT_EQ(end.className, nullptr);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.activate, nullptr);
    EXPECT_EQ(end.tagInfo, nullptr);
    // The end entry of each tag list is ("", 0).
    const ServerTagInfo &spolEnd = d->serverDefs[2].tagInfo[2];
    // Server 2 is PMD_IK_Chain, whose two tags sit at 0 and 1, so entry 2 has to be the end of its
    // list.
    EXPECT_STREQ(spolEnd.string, "");
    EXPECT_EQ(spolEnd.tag, 0u);

    // An unknown server name is answered with -1, which keeps it apart from the 0 of an activation
    // that ran. The null argument is fine here because no server gets to see it.
    EXPECT_EQ(host.Activate("CommandSequence", "No_Such_Server", nullptr), -1);
    // From here on the test asks the host again instead of reading d, since the descriptor goes
    // with the module: Descriptor() turns null and the server list empties.
    host.UnloadModule();
    EXPECT_FALSE(host.ModuleLoaded());
    EXPECT_EQ(host.Descriptor(), nullptr);
    EXPECT_TRUE(host.Servers().empty());
}

// Two stages of refusal are covered. A text file and a missing file fail as "cannot load", while
// the third is a library that loads but whose descriptor carries the wrong sync word. In each case
// the host must end up as if nothing had been loaded.
TEST(ModuleFile, RefusesWhatIsNotAModuleWithAReason) {
    testsupport::TempDir dir;
    const std::string text = dir.File("notes.p");
    ASSERT_TRUE(testsupport::WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd'}));
    struct Case {
        std::string path, reasonPart;
    };
    const std::vector<Case> cases = {
        {text, "cannot load"},
        {dir.File("missing.p"), "cannot load"},
        {BesideTests("probe_badsync.p"), "sync word"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a fresh host, so that a half-done load from one case cannot influence the
        // next one.
        Host host;
        std::string error;
        EXPECT_FALSE(host.LoadModule(c.path, &error));
        // Only part of the reason is looked for. The rest of the text may hold details that vary,
        // such as the path, and it is printed when the search fails.
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        EXPECT_FALSE(host.ModuleLoaded());
        EXPECT_TRUE(host.Servers().empty());
    }
}

TEST(ModuleFile, StartupOnceAndShutdownOnUnloadWithTheSameData) {
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
    // The command runs twice to show that activation does not start the module again: both runs
    // must report one startup. Each run leaves two messages, and the unload adds a fifth.
    EXPECT_EQ(host.RunCommand("Probe_Count"), 0);
    EXPECT_EQ(host.RunCommand("Probe_Count"), 0);
    host.UnloadModule();
    const auto &m = host.Messages();
    ASSERT_EQ(m.size(), 5u);
    // Messages 0 and 2 open the two runs and carry the startup count; 1 and 3 follow them and tell
    // whose data the server received. That makes 2 * 2 messages before the one from shutdown at
    // index 4.
    for (int i : {0, 2}) {
        EXPECT_EQ(m[i].text, "startups");
        EXPECT_EQ(m[i].second, "1");
        EXPECT_EQ(m[i + 1].second, "startup's");
    }
    EXPECT_EQ(m[4].text, "shutdown");
    EXPECT_EQ(m[4].second, "same data");
    EXPECT_TRUE(host.ContractViolations().empty());
}

// Drivers that run many sessions on one loaded module: the session goes,
// the module (and what it keeps between activations) stays.
TEST(ModuleFile, ClearSessionKeepsTheModuleLoaded) {
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
    EXPECT_EQ(host.RunCommand("Probe_Count"), 0);
    host.scene().NewObject("gone");
    // One answer of each kind is queued beside a scene object and the messages of a run, so that
    // ClearSession has something of every sort to drop.
    host.QueueRequesterAnswer({true, "C:\\a.pmd"});
    PanelAnswer answer;
    host.QueuePanelAnswer(answer);
    host.ClearSession();
    EXPECT_TRUE(host.scene().objects.empty());
    EXPECT_EQ(host.scene().Current(), nullptr);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_TRUE(host.AskedServices().empty());
    // The requester is fetched after the AskedServices check on purpose: asking for a service
    // records its name, so doing it earlier would make that list non-empty.
    auto *request = Service<LWFileReqFunc>("File Request");
    char name[16] = "", path[16] = "", full[16] = "";
    EXPECT_EQ(request("t", name, path, full, 16), 0);  // the answer went: the user cancels
    ASSERT_TRUE(host.ModuleLoaded());
    // The message list starts from nothing after ClearSession, so the two messages of this run are
    // at 0 and 1. The startup count comes from the module itself and would show 2 if the session
    // change had loaded it anew.
    EXPECT_EQ(host.RunCommand("Probe_Count"), 0);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].text, "startups");
    EXPECT_EQ(host.Messages()[0].second, "1");  // no second startup

    // ClearQueuedAnswers drops the scripted answers without ending the session. The request
    // pointer obtained earlier stays in use, and finding no answer it reports a cancel.
    host.QueueRequesterAnswer({true, "C:\\b.pmd"});
    host.ClearQueuedAnswers();
    EXPECT_EQ(request("t", name, path, full, 16), 0);
}

// ---- services -----------------------------------------------------------

TEST(Services, EveryNameAnsweredRemovableAndRecorded) {
    // "System ID" and "Product Info" are left out of the list because they answer numbers instead
    // of tables; a test of their own covers them.
    Host host;
    // The panel service is installed with the panels.
    const std::vector<std::string> names = {
        "Info Messages 2", "LWM: State Query 3", "Scene Objects 4",    "File Request 2",
        "File Request",    "Surface Functions 2", "Texture Functions 3", "LW Image List 3",
        "Directory Info"};
    // Every name goes through three states: answered, removed and restored. Leaving one removed
    // would not disturb the later names but would break the check that each comes back.
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(Host::Global()(name.c_str(), 0), nullptr);
        host.RemoveService(name);
        EXPECT_EQ(Host::Global()(name.c_str(), 0), nullptr);
        host.RestoreService(name);
        EXPECT_NE(Host::Global()(name.c_str(), 0), nullptr);
    }
    // Names have to match exactly, including the number at their end. "Info Messages" without its
    // 2 and "Scene Objects 3" get null, although a table exists under a neighbouring name.
    EXPECT_EQ(Host::Global()("Info Messages", 0), nullptr);
    EXPECT_EQ(Host::Global()("Scene Objects 3", 0), nullptr);
    ASSERT_FALSE(host.AskedServices().empty());
    // The record keeps the order of asking and includes names that were refused: the front is the
    // first name of the loop, the back is the unanswered "Scene Objects 3".
    EXPECT_EQ(host.AskedServices().front(), "Info Messages 2");
    EXPECT_EQ(host.AskedServices().back(), "Scene Objects 3");
    host.ClearAskedServices();
    EXPECT_TRUE(host.AskedServices().empty());
}

// A 9.6 host answers the 9.6 names of three tables with the table it gives
// under the older name; a host 8 knows the older names only. Removing the
// service takes every name, removing a name only that one.
TEST(Services, NinePointSixNamesInAHost9Only) {
    const std::pair<const char *, const char *> names[] = {
        {"Scene Objects 6", "Scene Objects 4"},
        {"Surface Functions 4", "Surface Functions 2"},
        {"LW Image List 6", "LW Image List 3"},
    };
    for (const auto &[newer, older] : names) {
        SCOPED_TRACE(newer);
        Host host;
        host.SetHostVersion(9, 0);
        // The address under the older name is the reference for the whole case. Changing the host
        // version must change which names are answered, while the table under the older name stays
        // where it is.
        void *table = Host::Global()(older, 0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(Host::Global()(newer, 0), table);
        host.SetHostVersion(8, 0);
        EXPECT_EQ(Host::Global()(newer, 0), nullptr);
        EXPECT_EQ(Host::Global()(older, 0), table);
        host.SetHostVersion(9, 0);
        // RemoveServiceName hides this single name, so the older one still gives the table.
        // RemoveService, used below, works on the service behind a name and so takes both.
        host.RemoveServiceName(newer);
        EXPECT_EQ(Host::Global()(newer, 0), nullptr);
        EXPECT_EQ(Host::Global()(older, 0), table);
        // RestoreService also undoes the removal of a single name. Without this step the next
        // check could not tell whether RemoveService had reached the newer name by way of the
        // older.
        host.RestoreService(newer);
        host.RemoveService(older);
        EXPECT_EQ(Host::Global()(newer, 0), nullptr);
        EXPECT_EQ(Host::Global()(older, 0), nullptr);
        host.RestoreService(older);
        // The same removal is repeated from the newer name, to show that either name can stand for
        // the service in both RemoveService and RestoreService.
        host.RemoveService(newer);
        EXPECT_EQ(Host::Global()(older, 0), nullptr);
        host.RestoreService(newer);
        EXPECT_EQ(Host::Global()(older, 0), table);
    }
}

TEST(Services, SystemIdAndProductInfoAreValues) {
    Host host;
    // These services return their number in the pointer itself. The cast goes through uintptr_t
    // and keeps the low 32 bits, so a removed service, which answers null, reads as 0.
    auto value = [](const char *name) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Host::Global()(name, 0)));
    };
    EXPECT_EQ(value("System ID") & LWSYS_TYPEBITS, LWSYS_MODELER);
    host.SetSystemId(0x00000123u);
    EXPECT_EQ(value("System ID"), 0x00000123u);
    host.SetProductInfo(0x12345678u);
    EXPECT_EQ(value("Product Info"), 0x12345678u);
    host.SetHostVersion(9, 1532);
    // SetHostVersion replaces two fields and keeps the other bits. The major version goes to bits
    // 20-23 and the build to bits 4-15: 0x12345678 with both fields cleared is 0x12040008, 9 adds
    // 0x00900000 and 1532 (0x5FC) adds 0x5FC0, giving 0x12945FC8.
    EXPECT_EQ(value("Product Info"), (0x12345678u & ~0x00F0FFF0u) | (9u << 20) | (1532u << 4));
    EXPECT_EQ(host.MajorVersion(), 9);
    EXPECT_EQ(LWINF_GETBUILD(value("Product Info")), 1532u);
    host.RemoveService("Product Info");
    EXPECT_EQ(value("Product Info"), 0u);
}

#if !defined(_WIN32)
// The module reads the desktop through the platform layer, which takes the
// host's size on POSIX (wine has a real desktop).
TEST(Services, DesktopSizeReachesThePlatformLayer) {
    Host host;
    // The size travels as text in an environment variable, in the form width x height. The second
    // call has to overwrite the first value, and the variable is read again each time because the
    // old string may no longer be the current one.
    host.SetDesktopSize(300, 200);
    ASSERT_NE(std::getenv("HOSTSIM_DESKTOP"), nullptr);
    EXPECT_STREQ(std::getenv("HOSTSIM_DESKTOP"), "300x200");
    host.SetDesktopSize(1024, 768);
    EXPECT_STREQ(std::getenv("HOSTSIM_DESKTOP"), "1024x768");
}
#endif

TEST(Services, MessagesAreRecordedWithBothLines) {
    Host host;
    auto *msg = Service<LWMessageFuncs>("Info Messages 2");
    msg->info("PMD Loader", "Done.");
    // A null second line and an empty one are different: this call must leave hasSecond false,
    // while the "" of the warning below must set it. A test that compared only the text could not
    // see the difference.
    msg->error("can't alloc memory", nullptr);
    msg->warning("Only for 1 Layer", "");
    const auto &m = host.Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, MessageKind::Info);
    EXPECT_EQ(m[0].text, "PMD Loader");
    EXPECT_TRUE(m[0].hasSecond);
    EXPECT_EQ(m[0].second, "Done.");
    EXPECT_EQ(m[1].kind, MessageKind::Error);
    EXPECT_FALSE(m[1].hasSecond);
    EXPECT_EQ(m[2].kind, MessageKind::Warning);
    EXPECT_TRUE(m[2].hasSecond);
    host.ClearMessages();
    EXPECT_TRUE(host.Messages().empty());
}

// ---- scene through the state query and scene objects ----------------------

TEST(SceneObjects, ObjectsLayersAndNamesAsTheServicesReportThem) {
    Host host;
    auto *query = Service<LWStateQueryFuncs>("LWM: State Query 3");
    auto *objects = Service<LWObjectFuncs>("Scene Objects 4");
    // With no object open, the query answers null instead of an empty string, and so does the
    // layer list.
    EXPECT_EQ(query->object(), nullptr);
    EXPECT_EQ(query->layerList(OPLYR_FG, nullptr), nullptr);

    Scene &scene = host.scene();
    // An empty name makes the scene invent one with a running number. The reference names must
    // differ too, since they are what identifies an object that has no file yet.
    Object *first = scene.NewObject("");
    Object *second = scene.NewObject("");
    EXPECT_EQ(first->userName, "Unnamed1");
    EXPECT_EQ(second->userName, "Unnamed2");
    EXPECT_NE(first->refName, second->refName);
    ASSERT_EQ(objects->numObjects(), 2);
    EXPECT_EQ(objects->filename(1), nullptr);
    ASSERT_NE(objects->refName(1), nullptr);
    // The reference name of an unsaved object starts with the byte 7. The index 1 is the second
    // object, because the object services count from 0.
    EXPECT_EQ(objects->refName(1)[0], '\x07');
    EXPECT_STREQ(query->object(), objects->refName(1));  // unsaved: its reference name
    // Layer lists are text and count from 1, while layerExists, layerName and layerMesh count from
    // 0. The new object's single layer is therefore "1" here and index 0 two lines below.
    EXPECT_STREQ(query->layerList(OPLYR_FG, nullptr), "1");
    EXPECT_EQ(objects->maxLayers(1), 1);
    EXPECT_EQ(objects->layerExists(1, 0), 1);

    // Once the object has a file name, object() gives that in place of the reference name. The
    // second object is the one asked about, since a newly made object becomes current.
    second->filename = "C:\\models\\a.pmd";
    EXPECT_STREQ(query->object(), "C:\\models\\a.pmd");
    EXPECT_STREQ(objects->filename(1), "C:\\models\\a.pmd");
    // LayerAt makes the layer when it is not there yet. Going straight to index 4 raises maxLayers
    // to 5 without creating the layers between, which the checks on index 3 rely on.
    second->LayerAt(4).name = "Four";
    second->LayerAt(4).hasName = true;
    // Called for its side effect alone: layer 2 now exists but has no name.
    second->LayerAt(2);
    // The sets hold indexes from 0, so {0, 2, 4} is reported as "1 3 5" and {1} as "2". An empty
    // set gives null, not "".
    scene.foreground = {0, 2, 4};
    scene.background = {1};
    EXPECT_STREQ(query->layerList(OPLYR_FG, nullptr), "1 3 5");
    EXPECT_STREQ(query->layerList(OPLYR_BG, nullptr), "2");
    scene.background.clear();
    EXPECT_EQ(query->layerList(OPLYR_BG, nullptr), nullptr);
    EXPECT_EQ(objects->maxLayers(1), 5);
    EXPECT_EQ(query->numLayers(), 5);
    EXPECT_EQ(objects->layerExists(1, 3), 0);
    EXPECT_EQ(objects->layerMesh(1, 3), nullptr);
    EXPECT_STREQ(objects->layerName(1, 4), "Four");
    // Both answers are null for different reasons: layer 2 exists without a name, layer 3 does not
    // exist. A caller that has to tell them apart needs layerExists.
    EXPECT_EQ(objects->layerName(1, 2), nullptr);
    EXPECT_EQ(objects->layerName(1, 3), nullptr);
    // Two objects are open, so index 2 is one past the end and -1 one before the start. Both are
    // answered with null.
    EXPECT_EQ(objects->filename(2), nullptr);
    EXPECT_EQ(objects->userName(-1), nullptr);
    scene.selectionMode = kSelectionPoints;
    EXPECT_EQ(query->mode(LWM_MODE_SELECTION), kSelectionPoints);

    // Map lists of the current object, per type, in creation order.
    second->GetVMap(LWVMAP_MORF, "3_smile", 3);
    second->GetVMap(LWVMAP_WGHT, "arm", 1);
    second->GetVMap(LWVMAP_MORF, "1_blink", 3);
    // GetVMap finds before it makes: asking again for a type and name that exist returns the same
    // map, so the count of morph maps below stays at two.
    EXPECT_EQ(second->GetVMap(LWVMAP_MORF, "3_smile", 3), second->FindVMap(LWVMAP_MORF, "3_smile"));
    // A morph map on the other object, which must not show up in the counts: numVMaps and vmapName
    // take no object and answer for the current one.
    first->GetVMap(LWVMAP_MORF, "other", 3);
    // The index runs within one type. The weight map "arm" was created between the two morph maps,
    // yet "1_blink" is morph 1 and "arm" is weight 0.
    ASSERT_EQ(objects->numVMaps(LWVMAP_MORF), 2);
    EXPECT_STREQ(objects->vmapName(LWVMAP_MORF, 0), "3_smile");
    EXPECT_STREQ(objects->vmapName(LWVMAP_MORF, 1), "1_blink");
    EXPECT_EQ(objects->vmapDim(LWVMAP_WGHT, 0), 1);
    EXPECT_EQ(objects->vmapName(LWVMAP_MORF, 2), nullptr);
    EXPECT_EQ(objects->numVMaps(LWVMAP_TXUV), 0);
}

TEST(SceneModel, ElementsMapsAndSurfacesStayConsistent) {
    // The scene model is used here directly, without a Host or its services, so a failure points
    // at the model itself.
    Scene scene;
    Object *o = scene.NewObject("box");
    EXPECT_EQ(o->userName, "box");
    EXPECT_EQ(o->maxLayers, 1);
    ASSERT_NE(o->FindLayer(0), nullptr);
    EXPECT_TRUE(o->FindLayer(0)->points.empty());
    EXPECT_EQ(scene.Current(), o);
    EXPECT_EQ(scene.foreground, std::set<int>{0});

    const float p[3] = {1, 2, 3};
    // AddPoint does not merge equal positions: a and b are two points, which the later count of
    // two in the pool confirms. Adding to layer 2 also creates that layer and makes maxLayers 3.
    Point *a = o->AddPoint(2, p);
    Point *b = o->AddPoint(2, p);
    EXPECT_EQ(o->maxLayers, 3);
    EXPECT_EQ(o->FindLayer(1), nullptr);  // a slot below is not a layer
    Polygon *line = o->AddPolygon(2, LWPOLTYPE_BONE, {a, b});
    VMap *w = o->GetVMap(LWVMAP_WGHT, "arm", 1);
    w->values[a] = {1.0f};
    w->values[b] = {0.5f};
    // Removing a point marks it, takes it out of its layer's list and erases its value from the
    // maps. The point itself stays in the pool, which is why a can still be read on the next line.
    o->RemovePoint(a);
    EXPECT_TRUE(a->removed);
    EXPECT_EQ(o->FindLayer(2)->points, std::vector<Point *>{b});
    EXPECT_EQ(w->values.count(a), 0u);
    EXPECT_EQ(w->values.count(b), 1u);
    o->RemovePolygon(line);
    EXPECT_TRUE(o->FindLayer(2)->polygons.empty());
    EXPECT_EQ(o->pointPool.size(), 2u);  // identifiers stay valid

    EXPECT_EQ(o->FindVMap(LWVMAP_WGHT, "leg"), nullptr);
    EXPECT_EQ(o->FindVMap(LWVMAP_MORF, "arm"), nullptr);
    // A map is identified by type and name; the dimension counts only when the map is made. Asking
    // with 3 returns the existing map, whose dimension remains 1.
    EXPECT_EQ(o->GetVMap(LWVMAP_WGHT, "arm", 3)->dim, 1);  // the map that exists
    Surface *s = o->AddSurface("surf000");
    EXPECT_EQ(o->AddSurface("surf000"), s);
    EXPECT_EQ(o->FindSurface("surf000"), s);
    EXPECT_EQ(o->FindSurface("surf001"), nullptr);
    EXPECT_EQ(s->owner, o);
    // The second argument decides whether a missing texture is created. With false the call is a
    // plain lookup, so this check leaves the surface without a texture and the next line makes it.
    EXPECT_EQ(s->TextureOf("BaseColor", false), nullptr);
    Texture *t = s->TextureOf("BaseColor", true);
    EXPECT_EQ(s->TextureOf("BaseColor", false), t);
}

// A layer built from polygons given by their corner positions; equal
// positions are one point.
class MeshInfoTest : public ::testing::Test {
protected:
    using Pos = std::array<float, 3>;
    // The host is a member and so already exists when the service is asked for. The object made
    // here is the first one, which is why Mesh() can use object index 0.
    void SetUp() override {
        object = host.scene().NewObject("mesh");
        objects = Service<LWObjectFuncs>("Scene Objects 4");
    }
    // Finds or makes the point at a position, comparing the floats exactly. Looking up a position
    // that is not there adds a point to layer 0, so a test that counts points must name all its
    // positions before it counts.
    Point *At(const Pos &p) {
        auto it = points.find(p);
        if (it != points.end()) return it->second;
        return points[p] = object->AddPoint(0, p.data());
    }
    // Turns the corners into points in the order given and adds the polygon to layer 0. That order
    // is the winding, which decides on which side the polygon's normal lies.
    Polygon *Add(const std::vector<Pos> &corners, LWID type = LWPOLTYPE_FACE) {
        std::vector<Point *> list;
        for (const Pos &c : corners) list.push_back(At(c));
        return object->AddPolygon(0, type, list);
    }
    // The caller owns the result and has to end it with destroy(); until then the host lists it
    // among its live mesh infos. The function pointers are those of the host version set at the
    // time of the call.
    LWMeshInfo *Mesh() { return objects->layerMesh(0, 0); }
    // A point identifier is the address of the Point itself, so both directions are plain casts.
    // Like At, this adds the point when the position is new.
    LWPntID Id(const Pos &p) { return reinterpret_cast<LWPntID>(At(p)); }

    Host host;
    Object *object = nullptr;
    LWObjectFuncs *objects = nullptr;
    // Positions already turned into points. The pointers belong to the object in the host's scene;
    // the map only finds them again.
    std::map<Pos, Point *> points;
};

// A scan goes on while its callback returns 0; any other value stops it and becomes the result of
// the scan. The 7 comes with the third call, so a scan over six points must return 7 with the
// counter at 3.
size_t CountUntilThird(void *data, LWPntID) { return ++*static_cast<int *>(data) == 3 ? 7 : 0; }
// Returns 0 throughout, so the scan visits every polygon and itself ends with 0.
size_t CollectPolygons(void *data, LWPolID p) {
    static_cast<std::vector<LWPolID> *>(data)->push_back(p);
    return 0;
}

TEST_F(MeshInfoTest, ScansTagsAndVertices) {
    Polygon *quad = Add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The line shares the quad's corner at the origin: 4 points from the quad, 1 new one from the
    // line and the loose point below make the 6 that are counted.
    Polygon *bone = Add({{0, 0, 0}, {0, 0, 5}}, LWPOLTYPE_BONE);
    bone->tags[LWPTAG_PART] = "arm";
    At({9, 9, 9});
    LWMeshInfo *mesh = Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->numPoints(mesh), 6);
    EXPECT_EQ(mesh->numPolygons(mesh), 2);
    int seen = 0;
    EXPECT_EQ(mesh->scanPoints(mesh, CountUntilThird, &seen), 7);
    EXPECT_EQ(seen, 3);
    std::vector<LWPolID> polys;
    EXPECT_EQ(mesh->scanPolys(mesh, CollectPolygons, &polys), 0);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0], reinterpret_cast<LWPolID>(quad));
    EXPECT_EQ(mesh->polType(mesh, polys[1]), LWPOLTYPE_BONE);
    EXPECT_EQ(mesh->polSize(mesh, polys[0]), 4);
    EXPECT_EQ(mesh->polVertex(mesh, polys[0], 2), Id({1, 1, 0}));
    // A quad has corners 0 to 3. Both the index one past the end and a negative one are answered
    // with null, not with a neighbouring corner.
    EXPECT_EQ(mesh->polVertex(mesh, polys[0], 4), nullptr);
    EXPECT_EQ(mesh->polVertex(mesh, polys[0], -1), nullptr);
    EXPECT_STREQ(mesh->polTag(mesh, polys[1], LWPTAG_PART), "arm");
    EXPECT_EQ(mesh->polTag(mesh, polys[0], LWPTAG_PART), nullptr);
    LWFVector pos = {0, 0, 0};
    mesh->pntBasePos(mesh, Id({0, 0, 5}), pos);
    EXPECT_EQ(pos[2], 5.0f);

    // The polygon is removed while the mesh info is open, and the same mesh info then counts one
    // polygon: it shows the layer as it is now, not as it was when it was handed out.
    object->RemovePolygon(quad);
    EXPECT_EQ(mesh->numPolygons(mesh), 1);
    EXPECT_TRUE(quad->removed);
    mesh->destroy(mesh);
    // Destroying the mesh info also has to take it off the host's list. An entry left there at the
    // end of an activation is reported as a breach.
    EXPECT_TRUE(host.impl().liveMeshInfos.empty());
}

// The host writes floats through the module's pointers: one that cannot
// hold a float where it points (a field of a packed record) is a breach.
TEST_F(MeshInfoTest, MisalignedFloatBuffersAreBreaches) {
    host.SetHostVersion(9, 2000);  // with the point-normal query
    At({1, 2, 3});
    LWMeshInfo *mesh = Mesh();
    ASSERT_NE(mesh, nullptr);
    // The buffer itself is aligned to 4, so bytes + 4 is a proper place for floats and bytes + 3
    // is not. Twenty bytes leave room for three floats at either offset.
    alignas(4) unsigned char bytes[20] = {0};
    mesh->pntBasePos(mesh, Id({1, 2, 3}), reinterpret_cast<float *>(bytes + 4));
    EXPECT_TRUE(host.ContractViolations().empty());
    float aligned[3];
    // The floats are copied out of the byte array instead of being read through a cast pointer,
    // since the array was not declared as floats.
    std::memcpy(aligned, bytes + 4, sizeof aligned);
    EXPECT_EQ(aligned[1], 2.0f);
    // One row per function that writes floats. The lambdas capture nothing and so convert to plain
    // function pointers, which lets one loop call functions with different parameters.
    struct Case {
        const char *operation;
        void (*call)(LWMeshInfo *, LWPntID, float *);
    } cases[] = {
        {"pntBasePos", [](LWMeshInfo *m, LWPntID p, float *v) { m->pntBasePos(m, p, v); }},
        {"pntVGet", [](LWMeshInfo *m, LWPntID p, float *v) { m->pntVGet(m, p, v); }},
        {"pntVIDGet", [](LWMeshInfo *m, LWPntID p, float *v) { m->pntVIDGet(m, p, v, nullptr); }},
        {"pntBaseNormal", [](LWMeshInfo *m, LWPntID p, float *v) { m->pntBaseNormal(m, nullptr, p, v); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        // The list is emptied before each call, so the single entry that follows must come from
        // this function. pntVGet has no map selected and pntVIDGet gets a null map, yet the buffer
        // is what must be reported.
        host.ClearContractViolations();
        c.call(mesh, Id({1, 2, 3}), reinterpret_cast<float *>(bytes + 3));
        ASSERT_EQ(host.ContractViolations().size(), 1u);
        EXPECT_EQ(host.ContractViolations()[0], std::string(c.operation) + ": buffer at a misaligned address");
    }
    host.ClearContractViolations();
    mesh->destroy(mesh);
}

TEST_F(MeshInfoTest, VertexMapsAreObjectWide) {
    const Pos a = {0, 0, 0}, b = {1, 0, 0};
    At(a);
    At(b);
    // Values are written straight into the model's maps, keyed by point, and then read back
    // through the mesh info. Point a has only a texture value and point b only a weight.
    object->GetVMap(LWVMAP_TXUV, "Texture", 2)->values[At(a)] = {0.25f, 0.75f};
    VMap *weight = object->GetVMap(LWVMAP_WGHT, "arm", 1);
    weight->values[At(b)] = {0.5f};
    LWMeshInfo *mesh = Mesh();
    void *uv = mesh->pntVLookup(mesh, LWVMAP_TXUV, "Texture");
    ASSERT_NE(uv, nullptr);
    // A lookup needs both type and name to match: "Texture" exists, but not as a weight map.
    EXPECT_EQ(mesh->pntVLookup(mesh, LWVMAP_WGHT, "Texture"), nullptr);
    // Selecting a map returns its dimension, here 2, and makes it the one the following pntVGet
    // calls read.
    EXPECT_EQ(mesh->pntVSelect(mesh, uv), 2);
    float v[3] = {-1, -1, -1};
    EXPECT_EQ(mesh->pntVGet(mesh, Id(a), v), 1);
    EXPECT_EQ(v[0], 0.25f);
    EXPECT_EQ(v[1], 0.75f);
    EXPECT_EQ(v[2], -1.0f);  // no more than the map's dimension
    // Point b has no value in the selected texture map, and a missing value is reported as 0
    // instead of being taken for zeros.
    EXPECT_EQ(mesh->pntVGet(mesh, Id(b), v), 0);
    float w = -1;
    // pntVIDGet names its map in the call, so the weight can be read while the texture map remains
    // selected.
    EXPECT_EQ(mesh->pntVIDGet(mesh, Id(b), &w, reinterpret_cast<void *>(weight)), 1);
    EXPECT_EQ(w, 0.5f);
    EXPECT_EQ(mesh->pntVIDGet(mesh, Id(a), &w, reinterpret_cast<void *>(weight)), 0);
    // A point of another object holds none of this object's values, also
    // where it has the number of one that does.
    Object other;
    const float far[3] = {9, 9, 9};
    other.AddPoint(0, far);
    // The second point of the other object gets the same number as b, the second point of this
    // one. The assertion guards that: without equal numbers the case would pass without testing
    // anything.
    const Point *twin = other.AddPoint(0, far);
    ASSERT_EQ(twin->number, At(b)->number);
    const LWPntID twinId = reinterpret_cast<LWPntID>(const_cast<Point *>(twin));
    w = -1;
    EXPECT_EQ(mesh->pntVIDGet(mesh, twinId, &w, reinterpret_cast<void *>(weight)), 0);
    EXPECT_EQ(w, -1.0f);
    // ... unless the map holds a value for that very point (aside, its number
    // being taken).
    weight->values[twin] = {0.125f};
    EXPECT_EQ(mesh->pntVIDGet(mesh, twinId, &w, reinterpret_cast<void *>(weight)), 1);
    EXPECT_EQ(w, 0.125f);
    EXPECT_EQ(mesh->pntVIDGet(mesh, Id(b), &w, reinterpret_cast<void *>(weight)), 1);
    EXPECT_EQ(w, 0.5f);
    // Every value asked for counts, answered or not, once the mesh info is gone.
    const uint64_t before = host.VertexMapQuestions();
    // Seven values were asked for: two with pntVGet and five with pntVIDGet, including those that
    // found nothing. pntVLookup and pntVSelect are not part of the count. The total moves when the
    // mesh info is destroyed, so it has to be read again after this line.
    mesh->destroy(mesh);
    EXPECT_EQ(host.VertexMapQuestions(), before + 7);
}

// The host's own normals: polygon normals over all corners (Newell), point
// normals weighted by each polygon's angle at the point, so they differ from
// an unweighted sum of face normals built from three corners.
TEST_F(MeshInfoTest, PointNormalsFromVersionNine) {
    // The two polygons at the origin stand at a right angle and share the edge from o to x. At o
    // both have 90 degrees and weigh the same; at x they have 45 and about 26.6 degrees, so the
    // weighting becomes visible there.
    const Pos o = {0, 0, 0}, x = {2, 0, 0}, y = {0, 2, 0}, z = {0, 0, 1};
    Polygon *wide = Add({o, x, y});   // +z; angles 90, 45, 45 degrees
    Polygon *narrow = Add({o, z, x}); // +y; angles 90, atan 2, atan 0.5
    wide->tags[LWPTAG_SURF] = "wide";
    narrow->tags[LWPTAG_SURF] = "narrow";
    // The angle decides whether the polygon beside is blended in. The normals here are 90 degrees
    // apart, 1.5708 in radians: 1.6 lets "wide" take in its neighbour, 0.5 keeps "narrow" to its
    // own normal.
    object->AddSurface("wide")->floats[SURF_SMAN] = {1.6};    // just over 90 degrees
    object->AddSurface("narrow")->floats[SURF_SMAN] = {0.5};
    Polygon *quad = Add({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}});
    Add({{7, 0, 0}, {7, 1, 0}, {8, 0, 0}});                    // swapped winding: -z
    // The diagonals (1, 1, 1) and (-1, 1, 0) have the cross product (-1, -1, 2), which is the
    // expected normal before scaling by the root of 6. The first three corners alone would give
    // (0, -1, 1), so a shortcut over three corners is caught.
    Add({{10, 0, 0}, {11, 0, 0}, {11, 1, 1}, {10, 1, 0}});     // not planar
    Add({{9, 9, 9}, {9, 9, 10}});                               // two points: no normal
    // The version is set before Mesh() is called because the table is filled for the host of that
    // moment; a host 8 leaves pntBaseNormal null. The second mesh info below is made after the
    // change to 9.
    host.SetHostVersion(8, 0);
    LWMeshInfo *old = Mesh();
    EXPECT_EQ(old->pntBaseNormal, nullptr);
    old->destroy(old);

    host.SetHostVersion(9, 0);
    LWMeshInfo *mesh = Mesh();
    ASSERT_NE(mesh->pntBaseNormal, nullptr);
    const double h = 1.0 / std::sqrt(2.0);
    // At x the polygon facing +y weighs a = 0.4636 and the one facing +z weighs q = 0.7854.
    // Divided by the length 0.9121, the normal becomes about (0, 0.508, 0.861).
    const double a = std::atan(0.5), q = std::atan(1.0);  // the angles at x
    const double ax = std::sqrt(a * a + q * q);
    const double s6 = std::sqrt(6.0);
    const LWPolID none = nullptr;
    auto id = [](Polygon *p) { return reinterpret_cast<LWPolID>(p); };
    struct Case {
        const char *what;
        LWPolID polygon;
        Pos point;
        // The cases expect 0 when there is no normal, 1 for a normal, and 2 when a polygon was
        // named whose surface does not smooth, so that its own normal is returned.
        int result;
        std::array<double, 3> normal;  // NaN: not to be read
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"equal angles", none, o, 1, {0, h, h}},
        {"weighted by angle", none, x, 1, {0, a / ax, q / ax}},
        {"one polygon", none, y, 1, {0, 0, 1}},
        {"one polygon, other side", none, z, 1, {0, 1, 0}},
        {"quad corner", none, {6, 1, 0}, 1, {0, 0, 1}},
        {"clockwise the other way", none, {8, 0, 0}, 1, {0, 0, -1}},
        {"every corner of a bent quad", none, {11, 1, 1}, 1, {-1 / s6, -1 / s6, 2 / s6}},
        {"only a line", none, {9, 9, 9}, 0, {nan, nan, nan}},
        {"smoothed with the polygon beside it", id(wide), o, 1, {0, h, h}},
        {"smoothed, weighted", id(wide), x, 1, {0, a / ax, q / ax}},
        {"beyond the smoothing angle", id(narrow), o, 1, {0, 1, 0}},
        {"a surface that does not smooth", id(quad), {6, 1, 0}, 2, {0, 0, 1}},
        {"a polygon without the point", id(quad), o, 0, {nan, nan, nan}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer starts with 7 in each place, so a NaN found afterwards was written by the
        // call and is not left over.
        LWFVector n = {7, 7, 7};
        EXPECT_EQ(mesh->pntBaseNormal(mesh, c.polygon, Id(c.point), n), c.result);
        for (int i = 0; i < 3; ++i) {
            // With the result 0 the host fills the buffer with NaN, so code that ignores the
            // result cannot mistake it for a direction. NaN is unequal to itself, hence the
            // separate check.
            if (std::isnan(c.normal[i])) EXPECT_TRUE(std::isnan(n[i]));
            else EXPECT_NEAR(n[i], c.normal[i], 1e-6);
        }
    }
    // A point of another layer has no normal in this one.
    Point *elsewhere = object->AddPoint(1, x.data());
    // The polygon in layer 1 gives the point a normal in its own layer. The 0 expected from the
    // mesh of layer 0 therefore comes from the layer and not from a point without polygons.
    object->AddPolygon(1, LWPOLTYPE_FACE,
                       {elsewhere, object->AddPoint(1, o.data()), object->AddPoint(1, y.data())});
    LWFVector n = {0, 0, 0};
    EXPECT_EQ(mesh->pntBaseNormal(mesh, none, reinterpret_cast<LWPntID>(elsewhere), n), 0);
    mesh->destroy(mesh);
}

// ---- the import request ---------------------------------------------------

struct DirectImport {
    // The request has to know its failure buffer before BeginImport is called. BeginImport then
    // supplies the functions and the data pointer that the tests call through, doing by hand what
    // a loader's activation would otherwise receive.
    explicit DirectImport(Host &host, const std::string &file) : host(host) {
        request.filename = file.c_str();
        request.failedBuf = failed;
        request.failedLen = sizeof failed;
        session = BeginImport(host.impl(), file, &request);
    }
    // Ends the session and tells whether done was called. It does not tell whether the import
    // succeeded: a request finished as failed also gives true.
    bool Finish() { return FinishImport(host.impl(), *session); }
    Host &host;
    char failed[256] = {0};
    // The request points at the failed array in this same struct, so a DirectImport has to stay
    // where it was built.
    LWObjectImport request{};
    std::unique_ptr<ImportSession> session;
};

TEST(Import, RequestBuildsTheObjectThatBecomesCurrent) {
    Host host;
    host.scene().NewObject("");  // an object already open
    const std::string file = "C:\\work\\models\\Gene_light.pmd";
    DirectImport im(host, file);
    LWObjectImport &r = im.request;
    // A layer call selects the layer for what follows, so the pivot and the parent go to layer 2.
    // The layers may come in any order: here the parent, layer 1, is named after its child.
    r.layer(r.data, 2, "Bones");
    const LWFVector pivot = {1, 2, 3};
    r.pivot(r.data, pivot);
    r.parent(r.data, 1);
    r.layer(r.data, 1, "Model");
    const LWFVector a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    // Elements of a braced list are evaluated from left to right, so p[0], p[1] and p[2] are made
    // in that order and match the layer's point list checked below.
    LWPntID p[3] = {r.point(r.data, a), r.point(r.data, b), r.point(r.data, c)};
    // vmap selects the map that the following vmapVal calls write to. The selection moves to "arm"
    // further down and then back, so the morph ends with values on two points and the weight map
    // with one.
    r.vmap(r.data, LWVMAP_MORF, 3, "3_smile");
    const float d[3] = {0, 0.1f, 0};
    r.vmapVal(r.data, p[2], d);
    r.vmap(r.data, LWVMAP_WGHT, 1, "arm");
    const float w = 0.6f;
    r.vmapVal(r.data, p[0], &w);
    r.vmap(r.data, LWVMAP_MORF, 3, "3_smile");  // selecting again reuses the map
    r.vmapVal(r.data, p[1], d);
    LWPolID face = r.polygon(r.data, LWPOLTYPE_FACE, 0, 3, p);
    r.polTag(r.data, face, LWPTAG_SURF, "surf000");
    // A null corner makes the polygon fail as a whole; the layer must still hold just the one face
    // at the end.
    const LWPntID withNull[2] = {p[0], nullptr};
    EXPECT_EQ(r.polygon(r.data, LWPOLTYPE_FACE, 0, 2, withNull), nullptr);
    // Naming layer 0 with an empty string still counts as naming it: hasName is set although the
    // name is "". Being the lowest layer, it is also the one found in the foreground afterwards.
    r.layer(r.data, 0, "");
    EXPECT_EQ(host.scene().objects.size(), 1u);  // nothing joins before done
    // The result has to be set before done, which reads it to decide whether the object joins the
    // scene.
    r.result = LWOBJIM_OK;
    r.done(r.data);
    // Current as soon as done returns.
    ASSERT_EQ(host.scene().objects.size(), 2u);
    EXPECT_EQ(host.scene().current, 1);
    EXPECT_TRUE(im.Finish());

    const Object &o = *host.scene().Current();
    EXPECT_EQ(o.filename, file);
    // The user name is the file name without directories and extension, and the backslashes have
    // to be understood on every platform.
    EXPECT_EQ(o.userName, "Gene_light");
    EXPECT_EQ(o.maxLayers, 3);
    EXPECT_EQ(host.scene().foreground, std::set<int>{0});
    ASSERT_NE(o.FindLayer(2), nullptr);
    EXPECT_EQ(o.FindLayer(2)->name, "Bones");
    EXPECT_EQ(o.FindLayer(2)->pivot[2], 3.0f);
    EXPECT_EQ(o.FindLayer(2)->parent, 1);
    EXPECT_TRUE(o.FindLayer(0)->hasName);
    EXPECT_EQ(o.FindLayer(0)->name, "");
    const Layer &model = *o.FindLayer(1);
    ASSERT_EQ(model.points.size(), 3u);
    ASSERT_EQ(model.polygons.size(), 1u);
    EXPECT_EQ(*model.polygons[0]->Tag(LWPTAG_SURF), "surf000");
    EXPECT_EQ(model.points[1]->pos[0], 1.0f);
    const VMap *smile = o.FindVMap(LWVMAP_MORF, "3_smile");
    ASSERT_NE(smile, nullptr);
    EXPECT_EQ(smile->values.size(), 2u);
    EXPECT_EQ(smile->values.at(model.points[2]), (std::vector<float>{0, 0.1f, 0}));
    EXPECT_EQ(o.FindVMap(LWVMAP_WGHT, "arm")->values.at(model.points[0]), std::vector<float>{0.6f});
    EXPECT_EQ(o.vmaps.size(), 2u);
}

// What a host refuses in an import: each case misuses one fresh request
// that has layer 1 with points a, b, c and layer 2 with point d. The call
// changes nothing and the breach names it.
TEST(Import, RequestRefusesWhatAHostRefuses) {
    // What the setup below builds for each misuse. The order of the members matters, because the
    // braces there fill r and a to c by position and leave d and face null until their calls have
    // been made.
    struct Built {
        LWObjectImport *r;
        LWPntID a, b, c, d;
        LWPolID face;  // a, b, c in layer 1
    };
    struct Case {
        const char *what;
        // A std::function rather than a plain function pointer, because some of the cases capture
        // the foreign identifier.
        std::function<void(Built &)> misuse;
        const char *breach;
    };
    // Its address serves as an identifier the request never made. It points at an int and not at a
    // point or polygon, so the host has to refuse it by comparing addresses, without reading what
    // lies there.
    int local = 0;
    LWPntID foreign = reinterpret_cast<LWPntID>(&local);
    const Case cases[] = {
        {"a polygon across layers",
         [](Built &m) {
             // The first two corners are in the polygon's layer and the third is not, so the
             // breach has to name corner 2. The polygon belongs to layer 2 because that was the
             // last layer selected.
             const LWPntID pts[3] = {m.d, m.d, m.c};
             EXPECT_EQ(m.r->polygon(m.r->data, LWPOLTYPE_FACE, 0, 3, pts), nullptr);
         },
         "import.polygon refused: corner 2 lies in layer 1, the polygon in layer 2"},
        {"a polygon of another layer's points",
         [](Built &m) {
             // Both corners are in the wrong layer, yet a single breach is expected, for the first
             // of them.
             const LWPntID pts[2] = {m.a, m.b};
             EXPECT_EQ(m.r->polygon(m.r->data, LWPOLTYPE_BONE, 0, 2, pts), nullptr);
         },
         "import.polygon refused: corner 0 lies in layer 1, the polygon in layer 2"},
        {"a polygon on a foreign identifier",
         [foreign](Built &m) {
             const LWPntID pts[2] = {m.d, foreign};
             EXPECT_EQ(m.r->polygon(m.r->data, LWPOLTYPE_BONE, 0, 2, pts), nullptr);
         },
         "import.polygon refused: corner 1 is no point of this request, the polygon in layer 2"},
        {"a polygon of no points",
         [](Built &m) { EXPECT_EQ(m.r->polygon(m.r->data, LWPOLTYPE_FACE, 0, 0, &m.d), nullptr); },
         "import.polygon called with 0 points"},
        {"a tag on a foreign polygon",
         [&local](Built &m) {
             m.r->polTag(m.r->data, reinterpret_cast<LWPolID>(&local), LWPTAG_SURF, "s");
         },
         "import.polTag called with a polygon this request did not make"},
        {"a map value on a foreign point",
         [foreign](Built &m) {
             const float v = 1;
             // A map is selected first, so the foreign point is the one thing wrong with the next
             // call.
             m.r->vmap(m.r->data, LWVMAP_WGHT, 1, "w");
             m.r->vmapVal(m.r->data, foreign, &v);
         },
         "import.vmapVal called with a point this request did not make"},
        {"a surface after a polygon named it",
         [](Built &m) {
             // The tag puts the surface name to use before the surface is defined; a request has
             // to define its surfaces before the polygons that name them.
             m.r->polTag(m.r->data, m.face, LWPTAG_SURF, "skin");
             m.r->surface(m.r->data, "skin", nullptr, 0, nullptr);
         },
         "import.surface skin defined after a polygon named it"},
        {"a point after done",
         [](Built &m) {
             m.r->result = LWOBJIM_OK;
             m.r->done(m.r->data);
             const LWFVector at = {5, 5, 5};
             EXPECT_EQ(m.r->point(m.r->data, at), nullptr);
         },
         "import.point called after done"},
        {"a tag after done",
         [](Built &m) {
             m.r->result = LWOBJIM_OK;
             m.r->done(m.r->data);
             // The polygon is one the request made, so the breach comes from the time of the call.
             // The check for a missing LWPTAG_PART at the end of the loop shows that the tag was
             // not stored either.
             m.r->polTag(m.r->data, m.face, LWPTAG_PART, "late");
         },
         "import.polTag called after done"},
        {"done twice",
         [](Built &m) {
             m.r->result = LWOBJIM_OK;
             m.r->done(m.r->data);
             m.r->done(m.r->data);
         },
         "import.done called after done"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        DirectImport im(host, "m.pmd");
        LWObjectImport &r = im.request;
        const LWFVector pa = {0, 0, 0}, pb = {1, 0, 0}, pc = {0, 1, 0};
        r.layer(r.data, 1, "Model");
        Built m{&r, r.point(r.data, pa), r.point(r.data, pb), r.point(r.data, pc), nullptr, nullptr};
        const LWPntID tri[3] = {m.a, m.b, m.c};
        m.face = r.polygon(r.data, LWPOLTYPE_FACE, 0, 3, tri);
        ASSERT_NE(m.face, nullptr);
        // Layer 2 remains selected when the misuse runs, which is why the polygon breaches speak
        // of it. Its point d has the position of a, but it is a separate point.
        r.layer(r.data, 2, "Bones");
        m.d = r.point(r.data, pa);
        // The setup itself must be without a breach, or the single entry expected after the misuse
        // could come from somewhere else.
        EXPECT_TRUE(host.ContractViolations().empty());
        c.misuse(m);
        ASSERT_EQ(host.ContractViolations().size(), 1u);
        EXPECT_EQ(host.ContractViolations()[0], c.breach);
        // Some cases have already called done themselves, and a second call would be a breach. The
        // others still need it, because without done no object is there to look at.
        if (!im.session->done) {
            r.result = LWOBJIM_OK;
            r.done(r.data);
        }
        im.Finish();
        const Object &o = *host.scene().Current();
        // The counts are those of the setup: one triangle in layer 1, no polygon and one point in
        // layer 2. Whatever the misuse tried to add or change must not appear.
        EXPECT_EQ(o.FindLayer(1)->polygons.size(), 1u);
        EXPECT_EQ(o.FindLayer(2)->polygons.size(), 0u);
        EXPECT_EQ(o.FindLayer(2)->points.size(), 1u);
        EXPECT_EQ(o.FindLayer(1)->polygons[0]->Tag(LWPTAG_PART), nullptr);
    }
}

// Geometry comes after a layer is named, and naming a layer again replaces
// its mesh.
TEST(Import, LayerFirstAndALayerNamedAgainStartsOver) {
    Host host;
    DirectImport im(host, "m.pmd");
    LWObjectImport &r = im.request;
    const LWFVector at = {0, 0, 0}, x = {1, 0, 0};
    // Without a selected layer the point has no place to go, so the call returns null and records
    // a breach.
    EXPECT_EQ(r.point(r.data, at), nullptr);
    ASSERT_EQ(host.ContractViolations().size(), 1u);
    EXPECT_EQ(host.ContractViolations()[0], "import.point called before any layer");
    host.ClearContractViolations();
    r.layer(r.data, 1, "Model");
    const LWPntID pts[2] = {r.point(r.data, at), r.point(r.data, x)};
    r.vmap(r.data, LWVMAP_WGHT, 1, "w");
    const float w = 0.5f;
    r.vmapVal(r.data, pts[0], &w);
    ASSERT_NE(r.polygon(r.data, LWPOLTYPE_BONE, 0, 2, pts), nullptr);
    r.layer(r.data, 2, "Bones");
    r.point(r.data, at);
    // Naming layer 1 a second time empties it: its points and its polygon go, and so does the
    // weight stored for one of the points. Layer 2 keeps its point, and the new name replaces
    // "Model".
    r.layer(r.data, 1, "Again");
    // The replaced layer's points are gone: a polygon on them is refused.
    EXPECT_EQ(r.polygon(r.data, LWPOLTYPE_BONE, 0, 2, pts), nullptr);
    EXPECT_EQ(host.ContractViolations().size(), 1u);
    host.ClearContractViolations();
    // This point goes into the new layer 1. It lies at x, so the later check can tell it from the
    // first point of the replaced mesh, which was at 0.
    r.point(r.data, x);
    r.result = LWOBJIM_OK;
    r.done(r.data);
    im.Finish();
    const Object &o = *host.scene().Current();
    EXPECT_EQ(o.FindLayer(1)->name, "Again");
    ASSERT_EQ(o.FindLayer(1)->points.size(), 1u);
    EXPECT_EQ(o.FindLayer(1)->points[0]->pos[0], 1.0f);
    EXPECT_TRUE(o.FindLayer(1)->polygons.empty());
    EXPECT_EQ(o.FindLayer(2)->points.size(), 1u);
    // The map itself outlives the points; only the value of the point that went is gone.
    EXPECT_TRUE(o.FindVMap(LWVMAP_WGHT, "w")->values.empty());
    EXPECT_TRUE(host.ContractViolations().empty());
}

TEST(Import, NoObjectWithoutASuccessfulDone) {
    // Two ways to end without an object: done is not called at all, or it is called with a failed
    // result. Finish answers false for the first and true for the second, but neither may leave
    // anything in the scene.
    for (bool callDone : {false, true}) {
        SCOPED_TRACE(callDone);
        Host host;
        DirectImport im(host, "a.pmd");
        LWObjectImport &r = im.request;
        r.layer(r.data, 1, "Model");
        const LWFVector a = {0, 0, 0};
        r.point(r.data, a);
        r.result = LWOBJIM_FAILED;
        if (callDone) r.done(r.data);
        EXPECT_EQ(im.Finish(), callDone);
        EXPECT_TRUE(host.scene().objects.empty());
        EXPECT_EQ(host.scene().Current(), nullptr);
    }
}

TEST(Import, LoaderActivationThroughModelersOpen) {
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;

    // A file the loader does not recognise is not an error: it is declined with its own result,
    // which is kept apart from a failure in the middle of a file.
    ImportOutcome declined = host.ImportObject("picture.png");
    EXPECT_EQ(declined.result, LWOBJIM_NOREC);
    EXPECT_FALSE(declined.doneCalled);

    // Here the loader took the file and gave up. The text it left in the failure buffer has to
    // come back in the outcome, and the scene must not receive a partial object.
    ImportOutcome failed = host.ImportObject("broken.bad");
    EXPECT_EQ(failed.result, LWOBJIM_FAILED);
    EXPECT_EQ(failed.failure, "vert");
    EXPECT_FALSE(failed.doneCalled);
    EXPECT_TRUE(host.scene().objects.empty());

    ImportOutcome ok = host.ImportObject("dir/sub/Model.probe");
    EXPECT_EQ(ok.activation, 0);
    EXPECT_EQ(ok.result, LWOBJIM_OK);
    EXPECT_TRUE(ok.doneCalled);
    ASSERT_EQ(host.scene().objects.size(), 1u);
    const Object &o = *host.scene().Current();
    EXPECT_EQ(o.filename, "dir/sub/Model.probe");
    EXPECT_EQ(o.userName, "Model");
    // The highest layer index is 3, while the foreground is layer 1: the object has no layer 0,
    // and maxLayers counts slots instead of layers.
    EXPECT_EQ(o.maxLayers, 4);
    EXPECT_EQ(host.scene().foreground, std::set<int>{1});  // the lowest layer there is
    ASSERT_FALSE(host.Messages().empty());
    EXPECT_EQ(host.Messages().back().text, "found after done");
    EXPECT_EQ(host.Messages().back().second, "dir/sub/Model.probe");
    ASSERT_NE(o.FindSurface("Skin"), nullptr);
    EXPECT_EQ(o.FindSurface("Skin")->floats.at(SURF_COLR), (std::vector<double>{1.0, 0.5, 0.0}));
    EXPECT_TRUE(host.ContractViolations().empty());
}

TEST(Contract, MeshInfoLeftBehindIsAViolationNamingTheServer) {
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
    host.scene().NewObject("");
    // The tidy command runs first to show that taking a mesh info is no breach in itself; it
    // becomes one when the activation ends without its destroy.
    EXPECT_EQ(host.RunCommand("Probe_TidyMesh"), 0);
    EXPECT_TRUE(host.ContractViolations().empty());
    EXPECT_EQ(host.RunCommand("Probe_LeakMesh"), 0);
    ASSERT_EQ(host.ContractViolations().size(), 1u);
    const std::string &v = host.ContractViolations()[0];
    // Two parts of the message are looked for: the server, which tells whom to blame, and the kind
    // of thing left behind. The wording around them is free to change.
    EXPECT_NE(v.find("Probe_LeakMesh"), std::string::npos) << v;
    EXPECT_NE(v.find("mesh info"), std::string::npos) << v;
    // Reported once: the next clean activation is clean.
    host.ClearContractViolations();
    EXPECT_EQ(host.RunCommand("Probe_TidyMesh"), 0);
    EXPECT_TRUE(host.ContractViolations().empty());
}

// A call one slot beside the member meant lands on a trap that names the
// member it reached, on both host generations.
TEST(Contract, ANeighbouringSlotIsABreachNamingItsMember) {
    // Each server calls into one table, and the member is the entry that its call reaches. The
    // names are table and member joined by a dot, as they open the recorded breach.
    const struct {
        const char *server;
        const char *member;
    } cases[] = {
        {"Probe_SlipStateQuery", "LWStateQueryFuncs.layerMask"},
        {"Probe_SlipObjects", "LWObjectFuncs.pivotPoint"},
        {"Probe_SlipMeshInfo", "LWMeshInfo.pntOtherPos"},
        {"Probe_SlipMeshEdit", "MeshEditOp.polyNormal"},
        {"Probe_SlipTexture", "LWTextureFuncs.evaluate"},
        {"Probe_SlipMessages", "LWMessageFuncs.okCancel"},
        {"Probe_SlipCommand", "LWModCommand.evaluate"},
    };
    for (int major : {8, 9}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.server) + ", host " + std::to_string(major));
            Host host;
            std::string error;
            ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
            host.SetHostVersion(major, 0);
            host.scene().NewObject("");
            EXPECT_EQ(host.RunCommand(c.server), 0);
            ASSERT_EQ(host.ContractViolations().size(), 1u);
            // rfind with start position 0 can match only at the beginning, so this asks whether
            // the breach starts with the member's name. Any text after the name is ignored.
            EXPECT_EQ(host.ContractViolations()[0].rfind(c.member, 0), 0u)
                << host.ContractViolations()[0];
            EXPECT_TRUE(host.Messages().empty());  // the trap answered 0, also as a double
        }
        // The import request is reached by loading a file and not by running a command, so its
        // neighbouring slot needs this case outside the loop. The loader is expected to end with a
        // failed result.
        Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
        host.SetHostVersion(major, 0);
        EXPECT_EQ(host.ImportObject("a.slip").result, LWOBJIM_FAILED);
        ASSERT_EQ(host.ContractViolations().size(), 1u);
        EXPECT_EQ(host.ContractViolations()[0].rfind("LWObjectImport.lFlags", 0), 0u)
            << host.ContractViolations()[0];
    }
}

// A host 8 hands out the tables of its day: the members of 9.x hosts (and
// those of no documented release) are null, the pre-8 and 8.x ones are there.
TEST(HostGenerations, AHost8HasNoMembersOfLaterHosts) {
    // The flag tells whether a host 8 already has the member; a host 9 is expected to have them
    // all. LWMeshInfo.pntBaseNormal, for example, must be absent under 8 and present under 9.
    const struct {
        const char *member;
        bool host8;
    } members[] = {
        {"LWMeshInfo.pntVPIDGet", true},      {"LWMeshInfo.pntBaseNormal", false},
        {"LWMeshInfo.setMeshEvent", false},   {"MeshEditOp.pntVPMap", true},
        {"MeshEditOp.edgeCount", false},      {"MeshEditOp.fastPolyScan", false},
        {"MeshEditOp.vMapRemove", false},     {"LWModCommand.evaluate", true},
        {"LWModCommand.editBegin2", false},   {"LWSurfaceFuncs.setColorVMap", true},
        {"LWSurfaceFuncs.createLib", false},  {"LWImageList.replace", true},
        {"LWImageList.create", false},
    };
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(BesideTests("probe_module.p"), &error)) << error;
        host.SetHostVersion(major, 0);
        host.scene().NewObject("");
        EXPECT_EQ(host.RunCommand("Probe_Generation"), 0);
        std::map<std::string, std::string> seen;
        // The probe sends one message per member, with the name on the first line and "present" or
        // "absent" on the second. The map makes the order of the messages unimportant.
        for (const Message &m : host.Messages()) seen[m.text] = m.second;
        for (const auto &m : members) {
            const bool present = major >= 9 || m.host8;
            // A member the probe did not report is looked up as an empty string, which equals
            // neither word, so a forgotten member fails instead of passing unnoticed.
            EXPECT_EQ(seen[m.member], present ? "present" : "absent") << m.member;
        }
        EXPECT_TRUE(host.ContractViolations().empty());
    }
}

// ---- surface chunks ---------------------------------------------------------

struct Bytes {
    // The bytes written so far. Each method appends to them and returns the builder, so a chunk
    // can be written as one chain: its name, its size, then its data.
    std::vector<uint8_t> b;
    // Takes exactly four characters and no terminator, so the text passed in must have at least
    // four.
    Bytes &Id(const char *id) {
        b.insert(b.end(), id, id + 4);
        return *this;
    }
    // High byte first, whatever the machine's own order: U2(14) appends 0x00 and 0x0E.
    Bytes &U2(uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    // Copies the float's bits into an integer and writes the high half first, so 1.0f becomes 3F
    // 80 00 00. memcpy avoids reading a float through a pointer to another type.
    Bytes &F4(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U2(uint16_t(u >> 16));
        return U2(uint16_t(u));
    }
};

// The loader's texture block: the template's bytes as the file format lays
// them out, ordinal and colour filled in.
std::vector<uint8_t> TextureBlock(uint8_t ordinal, float r, float g, float b) {
    static const uint8_t kTemplate[196] = {
        0x42, 0x4C, 0x4F, 0x4B, 0x00, 0xBE, 0x50, 0x52, 0x4F, 0x43, 0x00, 0x2A,
        0x80, 0x00, 0x43, 0x48, 0x41, 0x4E, 0x00, 0x04, 0x43, 0x4F, 0x4C, 0x52,
        0x4F, 0x50, 0x41, 0x43, 0x00, 0x08, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
        0x00, 0x00, 0x45, 0x4E, 0x41, 0x42, 0x00, 0x02, 0x00, 0x00, 0x4E, 0x45,
        0x47, 0x41, 0x00, 0x02, 0x00, 0x00, 0x54, 0x4D, 0x41, 0x50, 0x00, 0x62,
        0x43, 0x4E, 0x54, 0x52, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x53, 0x49, 0x5A, 0x45,
        0x00, 0x0E, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80,
        0x00, 0x00, 0x00, 0x00, 0x52, 0x4F, 0x54, 0x41, 0x00, 0x0E, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x46, 0x41, 0x4C, 0x4C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x52,
        0x45, 0x46, 0x00, 0x02, 0x00, 0x00, 0x43, 0x53, 0x59, 0x53, 0x00, 0x02,
        0x00, 0x00, 0x41, 0x58, 0x49, 0x53, 0x00, 0x02, 0x00, 0x02, 0x56, 0x41,
        0x4C, 0x55, 0x00, 0x0C, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
        0x3F, 0x80, 0x00, 0x00, 0x46, 0x55, 0x4E, 0x43, 0x00, 0x06, 0x56, 0x61,
        0x6C, 0x75, 0x65, 0x00
    };
    std::vector<uint8_t> block(kTemplate, kTemplate + sizeof kTemplate);
    // Both values are patched in place, so the block keeps its 196 bytes and the sizes written
    // inside it remain right. The ordinal is byte 12; the three colour floats fill bytes 172 to
    // 183.
    block[12] = ordinal;
    Bytes colour;
    colour.F4(r).F4(g).F4(b);
    std::copy(colour.b.begin(), colour.b.end(), block.begin() + 172);
    return block;
}

// A PMD surface's 496-byte chunk.
std::vector<uint8_t> PmdSurfaceChunk() {
    Bytes c;
    // The size counts the data alone: 14 is three floats and a two-byte field. With the six bytes
    // of name and size the entry takes 20 bytes, and the seven entries after it take 12 each, 104
    // in all.
    c.Id("COLR").U2(14).F4(0.8f).F4(0.6f).F4(0.4f).U2(0);
    c.Id("DIFF").U2(6).F4(1.0f).U2(0);
    c.Id("LUMI").U2(6).F4(0.0f).U2(0);
    c.Id("SPEC").U2(6).F4(0.25f).U2(0);
    c.Id("TRAN").U2(6).F4(0.25f).U2(0);
    c.Id("GLOS").U2(6).F4(0.5f).U2(0);
    c.Id("SMAN").U2(6).F4(1.5625932f).U2(0);
    // This entry differs from the ones above: its two-byte number comes before the float. The
    // number becomes AlphaOptions and the float AlphaValue.
    c.Id("ALPH").U2(6).U2(1).F4(31 * 0.003921569f);
    std::vector<uint8_t> chunk = c.b;
    // Two blocks of 196 bytes follow the 104 bytes of plain entries, which makes the 496 that the
    // tests expect.
    for (const auto &block : {TextureBlock(0x80, 0.9f, 0.8f, 0.7f), TextureBlock(0x90, 0.1f, 0.2f, 0.3f)})
        chunk.insert(chunk.end(), block.begin(), block.end());
    return chunk;
}

TEST(SurfaceChunks, PmdSurfaceChunkBecomesChannelsAndProceduralLayers) {
    const std::vector<uint8_t> chunk = PmdSurfaceChunk();
    ASSERT_EQ(chunk.size(), 496u);
    Surface s;
    ApplySurfaceChunks(s, chunk.data(), chunk.size());
    // Each channel is kept as three doubles, so a single value is followed by two zeros. The
    // expected numbers are written as floats because the chunk stores floats; widened to double
    // they compare exactly.
    const std::map<std::string, std::vector<double>> floats = {
        {"BaseColor", {0.8f, 0.6f, 0.4f}},   {"Diffuse", {1.0f, 0, 0}},
        {"Luminosity", {0.0f, 0, 0}},        {"Specularity", {0.25f, 0, 0}},
        {"Transparency", {0.25f, 0, 0}},     {"Glossiness", {0.5f, 0, 0}},
        {"SmoothingAngle", {1.5625932f, 0, 0}}, {"AlphaValue", {31 * 0.003921569f, 0, 0}},
    };
    EXPECT_EQ(s.floats, floats);
    EXPECT_EQ(s.ints, (std::map<std::string, int>{{"AlphaOptions", 1}}));
    ASSERT_EQ(s.textures.size(), 1u);
    const Texture *t = s.TextureOf("BaseColor", false);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->layers.size(), 2u);
    const double expected[2][3] = {{0.9f, 0.8f, 0.7f}, {0.1f, 0.2f, 0.3f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TextureLayer &l = *t->layers[i];
        EXPECT_EQ(l.type, TLT_PROC);
        EXPECT_FALSE(l.enabled);
        EXPECT_EQ(l.ordinal, i == 0 ? 0x80 : 0x90);
        EXPECT_EQ(l.procName, "Value");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(l.value[k], expected[i][k]);
        // The layer also keeps its block's original bytes: 104 to 299 of the chunk for the first,
        // 300 to 495 for the second.
        EXPECT_EQ(l.rawBlock, std::vector<uint8_t>(chunk.begin() + 104 + 196 * i,
                                                   chunk.begin() + 300 + 196 * i));
    }
}

TEST(SurfaceChunks, LayersOfAChannelFollowTheirOrdinals) {
    // The block with the higher ordinal is written first, so layers kept in file order would fail.
    // After sorting, the one with 0x80 is at 0 and the one with 0x90 has index 1.
    std::vector<uint8_t> chunk = TextureBlock(0x90, 0.5f, 0.5f, 0.5f);
    const std::vector<uint8_t> first = TextureBlock(0x80, 0.25f, 0.25f, 0.25f);
    chunk.insert(chunk.end(), first.begin(), first.end());
    Surface s;
    ApplySurfaceChunks(s, chunk.data(), chunk.size());
    Texture *t = s.TextureOf("BaseColor", false);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->layers.size(), 2u);
    EXPECT_EQ(t->layers[0]->ordinal, 0x80);
    // 0.25 and 0.5 are exact in binary, so the value can be compared with a plain double.
    EXPECT_EQ(t->layers[0]->value[0], 0.25);
    EXPECT_EQ(t->layers[1]->ordinal, 0x90);
    EXPECT_EQ(t->layers[1]->index, 1u);
    // Layers added later go last whatever their ordinal.
    TextureLayer *image = t->Append(TLT_IMAGE);
    EXPECT_EQ(t->layers.back().get(), image);
    EXPECT_EQ(image->index, 2u);
}

TEST(SurfaceChunks, SizesNeverReachPastTheChunk) {
    // Each case's bytes sit at the very end of their buffer.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        std::map<std::string, std::vector<double>> floats;
        std::size_t layers;
    };
    Bytes cutColour, longSize, shortAlpha, cutBlock, oddThenDiff, noChannel;
    // Announces 14 bytes but brings only two floats. A colour needs three, so no channel may be
    // set from what is there.
    cutColour.Id("COLR").U2(14).F4(1).F4(1);
    // The second entry claims 400 bytes, far beyond the end, but its float is complete. The size
    // has to be cut to what is left and the value still read.
    longSize.Id("DIFF").U2(6).F4(0.5f).U2(0).Id("SPEC").U2(400).F4(0.5f);
    // The size of 4 leaves two bytes for the float after the option number. The entry has to be
    // dropped whole, so the option must not be stored either.
    shortAlpha.Id("ALPH").U2(4).U2(1).U2(0);
    std::vector<uint8_t> block = TextureBlock(0x80, 1, 1, 1);
    // Thirty bytes are less than the block announces, yet enough to give one layer on BaseColor.
    cutBlock.b.assign(block.begin(), block.begin() + 30);
    // An entry of odd size is followed by a padding byte. The data is the single byte 0x77 and the
    // 0x00 is the padding; a reader that did not skip it would start one byte early and miss the
    // DIFF entry.
    oddThenDiff.Id("XXXX").U2(1).U2(0x7700).Id("DIFF").U2(6).F4(0.5f).U2(0);
    noChannel.b = block;
    // Overwrites the part of the block where its channel would be named. Without a channel there
    // is no texture to put the layer in, so none may appear.
    std::fill(noChannel.b.begin() + 14, noChannel.b.begin() + 24, uint8_t('Z'));
    const std::vector<Case> cases = {
        {"colour cut short", cutColour.b, {}, 0},
        {"size past the end", longSize.b, {{"Diffuse", {0.5f, 0, 0}}, {"Specularity", {0.5f, 0, 0}}}, 0},
        {"alpha without its value", shortAlpha.b, {}, 0},
        {"block cut inside its header", cutBlock.b, {}, 1},
        {"odd size padded", oddThenDiff.b, {{"Diffuse", {0.5f, 0, 0}}}, 0},
        {"block naming no channel", noChannel.b, {}, 0},
        {"header only", std::vector<uint8_t>{'C', 'O', 'L'}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is exactly as long as the case, so a read past the chunk also leaves the
        // allocation, where a memory checker can notice it. A vector might have spare room behind
        // its data.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        Surface s;
        ApplySurfaceChunks(s, exact.get(), c.bytes.size());
        EXPECT_EQ(s.floats, c.floats);
        EXPECT_TRUE(s.ints.empty());
        const Texture *t = s.TextureOf("BaseColor", false);
        // A surface without the texture counts as having no layers, so one number covers both
        // outcomes.
        EXPECT_EQ(t ? t->layers.size() : 0u, c.layers);
    }
}

// ---- surfaces, textures and images through their services -----------------

TEST(SurfaceService, SurfacesByObjectNameChannelsAndTextures) {
    Host host;
    const std::vector<uint8_t> chunk = PmdSurfaceChunk();
    DirectImport im(host, "C:\\m\\x.pmd");
    LWObjectImport &r = im.request;
    // A chunk of a single entry: six bytes of name and size, then the 14 bytes the size announces.
    // That makes the 20 passed as the length.
    const uint8_t grey[20] = {'C', 'O', 'L', 'R', 0, 14, 0x3F, 0x48, 0xC8, 0xC9, 0x3F, 0x48,
                              0xC8, 0xC9, 0x3F, 0x48, 0xC8, 0xC9, 0, 0};
    r.surface(r.data, "Bone", nullptr, 20, const_cast<uint8_t *>(grey));
    r.surface(r.data, "surf000", nullptr, static_cast<int>(chunk.size()),
              const_cast<uint8_t *>(chunk.data()));
    r.layer(r.data, 0, "m");
    r.result = LWOBJIM_OK;
    r.done(r.data);
    im.Finish();
    // A surface on a second object, which the lookups by the first object's name must leave out
    // but the walk with first and next must include.
    host.scene().NewObject("other")->AddSurface("Default");

    auto *surf = Service<LWSurfaceFuncs>("Surface Functions 2");
    auto *tex = Service<LWTextureFuncs>("Texture Functions 3");
    // The host's array lasts until the next call: copy it.
    std::vector<LWSurfaceID> list;
    for (LWSurfaceID *it = surf->byObject("C:\\m\\x.pmd"); it && *it; ++it) list.push_back(*it);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(surf->name(list[0]), "Bone");
    // byName returns a list that ends with null, so its first element can be read even when
    // nothing matches; it is then null, as the next lines check.
    LWSurfaceID s = surf->byName("surf000", "C:\\m\\x.pmd")[0];
    ASSERT_EQ(s, list[1]);
    EXPECT_EQ(surf->byName("surf000", "C:\\m\\y.pmd")[0], nullptr);
    EXPECT_EQ(surf->byName("surf001", nullptr)[0], nullptr);
    EXPECT_STREQ(surf->sceneObject(s), "C:\\m\\x.pmd");
    EXPECT_EQ(host.scene().objects[0]->FindSurface("surf000")->chunk, chunk);

    // first/next walk every object's surfaces.
    std::vector<std::string> all;
    for (LWSurfaceID it = surf->first(); it; it = surf->next(it)) all.push_back(surf->name(it));
    EXPECT_EQ(all, (std::vector<std::string>{"Bone", "surf000", "Default"}));

    EXPECT_EQ(surf->getInt(s, "AlphaOptions"), 1);
    EXPECT_EQ(surf->getInt(s, "Nothing"), 0);
    EXPECT_EQ(surf->getFlt(s, "BaseColor")[1], static_cast<double>(0.6f));
    // A channel the surface does not have still gives a pointer to three zeros, so a caller can
    // read it without a null check. getTex is different and answers null for a channel without a
    // texture.
    const double *none = surf->getFlt(s, "Reflectivity");
    EXPECT_EQ(none[0] + none[1] + none[2], 0.0);
    EXPECT_EQ(surf->getTex(s, "Diffuse"), nullptr);
    EXPECT_EQ(surf->getTex(list[0], "BaseColor"), nullptr);

    LWTextureID t = surf->getTex(s, "BaseColor");
    ASSERT_NE(t, nullptr);
    LWTLayerID l1 = tex->firstLayer(t);
    LWTLayerID l2 = tex->nextLayer(t, l1);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(tex->lastLayer(t), l2);
    EXPECT_EQ(tex->nextLayer(t, l2), nullptr);
    EXPECT_EQ(tex->layerType(l1), TLT_PROC);
    // The sample must be filled (position, normals, spot size), in the room
    // the newest hosts read.
    struct {
        LWMicropol mp;
        unsigned char newer[LWMICROPOL_ROOM - sizeof(LWMicropol)];
    } sample{};
    // Starts at -1, a value no layer here has, so a colour that was not written would be noticed.
    double colour[3] = {-1, -1, -1};
    tex->layerEvaluate(l2, &sample.mp, colour);
    EXPECT_EQ(colour[2], static_cast<double>(0.3f));
    ASSERT_EQ(host.ContractViolations().size(), 1u);
    EXPECT_EQ(host.ContractViolations()[0], "layerEvaluate: sample not filled: normals spot size");
    host.ClearContractViolations();
    // One non-zero component in each normal is enough for the sample to count as filled. Both
    // gNorm and wNorm are set, as well as the spot size, since the breach named them.
    sample.mp.gNorm[1] = sample.mp.wNorm[1] = 1.0;
    sample.mp.spotSize = 0.5;
    tex->layerEvaluate(l2, &sample.mp, colour);
    EXPECT_TRUE(host.ContractViolations().empty());

    // The loader's image layer goes last.
    LWTLayerID image = tex->layerAdd(t, TLT_IMAGE);
    EXPECT_EQ(tex->lastLayer(t), image);
    EXPECT_EQ(tex->nextLayer(t, l2), image);
    // A made-up identifier: the image layer stores it and hands it back, and nothing here looks at
    // an image behind it.
    LWImageID picture = reinterpret_cast<LWImageID>(0x1234);
    int projection = TXPRJ_UVMAP;
    void *uv = reinterpret_cast<void *>(host.scene().objects[0]->GetVMap(LWVMAP_TXUV, "Texture", 2));
    // setParam takes the address of a value, for the pointers as well: &picture and &uv, not
    // picture and uv. It returns 1 when the parameter was taken.
    EXPECT_EQ(tex->setParam(image, TXTAG_IMAGE, &picture), 1);
    EXPECT_EQ(tex->setParam(image, TXTAG_PROJ, &projection), 1);
    EXPECT_EQ(tex->setParam(image, TXTAG_VMAP, &uv), 1);
    LWImageID back = nullptr;
    tex->getParam(image, TXTAG_IMAGE, &back);
    EXPECT_EQ(back, picture);
    EXPECT_EQ(surf->getImg(s, "BaseColor"), picture);
    // An image layer evaluates to black. The array still held the colour of the procedural layer,
    // so the zeros have to have been written by this call.
    tex->layerEvaluate(image, &sample.mp, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 0.0);
    // A layer identifier is the address of the TextureLayer, which lets the test compare what the
    // service stored with the model's own fields.
    const TextureLayer &added = *reinterpret_cast<TextureLayer *>(image);
    EXPECT_EQ(added.projection, TXPRJ_UVMAP);
    EXPECT_EQ(added.vmapName, "Texture");

    LWSurfaceID made = surf->create("C:\\m\\x.pmd", "surf001");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(surf->byName("surf001", "C:\\m\\x.pmd")[0], made);
    // A surface needs an object to belong to: for an object name that is not open, create makes
    // nothing and returns null.
    EXPECT_EQ(surf->create("C:\\m\\nobody.pmd", "surf001"), nullptr);
    surf->setColorVMap(made, "Colour", LWVMAP_RGB);
    EXPECT_EQ(reinterpret_cast<Surface *>(made)->colorVMapName, "Colour");
}

TEST(ImageServices, LoadNamesTheImageAfterItsFile) {
    Host host;
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteImageFile(dir.File("hair.png")));
    auto *images = Service<LWImageList>("LW Image List 3");
    auto *dirInfo = reinterpret_cast<LWDirInfoFunc *>(Host::Global()("Directory Info", 0));
    EXPECT_EQ(images->first(), nullptr);
    // Named the Windows way, as the loader composes it.
    const std::string path = dir.path() + "\\hair.png";
    // The path ends in a backslash and the file name, and has to open on every platform. The image
    // is named after the part behind the backslash, while filename() returns the path exactly as
    // it was given.
    LWImageID a = images->load(path.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(images->name(a), "hair.png");
    EXPECT_STREQ(images->filename(a, 0), path.c_str());
    EXPECT_TRUE(host.ImageLoadFailures().empty());
    // The failed load leaves a record with its path and reason but no image: further down, the
    // image after a is b.
    EXPECT_EQ(images->load((dir.path() + "/missing.png").c_str()), nullptr);
    ASSERT_EQ(host.ImageLoadFailures().size(), 1u);
    EXPECT_EQ(host.ImageLoadFailures()[0].path, dir.path() + "/missing.png");
    EXPECT_EQ(host.ImageLoadFailures()[0].reason, "it does not open");
    // Loading the same file again makes a second image: next(a) is b and nothing follows b, so the
    // two cannot be one entry.
    LWImageID b = images->load((dir.path() + "/hair.png").c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(images->first(), a);
    EXPECT_EQ(images->next(a), b);
    EXPECT_EQ(images->next(b), nullptr);

    // Only a directory that has been set is answered. "Objects" stays null after "Images" is set,
    // so the names do not share a value.
    EXPECT_EQ(dirInfo("Images"), nullptr);
    host.SetImagesDirectory("C:\\images");
    EXPECT_STREQ(dirInfo("Images"), "C:\\images");
    EXPECT_EQ(dirInfo("Objects"), nullptr);
}

// An image loads only when the file is one, in a format the host reads:
// each case starts from a whole one-pixel file and changes it.
TEST(ImageServices, OnlyImagesLoad) {
    using testsupport::ImageFileBytes;
    using Bytes = std::vector<unsigned char>;
    // Takes the bytes by value and returns the changed copy, so the whole files stay intact for
    // the other cases. The new bytes replace old ones from offset at; the length does not change.
    auto with = [](Bytes b, std::size_t at, std::initializer_list<unsigned char> v) {
        std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // Keeps the first n bytes. Cutting the PNG at 33, for example, leaves the 8-byte signature and
    // the 25 bytes of the IHDR chunk, and nothing after them.
    auto cut = [](Bytes b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
    const Bytes png = ImageFileBytes("png"), bmp = ImageFileBytes("bmp"),
                jpg = ImageFileBytes("jpg"), tga = ImageFileBytes("tga");
    // A BMP with the old 12-byte header: 14 + 12 = 26 is where the pixels start, as the field at
    // offset 10 says. The single 24-bit pixel takes three bytes and one of padding to fill its row
    // to four.
    Bytes core = {'B', 'M', 38, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0};
    core.insert(core.end(), {0, 0, 0xFF, 0});
    Bytes topDown = with(bmp, 22, {0xFF, 0xFF, 0xFF, 0xFF});  // height -1
    Bytes rle = with(tga, 2, {10});
    Bytes mapped = tga;
    // Turns the plain TGA into a colour-mapped one: a map is present, type 1, two entries of 24
    // bits, and 8 bits a pixel. The map takes 2 * 3 = 6 bytes and goes right behind the 18-byte
    // header, hence the insertion that follows.
    mapped[1] = 1, mapped[2] = 1, mapped[5] = 2, mapped[7] = 24, mapped[16] = 8;
    mapped.insert(mapped.begin() + 18, 6, 0x80);
    const std::string text = "P6 1 1 255\n";
    struct Case {
        const char *what;
        Bytes bytes;
        bool loads;
    } cases[] = {
        {"png", png, true},
        {"bmp", bmp, true},
        {"bmp with the core header", core, true},
        {"bmp stored top-down", topDown, true},
        {"jpeg", jpg, true},
        {"tga", tga, true},
        {"tga run-length", rle, true},
        {"tga colour-mapped", mapped, true},
        {"empty", {}, false},
        {"text", Bytes(text.begin(), text.end()), false},
        {"png signature only", cut(png, 8), false},
        {"png without its image data", cut(png, 33), false},
        {"png with no IHDR first", with(png, 12, {'I', 'D', 'A', 'T'}), false},
        {"png zero wide", with(png, 16, {0, 0, 0, 0}), false},
        {"png bit depth 3", with(png, 24, {3}), false},
        {"bmp mark only", {'B', 'M'}, false},
        {"bmp unknown header size", with(bmp, 14, {41}), false},
        {"bmp two planes", with(bmp, 26, {2}), false},
        {"bmp 7 bits a pixel", with(bmp, 28, {7}), false},
        {"bmp pixels past the end", with(bmp, 10, {58}), false},
        {"bmp pixels inside the header", with(bmp, 10, {40}), false},
        {"jpeg start marker only", cut(jpg, 3), false},
        {"jpeg segment past the end", with(jpg, 4, {0x01, 0x00}), false},
        {"jpeg no segment after the start", with(jpg, 3, {0x00}), false},
        {"tga unknown type", with(tga, 2, {4}), false},
        {"tga zero high", with(tga, 14, {0}), false},
        {"tga 12 bits a pixel", with(tga, 16, {12}), false},
        {"tga reserved descriptor bits", with(tga, 17, {0x40}), false},
        {"tga pixels cut short", cut(tga, 20), false},
        {"tga colour map without a mapped type", with(tga, 1, {1}), false},
        {"tga mapped type without a map", with(mapped, 1, {0}), false},
    };
    Host host;
    testsupport::TempDir dir;
    auto *images = Service<LWImageList>("LW Image List 3");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use one path without an extension and overwrite the same file, so the format
        // has to be recognised from the bytes.
        const std::string path = dir.File("image");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        // One host serves all cases, so its lists grow from case to case. The counts before each
        // load are kept, and the checks ask for exactly one new image or one new failure.
        const std::size_t before = host.scene().images.size();
        const std::size_t failures = host.ImageLoadFailures().size();
        EXPECT_EQ(images->load(path.c_str()) != nullptr, c.loads);
        EXPECT_EQ(host.scene().images.size(), before + (c.loads ? 1 : 0));
        // The host knows which loads it could not do, and why.
        ASSERT_EQ(host.ImageLoadFailures().size(), failures + (c.loads ? 0 : 1));
        if (!c.loads) {
            EXPECT_EQ(host.ImageLoadFailures().back().path, path);
            // The file opens in every case, so the reason has to be the one about its contents and
            // not the "it does not open" of a missing file.
            EXPECT_EQ(host.ImageLoadFailures().back().reason, "not an image this host reads");
        }
    }
}

// ---- file requesters ---------------------------------------------------------

TEST(FileRequest, AnswersFromTheScriptWithinTheBuffers) {
    Host host;
    auto *activate = reinterpret_cast<LWFileActivateFunc *>(Host::Global()("File Request 2", 0));
    auto *simple = reinterpret_cast<LWFileReqFunc *>(Host::Global()("File Request", 0));
    // The answers are used in the order they were queued: first the chosen file, then the cancel,
    // then the name too long for the small buffer.
    host.QueueRequesterAnswer({true, "C:\\out\\model.pmd"});
    host.QueueRequesterAnswer({false, ""});
    host.QueueRequesterAnswer({true, "C:\\a\\very_long_name.pmd"});

    // The texts a module passes in as starting points, and the room for the answer. Each request
    // writes into its own set, except where ok is used twice on purpose.
    struct Buffers {
        char path[40] = "C:\\start";
        char base[40] = "Gene.pmd";
        char full[40] = "";
    };
    auto Request = [&](Buffers &b, int bufLen) {
        LWFileReqLocal r{};
        r.reqType = FREQ_SAVE;
        r.title = "Export PMD";
        r.fileType = "Objects";
        r.path = b.path;
        r.baseName = b.base;
        r.fullName = b.full;
        r.bufLen = bufLen;
        // The activation succeeds even when the user cancels; the choice is told by r.result
        // alone, which the lambda hands back.
        EXPECT_EQ(activate(LWFILEREQ_VERSION, &r), AFUNC_OK);
        return r.result;
    };
    Buffers ok, cancel, small;
    EXPECT_EQ(Request(ok, 40), 1);
    // The chosen path comes back whole and also split in two: the directory without its closing
    // backslash and the file name. Both replace the starting values.
    EXPECT_STREQ(ok.full, "C:\\out\\model.pmd");
    EXPECT_STREQ(ok.path, "C:\\out");
    EXPECT_STREQ(ok.base, "model.pmd");
    EXPECT_EQ(Request(cancel, 40), 0);
    // A cancel leaves the buffers as they were, so the module can offer the same starting point
    // again.
    EXPECT_STREQ(cancel.path, "C:\\start");
    EXPECT_STREQ(cancel.full, "");
    // Filled with a visible byte first, so that the end of what the host writes can be seen.
    std::memset(small.full, 'x', sizeof small.full);
    EXPECT_EQ(Request(small, 8), 1);
    // With a length of 8 the host writes seven characters and the terminator at index 7. Index 8
    // still has its 'x', although the array is longer; the result is 1 even though the name was
    // cut.
    EXPECT_STREQ(small.full, "C:\\a\\ve");
    EXPECT_EQ(small.full[7], 0);
    EXPECT_EQ(small.full[8], 'x');
    EXPECT_EQ(Request(ok, 40), 0);  // nothing queued: the user cancels

    // The cancelled requests are recorded as well, so four calls give four records, in the order
    // of the calls.
    ASSERT_EQ(host.Requesters().size(), 4u);
    const RequesterRecord &first = host.Requesters()[0];
    EXPECT_EQ(first.service, "File Request 2");
    EXPECT_EQ(first.reqType, FREQ_SAVE);
    EXPECT_EQ(first.title, "Export PMD");
    EXPECT_EQ(first.fileType, "Objects");
    EXPECT_EQ(first.startPath, "C:\\start");
    EXPECT_EQ(first.startBaseName, "Gene.pmd");
    EXPECT_EQ(first.bufLen, 40);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(host.Requesters()[1].result, 0);
    EXPECT_EQ(host.Requesters()[3].startPath, "C:\\out");  // where the first one left it

    host.QueueRequesterAnswer({true, "/x/mesh.x"});
    // The buffers are 16 bytes, as the last argument of the calls says, and the path starts at
    // "/home" to show that the chosen file's directory replaces it.
    char name[16] = "", path[16] = "/home", full[16] = "";
    EXPECT_EQ(simple("Load X", name, path, full, 16), 1);
    EXPECT_STREQ(full, "/x/mesh.x");
    EXPECT_STREQ(path, "/x");
    EXPECT_STREQ(name, "mesh.x");
    // The queue is empty again, so this second call is a cancel. It still gets its own record, at
    // index 5, behind the one for the first call at 4.
    EXPECT_EQ(simple("Load X", name, path, full, 16), 0);
    EXPECT_EQ(host.Requesters()[4].service, "File Request");
    EXPECT_EQ(host.Requesters()[4].startPath, "/home");
    EXPECT_EQ(host.Requesters()[5].result, 0);
}

}  // namespace
