#pragma once
// The lookup every interface text goes through, and the process-wide language bundle behind it.
// Widgets and view models take its result as a QString through `localizedText`.
//
// The English text is the key. The bundle is swapped under its own lock and read by reference, so
// lookups may run on any thread while the user switches the language: each lookup sees either the old
// bundle or the new one, never a mix.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/language/app_language.h"
#include "app/core/language/language_bundle.h"
#include "app/core/language/text_format.h"

namespace novra {

// The translation of `englishText` in the current language bundle; when no bundle is set, in the main
// resource folder's table for the system's preferred language. A text without an entry comes back
// unchanged. Safe from any thread.
std::string localized(std::string_view englishText);
// The translation of `englishFormat` with its placeholders filled by `arguments` (see `formatText`).
std::string localized(std::string_view englishFormat, std::initializer_list<FormatArgument> arguments);
// The form of `englishFormat` that the current language gives a count of `count` (see `LanguageBundle`),
// with its placeholders filled by `arguments`, or by the count alone when none are given.
std::string localizedCount(std::string_view englishFormat, std::int64_t count,
                           std::initializer_list<FormatArgument> arguments = {});

// Makes the bundle of `language` in the main resource folder the one lookups use; none (no language, or
// a language without a localized folder) makes lookups follow the system's preferred language again.
void applyLanguageBundle(std::optional<AppLanguage> language);

// The language the interface speaks at this moment: the one last given to `applyLanguageBundle` (also
// when it has no localized folder), else the system's (`systemLanguage()`).
AppLanguage interfaceLanguage();

// The bundle lookups use at this moment (null means: the main folder's system-language table).
std::shared_ptr<const LanguageBundle> currentLanguageBundle();

// The folder whose localized folders the lookups read: `resourceDirectory()` unless replaced.
std::string mainResourceDirectory();

// The language the interface follows when the user chose none: the best match of the system's
// preferred languages among those the main resource folder carries. Worked out once per process.
AppLanguage systemLanguage();

// Points the lookups at another resource folder (none restores `resourceDirectory()`) and forgets both
// the chosen bundle and the cached system-language table. For tests.
void setMainResourceDirectoryForTesting(std::optional<std::string> directory);

}  // namespace novra
