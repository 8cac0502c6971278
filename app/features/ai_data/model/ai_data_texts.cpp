/*
 * Builds display strings from plain values the caller has already worked out, keeping no state
 * between calls.
 */
#include "app/features/ai_data/model/ai_data_texts.h"

#include <QStringList>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localized.h"
#include "app/ui/text/localized_text.h"

namespace novra {

QString aiDataConfirmationMessage(bool includesHistoryOrModels,
                                  const std::vector<std::string>& runningTools) {
    QStringList paragraphs;
    if (includesHistoryOrModels) {
        paragraphs << localizedText(
            "Your selection includes conversation history or downloaded models. History cannot be recovered "
            "by the tool; models must be downloaded again.");
    }
    if (!runningTools.empty()) {
        std::string names;
        // The separator is chosen while names still holds the earlier tools, so "Demo Chat" and
        // "Local Models" become "Demo Chat, Local Models" with no trailing comma.
        for (const std::string& name : runningTools) names += (names.empty() ? "" : ", ") + name;
        paragraphs << localizedText(
            "Quit %@ before continuing — an open app may recreate or lock these files.", {names});
    }
    paragraphs << localizedText(
        "Settings, memory and credentials are never removed. Everything goes to the Trash.");
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString aiDataCoverageFigure(std::int64_t count, std::optional<std::int64_t> bytes, AppLanguage language) {
    // Zero entries must be handled before the size: knownTotalBytes has no value for an empty
    // list, which would otherwise read as an unknown size.
    if (count == 0) return localizedText("None in this review");
    // The test is for presence, not for value, so a known total of 0 is still written as a size.
    const std::string size = bytes ? byteCountInSentence(*bytes) : localized("—");
    return localizedText("%@ · %@", {itemCountPhrase(count, language), size});
}

}  // namespace novra
