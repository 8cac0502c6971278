#pragma once
// For the view tests of pages that move what the user chose to the Trash and then say what the move did.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>

#include "app/core/language/figure_in_sentence.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "tests/support/qt_wait.h"

namespace novra::test {

// Presses `move` with the keyboard and confirms, with the keyboard too, the question it opens (`question`
// gives it), as a person does.
inline void moveWithTheKeyboard(QAbstractButton& move,
                                const std::function<DestructiveConfirmationSheet*()>& question) {
    move.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&move, Qt::Key_Space);
    QApplication::processEvents();
    DestructiveConfirmationSheet* sheet = question();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet->confirmButton(), Qt::Key_Space);
}

// The sentence's line reads `text` (its isolation marks left out), shows whole in `tint`, and once the window
// is active the keyboard is on a control of `page` that shows.
inline void expectMovedLine(const InlineNotice& moved, const std::string& text, const Tint& tint,
                            QWidget& window, const QWidget& page) {
    EXPECT_EQ(withoutIsolationMarks(moved.text().toStdString()), text);
    // Whole, not cut by the card.
    TextLabel* sentence = moved.messageLabel();
    EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width()));
    ASSERT_TRUE(sentence->look().tint.has_value());
    EXPECT_EQ(sentence->look().tint->resolve(Appearance::light), tint.resolve(Appearance::light));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && page.isAncestorOf(focus) && focus->isVisible();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

}  // namespace novra::test
