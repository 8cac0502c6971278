#include "app/engines/scan_errors.h"

#include <cstdint>
#include <utility>

#include "app/core/language/localized.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

std::string describe(FileReadError::Code code, const std::string& path) {
    return (code == FileReadError::Code::noSuchFile ? "no such folder: " : "no permission to read: ") + path;
}

}  // namespace

FileReadError::FileReadError(Code code, std::string path)
    : std::runtime_error(describe(code, path)), code_(code), path_(std::move(path)) {}

std::string unreadableFoldersSummary(const std::vector<std::string>& folders, const std::string& home) {
    const std::string base = fs::standardizePath(home);
    const auto written = [&](const std::string& folder) {
        const std::string path = fs::standardizePath(folder);
        if (!base.empty() && base != "/" && path == base) return std::string("~");
        if (!base.empty() && base != "/" && path.starts_with(base + "/"))
            return "~" + path.substr(base.size());
        return path;
    };
    // Each path between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE: it reads left to right in a
    // sentence of either direction ("/b" stays "/b" in Arabic, its slash not moved to the other end).
    const auto shown = [&](const std::string& folder) { return "\u2066" + written(folder) + "\u2069"; };
    switch (folders.size()) {
        case 0:
            return {};
        case 1:
            return shown(folders[0]);
        case 2:
            return localized("%@ and %@", {shown(folders[0]), shown(folders[1])});
        default:
            return localized("%@, %@ and %lld more", {shown(folders[0]), shown(folders[1]),
                                                      static_cast<std::int64_t>(folders.size() - 2)});
    }
}

}  // namespace novra
