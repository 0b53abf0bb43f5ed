// "LW Image List 3" and "Directory Info".
#include "hostsim/impl.h"

namespace hostsim {

namespace {

Image *AsImage(LWImageID id) { return reinterpret_cast<Image *>(id); }

LWImageID First() {
    Host::Impl *impl = CurrentHost();
    if (!impl || impl->scene.images.empty()) return nullptr;
    return reinterpret_cast<LWImageID>(impl->scene.images.front().get());
}

LWImageID Next(LWImageID id) {
    Host::Impl *impl = CurrentHost();
    Image *image = AsImage(id);
    if (!impl || !image || image->index + 1 >= impl->scene.images.size()) return nullptr;
    return reinterpret_cast<LWImageID>(impl->scene.images[image->index + 1].get());
}

// Each load is a new image in the list, named after its file.
LWImageID Load(const char *path) {
    Host::Impl *impl = CurrentHost();
    if (!impl || !path || !path[0]) return nullptr;
    std::FILE *file = OpenHostFile(path, "rb");
    if (!file) return nullptr;
    std::fclose(file);
    auto image = std::make_unique<Image>();
    const std::string full = path;
    const std::size_t cut = full.find_last_of("/\\");
    image->name = cut == std::string::npos ? full : full.substr(cut + 1);
    image->path = full;
    image->index = impl->scene.images.size();
    impl->scene.images.push_back(std::move(image));
    return reinterpret_cast<LWImageID>(impl->scene.images.back().get());
}

const char *Name(LWImageID id) { return id ? AsImage(id)->name.c_str() : nullptr; }
const char *Filename(LWImageID id, LWFrame) { return id ? AsImage(id)->path.c_str() : nullptr; }

const LWImageList g_answered = [] {
    LWImageList f{};
    f.first = First;
    f.next = Next;
    f.load = Load;
    f.name = Name;
    f.filename = Filename;
    return f;
}();
LWImageList g_images;

const char *DirInfo(const char *kind) {
    Host::Impl *impl = CurrentHost();
    if (!impl || !kind || std::string(kind) != "Images" || impl->imagesDirectory.empty())
        return nullptr;
    return impl->imagesDirectory.c_str();
}

}  // namespace

void InstallImageServices(Host::Impl &impl) {
    InstallTable(impl, LWIMAGELIST_GLOBAL, g_answered, g_images);
    LWDirInfoFunc *dirInfo = &DirInfo;  // the host's signature, checked
    impl.services[LWDIRINFOFUNC_GLOBAL] = reinterpret_cast<void *>(dirInfo);
}

}  // namespace hostsim
