#pragma once
// The words of the permanent-deletion confirmation, worked out from the maintenance model: how many
// items, the other volumes whose Trash stays as it is, and how many bytes go for good.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/language/app_language.h"
#include "app/finders/trash/trash_scanner.h"

namespace novra {

class SystemTasksViewModel;

struct TrashConfirmationTexts {
    QString title;
    QString message;
    QString confirmLabel;
};

// What the confirmation speaks of, as the model holds it.
struct TrashConfirmationFacts {
    TrashScanner::Summary trash;
    std::vector<std::string> otherVolumeNames;
    // The quick clean's form: its junk is counted with the Trash, and its bytes are the model's
    // quickCleanBytes.
    bool quickClean = false;
    std::int64_t junkCount = 0;
    std::int64_t quickCleanBytes = 0;

    static TrashConfirmationFacts of(const SystemTasksViewModel& model);
};

// The Trash's count is its reading's, never the confirmed list; the quick clean adds its junk. `language`
// gives the items noun and the list formatting of the volume names; the texts come from the current
// interface-language tables.
TrashConfirmationTexts trashConfirmationTexts(const TrashConfirmationFacts& facts, AppLanguage language);

}  // namespace novra
