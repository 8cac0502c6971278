#include "app/core/removal/running_bundle_identifiers.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/process/running_applications.h"

namespace novra {

namespace {

constexpr off_t kMaxInfoPlistBytes = 1 << 20;

// The whole file when it is a regular file of at most kMaxInfoPlistBytes; O_NONBLOCK keeps a FIFO put in
// its place from blocking the open.
std::optional<std::string> readSmallRegularFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxInfoPlistBytes) return std::nullopt;
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        ssize_t n = ::read(fd, content.data() + filled, content.size() - filled);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

}  // namespace

std::optional<std::string> bundleIdentifierOfBundle(std::string_view bundlePath) {
    auto content = readSmallRegularFile(std::string(bundlePath) + "/Contents/Info.plist");
    if (!content || content->empty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(content->data(), static_cast<uint32_t>(content->size()), &root);
    if (!root) return std::nullopt;
    std::unique_ptr<void, void (*)(void*)> owner(root,
                                                 [](void* node) { plist_free(static_cast<plist_t>(node)); });
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    plist_t value = plist_dict_get_item(root, "CFBundleIdentifier");
    if (!value || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(value, &text);
    if (!text) return std::nullopt;
    std::string identifier(text);
    std::free(text);
    if (identifier.empty()) return std::nullopt;
    return identifier;
}

std::set<std::string> runningBundleIdentifiers() {
    std::set<std::string> identifiers;
    for (const std::string& bundle : runningApplicationBundlePaths()) {
        if (auto identifier = bundleIdentifierOfBundle(bundle)) identifiers.insert(std::move(*identifier));
    }
    return identifiers;
}

}  // namespace novra
