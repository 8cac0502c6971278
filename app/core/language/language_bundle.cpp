#include "app/core/language/language_bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/fs/whole_file.h"

namespace novra {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

using TextTable = std::map<std::string, std::string, std::less<>>;

// Adds the string entries of the JSON table at `path` that `texts` does not hold yet.
void readTable(const std::string& path, TextTable& texts) {
    const std::optional<std::string> text = fs::readWholeFile(path);
    if (!text) return;
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) texts.emplace(key, value.get<std::string>());
    }
}

// The area tables of `folder`: its regular "*.json" files other than the main table, in name order.
std::vector<std::string> areaTables(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == LanguageBundle::kTableFileName || !name.ends_with(".json")) continue;
        if (!entry.is_regular_file(error)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

LanguageBundle::LanguageBundle(std::string folder, std::map<std::string, std::string, std::less<>> texts)
    : folder_(std::move(folder)), texts_(std::move(texts)) {}

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::string& folder) {
    TextTable texts;
    readTable(folder + "/" + std::string(kTableFileName), texts);
    for (const std::string& name : areaTables(folder)) readTable(folder + "/" + name, texts);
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
