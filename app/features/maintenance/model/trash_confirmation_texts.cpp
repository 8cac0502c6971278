/*
 * Turns the state of the maintenance model into the title, message and button label of the
 * permanent-deletion question. The facts are copied out of the model first, and the wording is
 * worked out from that copy alone, so a caller can also fill in the facts by hand. Both kinds of
 * emptying share one path: the quick clean flag switches the title, adds the junk to the count and
 * bytes, and inserts a paragraph that splits the total.
 */
#include "app/features/maintenance/model/trash_confirmation_texts.h"

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/formatted_list.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/move_titles.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kPlainTitle = "Permanently delete %@ from the Trash?";
constexpr const char* kQuickCleanTitle = "Quick Clean: permanently delete %@?";
constexpr const char* kMessage =
    "This action can NOT be undone — the items don't go anywhere, they stop existing. Check the Trash in "
    "Finder if you're unsure.";
constexpr const char* kOtherVolumes =
    "Only this Mac's Trash is emptied. Items you deleted from %@ stay in the Trash of those disks — empty "
    "them in Finder.";
// The numbered placeholders let a translation name the two parts in the other order.
constexpr const char* kQuickCleanParts =
    "Already in the Trash: %1$@. Safe caches and logs moved there first: %2$@.";
constexpr const char* kDeleteForever = "Delete %@ forever";
constexpr const char* kDeleteAtLeastForever = "Delete at least %@ forever";

}  // namespace

TrashConfirmationFacts TrashConfirmationFacts::of(const SystemTasksViewModel& model) {
    return {.trash = model.trash(),
            .otherVolumeNames = model.otherVolumeTrashes().volumeNames,
            .quickClean = model.isQuickCleanFlow(),
            .junkCount = static_cast<std::int64_t>(model.confirmedQuickCleanJunk().size()),
            .quickCleanBytes = model.quickCleanBytes()};
}

TrashConfirmationTexts trashConfirmationTexts(const TrashConfirmationFacts& facts, AppLanguage language) {
    // With 1 Trash item and 2 junk files the quick clean's title says 3; without the flag the junk
    // count is ignored and it says 1.
    const std::int64_t count = facts.trash.itemCount + (facts.quickClean ? facts.junkCount : 0);

    TrashConfirmationTexts texts;
    texts.title =
        localizedText(facts.quickClean ? kQuickCleanTitle : kPlainTitle, {itemCountPhrase(count, language)});
    texts.message = localizedText(kMessage);
    // The facts carry no junk size of their own, so it is found by subtraction: 9000 bytes in all
    // with 1000 in the Trash leaves 8000. This relies on quickCleanBytes including the Trash
    // total.
    if (facts.quickClean) {
        // The count of the title, told apart: what the user put in the Trash and what the run moves there.
        const std::int64_t junkBytes = facts.quickCleanBytes - facts.trash.totalBytes;
        texts.message +=
            QStringLiteral("\n\n") +
            localizedText(kQuickCleanParts, {itemsAndSizeText(facts.trash.itemCount, facts.trash.totalBytes,
                                                              false, language, facts.trash.isApproximate),
                                             itemsAndSizeText(facts.junkCount, junkBytes, false, language)});
    }
    if (!facts.otherVolumeNames.empty()) {
        texts.message += QStringLiteral("\n\n") +
                         localizedText(kOtherVolumes, {formattedList(facts.otherVolumeNames, language)});
    }
    // An approximate Trash reading makes the figure a minimum, in either flow.
    texts.confirmLabel = localizedText(
        facts.trash.isApproximate ? kDeleteAtLeastForever : kDeleteForever,
        {byteCountInSentence(facts.quickClean ? facts.quickCleanBytes : facts.trash.totalBytes)});
    return texts;
}

}  // namespace novra
