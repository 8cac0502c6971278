#include "app/core/language/localized.h"

#include <mutex>

#include "platform/env/resource_paths.h"

namespace novra {

namespace {

struct SystemChoice {
    AppLanguage language = AppLanguage::en;
    std::shared_ptr<const LanguageBundle> table;
};

struct LanguageState {
    std::mutex mutex;
    std::optional<std::string> mainDirectory;
    std::shared_ptr<const LanguageBundle> chosen;
    std::optional<AppLanguage> chosenLanguage;  // may have no bundle: lookups then use the system's table
    // Worked out on first need: the system's preferred languages do not change while the process runs.
    std::optional<SystemChoice> system;
};

LanguageState& state() {
    static LanguageState instance;
    return instance;
}

// Caller holds the lock.
const std::string& mainDirectoryLocked(LanguageState& s) {
    if (!s.mainDirectory) s.mainDirectory = resourceDirectory();
    return *s.mainDirectory;
}

SystemChoice systemChoice() {
    LanguageState& s = state();
    std::string directory;
    {
        std::lock_guard lock(s.mutex);
        if (s.system) return *s.system;
        directory = mainDirectoryLocked(s);
    }
    // Read outside the lock so that lookups on other threads never wait for the disk.
    SystemChoice choice;
    choice.language = bestMatch(systemPreferredLanguages(), availableLanguages(directory));
    choice.table = bundleForLanguage(choice.language, directory);
    std::lock_guard lock(s.mutex);
    if (!s.system && s.mainDirectory == directory) s.system = choice;
    return choice;
}

}  // namespace

std::string localized(std::string_view englishText) {
    // Only the reference is taken under the lock; the lookup runs on a table nobody changes.
    std::shared_ptr<const LanguageBundle> bundle;
    bool systemUnknown = false;
    {
        LanguageState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.chosen) {
            bundle = s.chosen;
        } else if (s.system) {
            bundle = s.system->table;
        } else {
            systemUnknown = true;
        }
    }
    if (systemUnknown) bundle = systemChoice().table;
    if (bundle) {
        if (const auto text = bundle->text(englishText)) return std::string(*text);
    }
    return std::string(englishText);
}

std::string localized(std::string_view englishFormat, std::initializer_list<FormatArgument> arguments) {
    return formatText(localized(englishFormat), arguments);
}

void applyLanguageBundle(std::optional<AppLanguage> language) {
    // Read outside the lock so that lookups on other threads never wait for the disk.
    std::shared_ptr<const LanguageBundle> bundle;
    if (language) bundle = bundleForLanguage(*language, mainResourceDirectory());
    LanguageState& s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = std::move(bundle);
    s.chosenLanguage = language;
}

AppLanguage interfaceLanguage() {
    std::optional<AppLanguage> chosen;
    {
        LanguageState& s = state();
        std::lock_guard lock(s.mutex);
        chosen = s.chosenLanguage;
    }
    return chosen ? *chosen : systemLanguage();
}

std::shared_ptr<const LanguageBundle> currentLanguageBundle() {
    LanguageState& s = state();
    std::lock_guard lock(s.mutex);
    return s.chosen;
}

std::string mainResourceDirectory() {
    LanguageState& s = state();
    std::lock_guard lock(s.mutex);
    return mainDirectoryLocked(s);
}

AppLanguage systemLanguage() { return systemChoice().language; }

void setMainResourceDirectoryForTesting(std::optional<std::string> directory) {
    LanguageState& s = state();
    std::lock_guard lock(s.mutex);
    s.mainDirectory = std::move(directory);
    s.chosen.reset();
    s.chosenLanguage.reset();
    s.system.reset();
}

}  // namespace novra
