#pragma once
// Holds the interface language the user chose in the settings (or none: follow the system), keeps that
// choice in the preferences and points the process-wide lookups at it.
//
// Created once by the application object and used from the main thread only; the lookups it steers
// (`localized`) may run on any thread.

#include <functional>
#include <optional>
#include <string>

#include "app/core/language/app_language.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class LocalizationManager {
public:
    static constexpr const char* kOverrideKey = "com.novra.languageOverride";

    // Reads the stored choice (a value that is not one of the fifteen raw values is ignored) and applies
    // its bundle, so that lookups speak the chosen language from here on. `defaults` must outlive this.
    explicit LocalizationManager(PreferenceStore& defaults);

    // The language the user chose; none means follow the system.
    std::optional<AppLanguage> languageOverride() const { return override_; }

    // Takes effect at once: lookups use the new language's bundle (or the system's language for none, or
    // for a language without a localized folder), the choice is stored (removed for none) and the change
    // handler runs.
    void setLanguageOverride(std::optional<AppLanguage> language);

    // The override when set, else the system's preferred language among those the resources carry.
    AppLanguage effectiveLanguage() const;
    bool isRightToLeft() const { return effectiveLanguage() == AppLanguage::ar; }

    // Called after every change of the override, so views can redraw in the new language.
    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

private:
    std::optional<AppLanguage> override_;
    PreferenceStore& defaults_;
    std::function<void()> changeHandler_;
};

}  // namespace novra
