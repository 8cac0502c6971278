/*
 * Words the question asked before the Trash is emptied: a title with the item count, a warning, a
 * note on other volumes and a button label with the size. The facts are first copied out of the
 * model, and the texts are then built from facts and language alone, so they can be tested without
 * a model. Counts, sizes and volume lists are turned into finished phrases before they go into the
 * localized sentences.
 */
#include "app/features/maintenance/trash_confirmation_texts.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/localized.h"
#include "app/core/language/plural_category.h"
#include "app/core/language/text_format.h"
#include "app/features/maintenance/system_tasks_view_model.h"

namespace novra {

namespace {

// The placeholder takes number and noun together, as in "3 items", because the form of the noun
// depends on the count.
constexpr const char* kPlainTitle = "Permanently delete %@ from the Trash?";
constexpr const char* kMessage =
    "This action can NOT be undone — the items don't go anywhere, they stop existing. Check the Trash in "
    "Finder if you're unsure.";
constexpr const char* kOtherVolumes =
    "Only this Mac's Trash is emptied. Items you deleted from %@ stay in the Trash of those disks — empty "
    "them in Finder.";
constexpr const char* kDeleteForever = "Delete %@ forever";
constexpr const char* kDeleteAtLeastForever = "Delete at least %@ forever";

QString filled(const char* english, const std::string& value) {
    return QString::fromStdString(localizedFormat(english, {value}));
}

}  // namespace

// Joins names the way the language does: Archiv, Backup, Fotos becomes "Archiv, Backup und Fotos"
// in German.
std::string formattedList(const std::vector<std::string>& items, AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(rawValue(language)), status);
    std::unique_ptr<icu::ListFormatter> formatter;
    // createInstance hands over ownership, hence the unique_ptr. ICU calls do nothing once status
    // holds a failure, so one status can serve all steps.
    if (U_SUCCESS(status)) formatter.reset(icu::ListFormatter::createInstance(locale, status));
    std::vector<icu::UnicodeString> pieces;
    for (const std::string& item : items) pieces.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status)) {
        formatter->format(pieces.data(), static_cast<int32_t>(pieces.size()), joined, status);
    }
    // Reached when the locale, the formatter or the formatting itself failed; a partly written
    // result is thrown away first.
    if (!formatter || U_FAILURE(status)) {
        // No list data for the language: a plain comma list still names every volume.
        joined.remove();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) joined.append(icu::UnicodeString::fromUTF8(", "));
            joined.append(pieces[i]);
        }
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}

TrashConfirmationFacts TrashConfirmationFacts::of(const SystemTasksViewModel& model) {
    return {.trash = model.trash(), .otherVolumeNames = model.otherVolumeTrashes().volumeNames};
}

TrashConfirmationTexts trashConfirmationTexts(const TrashConfirmationFacts& facts, AppLanguage language) {
    const std::int64_t count = facts.trash.itemCount;
    // The category is worked out for the given language: 12 takes the Russian form "элементов",
    // where 2 would take "элемента".
    const std::string phrase =
        std::to_string(count) + " " + itemsNoun(language, pluralCategoryForCount(count, language));

    TrashConfirmationTexts texts;
    texts.title = filled(kPlainTitle, phrase);
    texts.message = QString::fromStdString(localized(kMessage));
    // With no other volumes the message ends after the warning, without a trailing blank line.
    if (!facts.otherVolumeNames.empty()) {
        texts.message +=
            QStringLiteral("\n\n") + filled(kOtherVolumes, formattedList(facts.otherVolumeNames, language));
    }
    // An approximate total is a lower bound, so the label then promises "at least" that size.
    texts.confirmLabel = filled(facts.trash.isApproximate ? kDeleteAtLeastForever : kDeleteForever,
                                formatByteCount(facts.trash.totalBytes));
    return texts;
}

}  // namespace novra
