// How a screen reader reads a scroll area: the viewport and the containers of the scroll bars that show,
// asked for one at a time; a child asked for after a scroll bar hid, or past the last one, is none.

#include "app/ui/design/scroll_area_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

#include "app/ui/design/accessible_summary.h"

namespace novra {
namespace {

TEST(ScrollAreaAccessible, AChildAskedForAfterAScrollBarHidOrPastTheLastIsNone) {
    installDesignAccessibility();
    QScrollArea area;
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setMinimumSize(100, 800);
    area.setWidget(content);
    area.resize(200, 120);
    area.show();
    QApplication::processEvents();
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Client);
    // A reader counts the children, then asks for each: the viewport and the scroll bar's container.
    ASSERT_EQ(element->childCount(), 2);
    QAccessibleInterface* viewport = element->child(0);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->object(), area.viewport());
    EXPECT_EQ(element->indexOfChild(viewport), 0);
    ASSERT_NE(element->child(1), nullptr);
    EXPECT_EQ(element->child(1)->object(), area.verticalScrollBar()->parentWidget());
    EXPECT_EQ(element->indexOfChild(element->child(1)), 1);

    // The content shrinks between two of the reader's questions: the scroll bar hides, one child fewer.
    content->setMinimumSize(100, 40);
    content->resize(100, 40);
    QApplication::processEvents();
    ASSERT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(element->child(1), nullptr);
    EXPECT_EQ(element->childCount(), 1);
    for (const int index : {-1, 1, 2, 40}) EXPECT_EQ(element->child(index), nullptr) << index;
    EXPECT_EQ(element->child(0)->object(), area.viewport());
}

TEST(ScrollAreaAccessible, ListsAndOtherScrollingWidgetsKeepTheirOwnElements) {
    installDesignAccessibility();
    QListWidget list;
    list.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::List);
    EXPECT_NE(element->tableInterface(), nullptr) << "a list keeps Qt's element with its rows";
    EXPECT_EQ(scrollAreaAccessible(QStringLiteral("QListWidget"), &list), nullptr);
}

}  // namespace
}  // namespace novra
