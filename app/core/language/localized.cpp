#include "app/core/language/localized.h"

#include <mutex>

#include "app/core/language/plural_category.h"
#include "platform/env/resource_paths.h"

namespace novra {

namespace {

struct TableChoice {
    AppLanguage language = AppLanguage::en;
    std::shared_ptr<const LanguageBundle> table;
};

struct LanguageState {
    std::mutex mutex;
    std::optional<std::string> mainDirectory;
    std::shared_ptr<const LanguageBundle> chosen;
    std::optional<AppLanguage> chosenLanguage;  // may have no bundle: lookups then use the system's table
    // Worked out on first need: the system's preferred languages do not change while the process runs.
    std::optional<TableChoice> system;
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

TableChoice systemChoice() {
    LanguageState& s = state();
    std::string directory;
    {
        std::lock_guard lock(s.mutex);
        if (s.system) return *s.system;
        directory = mainDirectoryLocked(s);
    }
    // Read outside the lock so that lookups on other threads never wait for the disk.
    TableChoice choice;
    choice.language = bestMatch(systemPreferredLanguages(), availableLanguages(directory));
    choice.table = bundleForLanguage(choice.language, directory);
    std::lock_guard lock(s.mutex);
    if (!s.system && s.mainDirectory == directory) s.system = choice;
    return choice;
}

// The table lookups use at this moment and the language it is written in; a null table when there is
// none.
TableChoice currentTable() {
    // Only the reference is taken under the lock; the lookup runs on a table nobody changes.
    {
        LanguageState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.chosen) return {*s.chosenLanguage, s.chosen};
        if (s.system) return *s.system;
    }
    return systemChoice();
}

}  // namespace

std::string localized(std::string_view englishText) {
    const TableChoice table = currentTable();
    if (table.table) {
        if (const auto text = table.table->text(englishText)) return std::string(*text);
    }
    return std::string(englishText);
}

std::string localized(std::string_view englishFormat, std::initializer_list<FormatArgument> arguments) {
    return formatText(localized(englishFormat), arguments);
}

std::string localizedCount(std::string_view englishFormat, std::int64_t count,
                           std::initializer_list<FormatArgument> arguments) {
    const TableChoice table = currentTable();
    std::optional<std::string_view> form;
    if (table.table) form = table.table->text(englishFormat, pluralCategoryForCount(count, table.language));
    const std::string_view format = form ? *form : englishFormat;
    if (arguments.size() == 0) return formatText(format, {count});
    return formatText(format, arguments);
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
