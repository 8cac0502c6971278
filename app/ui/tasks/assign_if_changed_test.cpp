/*
 * Checks that a write through assignIfChanged signals once when the value differs and not at all
 * when it is equal, using a plain counter in place of a real model.
 */
#include "app/ui/tasks/assign_if_changed.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

namespace novra {
namespace {

// Stands in for a view model: counts its change signals.
struct CountingModel {
    void changed() { ++changes; }
    int changes = 0;
};

TEST(AssignIfChangedTest, ADifferentValueIsStoredAndSignalledOnceAnEqualOneNotAtAll) {
    CountingModel model;
    std::optional<QString> message;

    assignIfChanged(model, message, QString("History unavailable"));
    EXPECT_EQ(message, QString("History unavailable"));
    EXPECT_EQ(model.changes, 1);

    assignIfChanged(model, message, QString("History unavailable"));
    EXPECT_EQ(model.changes, 1);

    // Clearing is a change too: an empty optional differs from one holding text.
    assignIfChanged(model, message, std::nullopt);
    EXPECT_FALSE(message.has_value());
    EXPECT_EQ(model.changes, 2);
}

TEST(AssignIfChangedTest, AContainerIsComparedByItsContent) {
    CountingModel model;
    std::vector<int> rows{1, 2};

    // The bare braces compile because the value parameter takes no part in deduction; the vector
    // type comes from `rows`.
    assignIfChanged(model, rows, {1, 2});
    EXPECT_EQ(model.changes, 0);

    assignIfChanged(model, rows, {});
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(model.changes, 1);
}

}  // namespace
}  // namespace novra
