// "LWM: State Query 3": Modeler's current object, its layers and the mode.
#include "hostsim/impl.h"

namespace hostsim {

namespace {

// The current object's maxLayers, or 0 when there is no host or no current object.
int NumLayers() {
    Host::Impl *impl = CurrentHost();
    const Object *object = impl ? impl->scene.Current() : nullptr;
    return object ? object->maxLayers : 0;
}

// Layers are stored from 0 and written from 1, ascending because the set is sorted: foreground {0,
// 2} gives "1 3". The text lives in impl->layerListText, so the returned pointer holds only until
// a later call rebuilds it.
const char *LayerList(EltOpLayer ltype, const char *) {
    Host::Impl *impl = CurrentHost();
    if (!impl || !impl->scene.Current()) return nullptr;
    const Scene &scene = impl->scene;
    std::set<int> chosen;
    if (ltype == OPLYR_FG || ltype == OPLYR_SELECT) {
        chosen = scene.foreground;
    } else if (ltype == OPLYR_BG) {
        chosen = scene.background;
    } else if (ltype == OPLYR_PRIMARY) {
        // The primary layer is the lowest foreground one. The check matters: an empty set has no
        // first element to read.
        if (!scene.foreground.empty()) chosen.insert(*scene.foreground.begin());
    } else {
        return nullptr;
    }
    // No matching layer gives null, not an empty text, and leaves the text of an earlier call
    // untouched.
    if (chosen.empty()) return nullptr;
    std::string &text = impl->layerListText;
    text.clear();
    for (int index : chosen) {
        if (!text.empty()) text += ' ';
        text += std::to_string(index + 1);
    }
    return text.c_str();
}

const char *ObjectName() {
    Host::Impl *impl = CurrentHost();
    const Object *object = impl ? impl->scene.Current() : nullptr;
    return object ? object->DisplayName().c_str() : nullptr;
}

// Any setting but LWM_MODE_SELECTION gives 0, as does a missing host.
int Mode(int setting) {
    Host::Impl *impl = CurrentHost();
    if (!impl || setting != LWM_MODE_SELECTION) return 0;
    return impl->scene.selectionMode;
}

const LWStateQueryFuncs g_answered = [] {
    LWStateQueryFuncs f{};
    f.numLayers = HOST_ENTRY(NumLayers);
    f.layerList = HOST_ENTRY(LayerList);
    f.object = HOST_ENTRY(ObjectName);
    f.mode = HOST_ENTRY(Mode);
    return f;
}();
LWStateQueryFuncs g_query;

}  // namespace

void InstallStateQueryService(Host::Impl &impl) {
    InstallTable(impl, LWSTATEQUERYFUNCS_GLOBAL, g_answered, g_query);
}

}  // namespace hostsim
