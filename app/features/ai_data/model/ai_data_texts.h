#pragma once
// The composed texts of the AI Data screen that depend on the review: the move confirmation's message and
// the coverage card's figures. Qt Core only, so they are checked without widgets.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/language/app_language.h"

namespace novra {

// Up to three paragraphs joined by a blank line: the warning about histories and models (when the
// selection holds any), the request to quit the running tools named (when there are any), and the closing
// sentence that is always there.
QString aiDataConfirmationMessage(bool includesHistoryOrModels, const std::vector<std::string>& runningTools);

// One coverage column's figure: "None in this review" for no entries; else the count phrase, " · " and the
// summed size, or "—" in its place when any entry of the category has no size.
QString aiDataCoverageFigure(std::int64_t count, std::optional<std::int64_t> bytes, AppLanguage language);

}  // namespace novra
