/*
 * Provides the harnesses with scratch files, one simulated host that lasts as long as the process,
 * and checks that end the run on a broken expectation. Each check reports through Fail, which does
 * not return, so code after a check may rely on what it tested. Both PMD readers go through
 * ReadPmd: CountPmd hands a failed read back as a result code, while CheckWrittenPmd treats it as
 * a finding.
 */
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pmd/pmd_file.h"

namespace fuzzsupport {

std::string ScratchPath(const std::string &name) {
    // The lambda runs at the first call only, so later changes to TMPDIR have no effect, and the
    // process ID keeps parallel runs apart. With TMPDIR unset or empty and process 42, the name
    // "lwo.pmd" gives /tmp/pmdfuzz-42/lwo.pmd.
    static const std::string dir = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/pmdfuzz-" +
                        std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir + "/" + name;
}

std::string InputAsFile(const uint8_t *data, std::size_t size, const char *extension) {
    // The name depends on the extension alone, so the next input with the same extension
    // overwrites this one.
    const std::string path = ScratchPath(std::string("input") + extension);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write %s", path.c_str());
    // An empty input skips fwrite, as data may then be null, but still leaves an empty file.
    if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write %s", path.c_str());
    std::fclose(f);
    return path;
}

void Fail(const char *format, ...) {
    std::fputs("==FINDING== ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

hostsim::Host &FreshHost(int major, int build) {
    static hostsim::Host *host = [] {
        // Never destroyed: unloading at exit would run after libFuzzer's own
        // teardown has begun.
        auto *h = new hostsim::Host;
        std::string error;
        if (!h->LoadModule(hostsim::DefaultModulePath(), &error)) Fail("%s", error.c_str());
        h->SetDesktopSize(1024, 768);
        return h;
    }();
    // Both calls run every time, the first included. The same object is returned each time, so a
    // reference kept from an earlier call sees the new session and version too.
    host->ClearSession();
    host->SetHostVersion(major, build);
    return *host;
}

void CheckContract(const hostsim::Host &host, const char *what) {
    if (host.ContractViolations().empty()) return;
    // All violations go into one message, because Fail aborts and a second report would never
    // appear.
    std::string all;
    for (const std::string &v : host.ContractViolations()) all += "\n  " + v;
    Fail("%s broke the host contract:%s", what, all.c_str());
}

void CheckActivation(int result, const char *what) {
    if (result != 0 && result != 2) Fail("%s returned %d", what, result);
}

bool SaidDone(const hostsim::Host &host, std::size_t from, const char *title) {
    const auto &messages = host.Messages();
    // Callers pass the message count taken before the command, so an older "Done." does not count
    // for this one.
    for (std::size_t i = from; i < messages.size(); ++i) {
        // After the five matching characters the text must end or go on with a space: "Done." and
        // "Done. More" pass, "Done.x" does not. The size test comes first, so character 5 is read
        // only if there is one.
        const hostsim::Message &m = messages[i];
        // "Done.", and what the export could not keep after it.
        if (m.kind == hostsim::MessageKind::Info && m.text == title && m.hasSecond &&
            m.second.compare(0, 5, "Done.") == 0 && (m.second.size() == 5 || m.second[5] == ' '))
            return true;
    }
    return false;
}

int ReadPmd(const std::string &path, pmd::PmdHeader *header, pmd::PmdModel *model, std::string *failure) {
    // Zero-filled, so *failure becomes an empty string when the reader writes no reason.
    char failed[256] = {0};
    LWObjectImport request{};
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = sizeof failed;
    request.result = LWOBJIM_NOREC;
    const int rc = pmd::PmdReadFile(&request, header, model);
    if (failure) *failure = failed;
    return rc;
}

PmdCounts CountPmd(const std::string &path) {
    PmdCounts counts;
    pmd::PmdHeader header;
    pmd::PmdModel m{};
    counts.rc = ReadPmd(path, &header, &m);
    if (counts.rc == 0) {
        counts.vertices = m.vertexCount;
        // Leftover indices are dropped: 8 indices make 2 triangles, and the loop below tests 6.
        counts.triangles = m.indexCount / 3;
        for (uint32_t i = 0; i < counts.triangles * 3; ++i)
            if (m.indices[i] >= m.vertexCount) counts.indicesInRange = false;
        counts.bones = m.boneCount;
        counts.rigidBodies = m.rigidBodyCount;
        // The loader's marker layers: skin display entries naming a skin, the
        // groups, the bone entries naming a bone and a group.
        uint64_t layers = 4 + m.boneGroupCount;
        for (uint8_t j = 0; j < m.skinDisplayCount; ++j) layers += m.skinDisplay[j] < m.skinCount;
        // Group numbers start at 1 here: with 3 groups, 1 to 3 count and 0 or 4 do not. Without
        // groups the loop is skipped.
        for (uint32_t e = 0; m.boneGroupCount && e < m.boneDisplayCount; ++e)
            layers += m.boneDisplay[e].bone < m.boneCount && m.boneDisplay[e].group >= 1 &&
                      m.boneDisplay[e].group <= m.boneGroupCount;
        // With 2 groups, 5 valid skin entries and 10 valid bone entries, layers is 4 + 2 + 5 + 10
        // = 21, which fits.
        counts.extensionLayerFits = layers <= 32767;
    }
    // Results other than 0 and 1 also release the model, although no counts were taken from it.
    if (counts.rc != 1) pmd::PmdFreeModel(&m);
    return counts;
}

void CheckWrittenPmd(const std::string &path, pmd::PmdModel *counts) {
    pmd::PmdHeader header;
    pmd::PmdModel m{};
    std::string failed;
    const int rc = ReadPmd(path, &header, &m, &failed);
    if (rc != 0) Fail("the written file %s does not read back: %d (%s)", path.c_str(), rc, failed.c_str());
    // Frees the model on a normal return from any point below. It is declared only after the read
    // has succeeded; a finding aborts without running it.
    struct Release {
        pmd::PmdModel *m;
        ~Release() { pmd::PmdFreeModel(m); }
    } release{&m};

    if (m.indexCount % 3) Fail("written: %u indices, not whole triangles", m.indexCount);
    // 64 bits wide because the 32-bit counts could wrap: two surfaces of 3000000000 indices would
    // add up to 1705032704 and might pass the test below.
    uint64_t covered = 0;
    for (uint32_t i = 0; i < m.surfaceCount; ++i) {
        if (m.surfaces[i].faceVertexCount % 3)
            Fail("written: surface %u covers %u indices", i, m.surfaces[i].faceVertexCount);
        covered += m.surfaces[i].faceVertexCount;
    }
    // Covering fewer indices than the file holds is accepted; only more is a finding.
    if (covered > m.indexCount)
        Fail("written: surfaces cover %llu of %u indices", static_cast<unsigned long long>(covered),
             m.indexCount);
    // Indices are 16 bits: beyond that they are cut on purpose.
    if (m.vertexCount > 0 && m.vertexCount <= 65536)
        for (uint32_t i = 0; i < m.indexCount; ++i)
            if (m.indices[i] >= m.vertexCount)
                Fail("written: index %u is %u of %u vertices", i, m.indices[i], m.vertexCount);
    if (m.boneCount == 0) Fail("written: no bone");
    for (uint32_t i = 0; i < m.vertexCount; ++i)
        for (int k = 0; k < 2; ++k)
            if (m.vertices[i].boneIndex[k] >= m.boneCount)
                Fail("written: vertex %u names bone %u of %u", i, m.vertices[i].boneIndex[k],
                     m.boneCount);
    if (m.skinCount > 0) {
        // Skin 0 names model vertices directly, while later skins name entries of skin 0. If base
        // entry 2 holds vertex 57, index 2 in a later skin means vertex 57, so its limit is the
        // base's point count, not vertexCount.
        const pmd::PmdSkin &base = m.skins[0];
        for (uint32_t k = 0; k < base.head.pointCount; ++k)
            if (base.points[k].index >= m.vertexCount)
                Fail("written: base skin point %u is vertex %u of %u", k, base.points[k].index,
                     m.vertexCount);
        for (uint16_t s = 1; s < m.skinCount; ++s)
            for (uint32_t k = 0; k < m.skins[s].head.pointCount; ++k)
                if (m.skins[s].points[k].index >= base.head.pointCount)
                    Fail("written: skin %u point %u is base entry %u of %u", s, k,
                         m.skins[s].points[k].index, base.head.pointCount);
    }
    // The base skin may not be displayed, so with 4 skins only 1 to 3 pass.
    for (uint8_t i = 0; i < m.skinDisplayCount; ++i)
        if (m.skinDisplay[i] == 0 || m.skinDisplay[i] >= m.skinCount)
            Fail("written: skin display %u is skin %u of %u", i, m.skinDisplay[i], m.skinCount);
    for (uint32_t i = 0; i < m.boneDisplayCount; ++i)
        if (m.boneDisplay[i].bone >= m.boneCount)
            Fail("written: bone display %u is bone %u of %u", i, m.boneDisplay[i].bone, m.boneCount);
    if (m.extensionSections != pmd::kPmdJoints)
        Fail("written: %u extension sections, not all four", unsigned{m.extensionSections});
    // 0xFFFF is exempt from the range test; any other value must name an existing bone.
    for (uint32_t r = 0; r < m.rigidBodyCount; ++r)
        if (m.rigidBodies[r].bone != 0xFFFF && m.rigidBodies[r].bone >= m.boneCount)
            Fail("written: rigid body %u is on bone %u of %u", r, unsigned{m.rigidBodies[r].bone},
                 m.boneCount);
    // Both ends must exist, so any joint in a file without rigid bodies is a finding.
    for (uint32_t j = 0; j < m.jointCount; ++j)
        if (m.joints[j].bodyA >= m.rigidBodyCount || m.joints[j].bodyB >= m.rigidBodyCount)
            Fail("written: joint %u joins rigid bodies %u and %u of %u", j, m.joints[j].bodyA,
                 m.joints[j].bodyB, m.rigidBodyCount);
    // Only counts are copied and the pointers stay null, since the arrays of m are freed when this
    // function returns.
    if (counts) {
        *counts = pmd::PmdModel{};
        counts->rigidBodyCount = m.rigidBodyCount;
        counts->vertexCount = m.vertexCount;
        counts->indexCount = m.indexCount;
        counts->surfaceCount = m.surfaceCount;
        counts->boneCount = m.boneCount;
        counts->ikCount = m.ikCount;
        counts->skinCount = m.skinCount;
    }
}

}  // namespace fuzzsupport
