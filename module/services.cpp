/*
 * Fetches the host's service tables by name and builds small shared helpers on them. The getters
 * keep nothing: each call asks the host again through the GlobalFunc of the current activation,
 * and a null result means that the host offers no such table. The one lasting state is the
 * directory text behind LastUsedDirectory.
 */
#include "module/services.h"

#include <cstring>

#include "platform/desktop.h"

namespace pmd {

namespace {

// Later hosts name some tables anew; the newest name is asked first, a host
// that does not know it may know an older one.
template <std::size_t N>
void *NewestNameFirst(GlobalFunc *global, const char *const (&names)[N]) {
    for (const char *name : names)
        if (void *table = global(name, GFUSE_TRANSIENT)) return table;
    return nullptr;
}

constexpr const char *kMessageNames[] = {LWMESSAGEFUNCS_GLOBAL_2018, LWMESSAGEFUNCS_GLOBAL};
// Whichever name answers, the table is used through the one LWObjectFuncs type, so a member that
// older tables lack must not be called without checking the host's version.
constexpr const char *kObjectNames[] = {LWOBJECTFUNCS_GLOBAL_2018, LWOBJECTFUNCS_GLOBAL_11,
                                        LWOBJECTFUNCS_GLOBAL_9_6, LWOBJECTFUNCS_GLOBAL};
constexpr const char *kSurfaceNames[] = {LWSURFACEFUNCS_GLOBAL_2018, LWSURFACEFUNCS_GLOBAL_9_6,
                                         LWSURFACEFUNCS_GLOBAL};
constexpr const char *kTextureNames[] = {LWTEXTUREFUNCS_GLOBAL_2018, LWTEXTUREFUNCS_GLOBAL};
constexpr const char *kImageListNames[] = {LWIMAGELIST_GLOBAL_2018, LWIMAGELIST_GLOBAL_9_6,
                                           LWIMAGELIST_GLOBAL};

}  // namespace

LWMessageFuncs *GetMessageFuncs(GlobalFunc *global) {
    return static_cast<LWMessageFuncs *>(NewestNameFirst(global, kMessageNames));
}
LWStateQueryFuncs *GetStateQueryFuncs(GlobalFunc *global) {
    return static_cast<LWStateQueryFuncs *>(global(LWSTATEQUERYFUNCS_GLOBAL, GFUSE_TRANSIENT));
}
LWObjectFuncs *GetObjectFuncs(GlobalFunc *global) {
    return static_cast<LWObjectFuncs *>(NewestNameFirst(global, kObjectNames));
}
uint32_t GetProductInfo(GlobalFunc *global) {
    // The pointer carries a number, so it passes through uintptr_t before being cut to 32 bits.
    return static_cast<uint32_t>(
        reinterpret_cast<uintptr_t>(global(LWPRODUCTINFO_GLOBAL, GFUSE_TRANSIENT)));
}
LWImageList *GetImageList(GlobalFunc *global) {
    return static_cast<LWImageList *>(NewestNameFirst(global, kImageListNames));
}
LWDirInfoFunc *GetDirInfo(GlobalFunc *global) {
    // A function pointer cannot be had from void * by static_cast, hence the different cast from
    // the other getters.
    return reinterpret_cast<LWDirInfoFunc *>(global(LWDIRINFOFUNC_GLOBAL, GFUSE_TRANSIENT));
}
LWTextureFuncs *GetTextureFuncs(GlobalFunc *global) {
    return static_cast<LWTextureFuncs *>(NewestNameFirst(global, kTextureNames));
}
LWSurfaceFuncs *GetSurfaceFuncs(GlobalFunc *global) {
    return static_cast<LWSurfaceFuncs *>(NewestNameFirst(global, kSurfaceNames));
}

int HostMajorVersion(GlobalFunc *global) {
    return static_cast<int>(LWINF_GETMAJOR(GetProductInfo(global)));
}

int FindCurrentObject(const LWStateQueryFuncs *query, const LWObjectFuncs *objects) {
    const int count = objects->numObjects();
    const char *name = query->object();
    if (!name) return -1;
    // Unsaved objects are known by their reference name only.
    const bool unsaved = static_cast<unsigned char>(name[0]) == 0x07;
    // The first match wins. A candidate may be null, so it is tested before strcmp.
    for (int i = 0; i < count; ++i) {
        const char *candidate = unsaved ? objects->refName(i) : objects->filename(i);
        if (candidate && std::strcmp(candidate, name) == 0) return i;
    }
    return -1;
}

int ExecuteCommand(const LWModCommand *command, LWCommandCode code, int argc,
                   const DynaValue *argv) {
    DynaValue result;
    // The holder starts cleared, so it has no stray bytes if the command leaves it unwritten.
    std::memset(&result, 0, sizeof result);
    return command->execute(command->data, code, argc, argv, OPSEL_USER, &result);
}

void CenterPanelPos(int *x, int *y) {
    int width = 0, height = 0;
    // A 1920 x 1080 desktop gives 800 and 415. If the size stays 0 x 0 the corner is -160, -125,
    // so callers can get negative positions.
    platform::DesktopClientSize(&width, &height);
    *x = (width - 320) >> 1;
    *y = (height - 250) >> 1;
}

namespace {
// Holds kLastDirLength characters and the closing NUL; being static, it starts as an empty text.
char g_lastDirectory[kLastDirLength + 1];
}
char *LastUsedDirectory() { return g_lastDirectory; }

bool RequesterNameFillsBuffer(const char *name, int bufLen) {
    // The last byte is left out of the search: with bufLen 8, a 6-character name has its NUL at
    // index 6 and passes, while a 7-character name has it at index 7 and counts as filling the
    // buffer.
    return bufLen <= 1 || std::memchr(name, 0, static_cast<std::size_t>(bufLen - 1)) == nullptr;
}

}  // namespace pmd
