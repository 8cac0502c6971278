// The move confirmation of a review screen: open while the flag is up, its words following the selection,
// its buttons telling the owner.

#include "app/ui/design/move_confirmation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/ui/design/gradient_button.h"

namespace novra {
namespace {

TEST(MoveConfirmationTest, OpensWithTheWordsOfTheSelectionAndFollowsThemWhileOpen) {
    QWidget owner;
    int marked = 2;
    int confirmed = 0;
    int cancelled = 0;
    MoveConfirmation confirmation(
        &owner, QStringLiteral("shelf.confirmMove"),
        [&] {
            // Reads `marked` by reference at each call, so changing the local is all it takes to
            // change the selection.
            return MoveConfirmationTexts{QStringLiteral("Move %1 items?").arg(marked),
                                         QStringLiteral("Kept safe."), QStringLiteral("Move %1").arg(marked)};
        },
        [&] { ++confirmed; }, [&] { ++cancelled; });
    EXPECT_EQ(confirmation.sheet(), nullptr);

    confirmation.show(true);
    // A guarded pointer, because the last check needs it to turn null by itself once the sheet is
    // destroyed.
    QPointer<DestructiveConfirmationSheet> sheet = confirmation.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &owner);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Move 2 items?"));
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Kept safe."));
    EXPECT_EQ(sheet->confirmButton()->objectName(), QStringLiteral("shelf.confirmMove"));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Move 2"));

    // From 2 to 5 with the flag still up: the title must become "Move 5 items?" in the sheet that
    // is already open.
    marked = 5;
    confirmation.show(true);
    EXPECT_EQ(confirmation.sheet(), sheet) << "one sheet while the flag stays up";
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Move 5 items?"));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Move 5"));

    // The callbacks only count and leave the flag alone, so the same sheet is still there for the
    // second click.
    sheet->confirmButton()->click();
    sheet->cancelButton()->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 1);

    confirmation.show(false);
    EXPECT_EQ(confirmation.sheet(), nullptr);
    // No event loop runs here, so a deletion put off with `deleteLater` has to be delivered by
    // hand before the pointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

}  // namespace
}  // namespace novra
