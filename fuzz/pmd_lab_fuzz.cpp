// pmdlab's check, diff and render on any bytes: the input read as a PMD
// file is checked, compared with itself both ways (no differences, in any
// form) and drawn after the loader built it; the same bytes read as raw
// coordinates are drawn too. Every picture has its size and stays in its
// budget; nothing reads or converts outside what is defined.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pmd/pmd_file.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/render.h"

using fuzzsupport::Fail;

namespace {

constexpr int kSize = 40;
// Small enough that a few large triangles reach it.
constexpr uint64_t kBudget = uint64_t(kSize) * kSize * 64;

const std::vector<pmdlab::ViewKind> kAllViews = {pmdlab::ViewKind::Front, pmdlab::ViewKind::Side,
                                                 pmdlab::ViewKind::Top, pmdlab::ViewKind::ThreeQuarter};

void Draw(const pmdlab::DrawnModel &model, const char *what) {
    const pmdlab::Picture picture = pmdlab::Render(model, kSize, kAllViews, kBudget);
    if (picture.width != 4 * kSize || picture.height != kSize ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        Fail("%s: a picture of %d x %d", what, picture.width, picture.height);
    if (picture.drawn > picture.asked || (!picture.cut && picture.drawn != picture.asked))
        Fail("%s: drew %zu of %zu triangles", what, picture.drawn, picture.asked);
}

// The bytes as triangles and bones, float by float: every bit pattern.
pmdlab::DrawnModel RawModel(const uint8_t *data, size_t size) {
    pmdlab::DrawnModel model;
    const size_t floats = size / sizeof(float);
    auto at = [&](size_t i) {
        float f;
        std::memcpy(&f, data + (i % floats) * sizeof f, sizeof f);
        return f;
    };
    for (size_t i = 0; floats >= 9 && i + 9 <= floats && model.triangles.size() < 4096; i += 9) {
        pmdlab::DrawnModel::Triangle t{};
        for (int k = 0; k < 9; ++k) t.p[k / 3][k % 3] = at(i + static_cast<size_t>(k));
        for (int k = 0; k < 9; ++k) t.colour[k / 3][k % 3] = at(i + 8 - static_cast<size_t>(k));
        model.triangles.push_back(t);
        pmdlab::DrawnModel::Bone b{};
        for (int k = 0; k < 3; ++k) b.head[k] = t.p[0][k], b.tip[k] = t.p[2][k];
        model.bones.push_back(b);
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Draw(RawModel(data, size), "raw coordinates");

    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmd");
    pmd::PmdHeader header;
    pmd::PmdModel model;
    const int rc = fuzzsupport::ReadPmd(path, &header, &model);
    if (rc != 0) {
        if (rc != 1) pmd::PmdFreeModel(&model);
        return 0;
    }
    for (const pmdlab::PmdProblem &problem : pmdlab::CheckPmd(model))
        if (pmdlab::FormatProblem(problem).empty()) Fail("a finding without words");
    for (bool normalise : {false, true}) {
        const std::vector<pmdlab::PmdDifference> same = pmdlab::DiffPmd(header, model, header, model, normalise);
        if (!same.empty())
            Fail("the model differs from itself (%s): %s", normalise ? "normalised" : "exact",
                 pmdlab::FormatDifference(same.front()).c_str());
    }
    pmd::PmdFreeModel(&model);

    hostsim::Host &host = fuzzsupport::FreshHost(9, 2000);
    const hostsim::ImportOutcome outcome = host.ImportObject(path);
    if (outcome.result == LWOBJIM_OK && host.scene().Current())
        Draw(pmdlab::ModelOf(*host.scene().Current()), "the imported model");
    host.ClearSession();
    return 0;
}
