/*
 * Keeps the override, the stored preference and the process-wide lookups in step: construction
 * carries the stored choice to the lookups, and a change updates all three.
 */
#include "app/core/language/localization_manager.h"

#include "app/core/language/localized.h"

namespace novra {

LocalizationManager::LocalizationManager(PreferenceStore& defaults) : defaults_(defaults) {
    if (const auto stored = defaults_.stringValue(kOverrideKey)) override_ = appLanguageFromRaw(*stored);
    applyLanguageBundle(override_);
}

void LocalizationManager::setLanguageOverride(std::optional<AppLanguage> language) {
    override_ = language;
    applyLanguageBundle(language);
    if (language) {
        defaults_.set(kOverrideKey, std::string(rawValue(*language)));
    } else {
        defaults_.remove(kOverrideKey);
    }
    // Runs last, so a redraw started here already finds the new language.
    if (changeHandler_) changeHandler_();
}

AppLanguage LocalizationManager::effectiveLanguage() const {
    return override_ ? *override_ : systemLanguage();
}

}  // namespace novra
