#pragma once
// The texts the application carries in every interface language regardless of the string tables
// (navigation, common actions and states, the language settings), and the noun for "items".

#include <array>
#include <string>
#include <string_view>

#include "app/core/language/app_language.h"
#include "app/core/language/plural_category.h"

namespace novra {

enum class BuiltInStringKey {
    appTagline,
    navClean,
    navApplications,
    navAnalyze,
    navProjects,
    navDuplicates,
    navAIData,
    navActivity,
    navPhotos,
    navMore,
    actionPreview,
    actionMoveToTrash,
    actionCancel,
    actionRefresh,
    actionChooseFolder,
    actionNewScan,
    actionRemove,
    actionStop,
    stateLoading,
    stateScanning,
    stateNothingFound,
    stateUnavailable,
    labelFreeSpace,
    labelRecoverable,
    trashConfirmBody,
    settingsPermissions,
    settingsExceptions,
    settingsLanguage,
    languageSystemDefault,
    languageTitle,
    languageNote,
};

inline constexpr std::size_t kBuiltInStringKeyCount = 31;

// Every key, in declaration order.
const std::array<BuiltInStringKey, kBuiltInStringKeyCount>& allBuiltInStringKeys();

// The key's name ("navClean"), which is also the text of last resort.
std::string_view rawValue(BuiltInStringKey key);

// The key's text in `language`; the English text when the language has none, the key's name when
// English is missing too.
std::string builtInString(BuiltInStringKey key, AppLanguage language);

// The noun written after a count ("3 items", "21 элемент"): the language's noun for `category`, else its
// noun for `other`, else "item". Callers write the count, one space and this noun.
std::string itemsNoun(AppLanguage language, PluralCategory category);

}  // namespace novra
