/*
 * Tallies the results of a move by outcome and words the tally in the interface language. The
 * announcement is built from the same text as the sentence on screen, so the two give the same
 * figures.
 */
#include "app/ui/text/move_outcome_text.h"

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The count and its noun are isolated together, so "2 items" stays whole inside a right-to-left
// sentence.
std::string countInSentence(std::int64_t count) {
    return isolatedFigure(itemCountPhrase(count, interfaceLanguage()));
}

}  // namespace

MoveOutcome moveOutcomeOf(const std::vector<OperationResult>& results) {
    MoveOutcome outcome;
    for (const OperationResult& result : results) {
        switch (result.outcome.kind) {
            case OperationOutcome::Kind::trashed:
                ++outcome.moved;
                // An item of unknown size counts as moved but adds 0 bytes: sizes 3000, unknown
                // and 2000 give three moved and 5000 freed.
                outcome.freedBytes += result.candidate.sizeInBytes.value_or(0);
                break;
            case OperationOutcome::Kind::refusedProtected:
                ++outcome.refused;
                break;
            case OperationOutcome::Kind::failed:
                ++outcome.failed;
                break;
            // Neither kind touches a total, so a move with only such results is still complete().
            case OperationOutcome::Kind::removedPermanently:
            case OperationOutcome::Kind::skippedMissing:
                break;
        }
    }
    return outcome;
}

QString moveOutcomeText(const MoveOutcome& outcome) {
    QString text = localizedText("%1$@ moved to the Trash — %2$@ freed.",
                                 {countInSentence(outcome.moved), byteCountInSentence(outcome.freedBytes)});
    if (outcome.refused > 0)
        text +=
            QLatin1Char(' ') + localizedText("%@ refused by protection.", {countInSentence(outcome.refused)});
    if (outcome.failed > 0)
        text += QLatin1Char(' ') + localizedText("%@ failed.", {countInSentence(outcome.failed)});
    return text;
}

QString moveEndAnnouncement(const MoveOutcome& outcome) {
    const QString title = localizedText("Cleanup complete");
    // A title whose translation already ends in punctuation gets just a space; "Cleanup complete"
    // gets ". ".
    return title + (title.back().isPunct() ? QStringLiteral(" ") : QStringLiteral(". ")) +
           moveOutcomeText(outcome);
}

}  // namespace novra
