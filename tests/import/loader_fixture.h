// A simulated Modeler with the module loaded, and small ways to look at the
// object an import built.
#ifndef TESTS_IMPORT_LOADER_FIXTURE_H
#define TESTS_IMPORT_LOADER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "tests/import/pmd_bytes.h"
#include "tests/support/test_support.h"

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }
    void TearDown() override {
        EXPECT_TRUE(host_.ContractViolations().empty())
            << host_.ContractViolations().front();
    }

    // Writes the model as name in the temporary directory and imports it.
    hostsim::ImportOutcome Import(const testpmd::Model &model, const std::string &name = "m.pmd") {
        return ImportBytes(testpmd::Bytes(model), name);
    }
    hostsim::ImportOutcome ImportBytes(const std::vector<unsigned char> &bytes,
                                       const std::string &name = "m.pmd") {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        return host_.ImportObject(path);
    }
    // The object the last import built, or null.
    hostsim::Object *Imported() {
        auto &objects = host_.scene().objects;
        return objects.empty() ? nullptr : objects.back().get();
    }
    const hostsim::Layer &LayerOf(int index) {
        static const hostsim::Layer none;
        hostsim::Object *object = Imported();
        const hostsim::Layer *layer = object ? object->FindLayer(index) : nullptr;
        return layer && layer->exists ? *layer : none;
    }
    // The skelegons of layer 2, in scan order.
    std::vector<hostsim::Polygon *> Skelegons() {
        std::vector<hostsim::Polygon *> out;
        for (hostsim::Polygon *p : LayerOf(2).polygons)
            if (p->type == LWPOLTYPE_BONE) out.push_back(p);
        return out;
    }
    static std::string TagOf(const hostsim::Polygon *p, LWID type) {
        const std::string *tag = p->Tag(type);
        return tag ? *tag : std::string("(none)");
    }
    // A point's values in a map; empty when it has none.
    std::vector<float> ValueOf(LWID type, const std::string &name, const hostsim::Point *point) {
        hostsim::Object *object = Imported();
        const hostsim::VMap *map = object ? object->FindVMap(type, name) : nullptr;
        if (!map) return {};
        auto it = map->values.find(point);
        return it == map->values.end() ? std::vector<float>() : it->second;
    }

    testsupport::TempDir dir_;
    hostsim::Host host_;
};

#endif
