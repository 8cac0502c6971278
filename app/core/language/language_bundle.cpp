#include "app/core/language/language_bundle.h"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace novra {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::map<std::string, std::string, std::less<>> readTable(const std::string& path) {
    std::map<std::string, std::string, std::less<>> texts;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return texts;
    const nlohmann::json document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return texts;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) texts.emplace(key, value.get<std::string>());
    }
    return texts;
}

}  // namespace

LanguageBundle::LanguageBundle(std::string folder, std::map<std::string, std::string, std::less<>> texts)
    : folder_(std::move(folder)), texts_(std::move(texts)) {}

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::string& folder) {
    auto texts = readTable(folder + "/" + std::string(kTableFileName));
    return std::shared_ptr<const LanguageBundle>(new LanguageBundle(folder, std::move(texts)));
}

std::optional<std::string_view> LanguageBundle::text(std::string_view englishText) const {
    const auto found = texts_.find(englishText);
    if (found == texts_.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::optional<std::string> findLanguageFolder(AppLanguage language, const std::string& resourceDirectory) {
    const std::string_view raw = rawValue(language);
    const auto dash = raw.find('-');
    for (std::string_view name : {raw, raw.substr(0, dash)}) {
        std::string folder = resourceDirectory + "/" + std::string(name) + ".lproj";
        if (isDirectory(folder)) return folder;
        if (dash == std::string_view::npos) break;
    }
    return std::nullopt;
}

std::shared_ptr<const LanguageBundle> bundleForLanguage(AppLanguage language,
                                                        const std::string& resourceDirectory) {
    const auto folder = findLanguageFolder(language, resourceDirectory);
    if (!folder) return nullptr;
    return LanguageBundle::load(*folder);
}

}  // namespace novra
