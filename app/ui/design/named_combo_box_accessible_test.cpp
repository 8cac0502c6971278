// How a screen reader hears a choice box: by its name, with the chosen entry as its value, its list of
// entries reachable and opened by its action.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QTest>
#include <memory>

#include "app/ui/design/accessible_summary.h"
#include "tests/support/accessibility_reader.h"

namespace novra {
namespace {

std::unique_ptr<QComboBox> choiceBox(const QString& name, bool editable = false) {
    auto box = std::make_unique<QComboBox>();
    box->setEditable(editable);
    box->addItems({QStringLiteral("Size"), QStringLiteral("Name")});
    // Named only after its entries, as a reader may already have met the box by then.
    box->setAccessibleName(name);
    box->resize(160, 30);
    box->show();
    return box;
}

TEST(NamedComboBoxAccessible, ReadsItsNameWithTheChosenEntryAsValue) {
    installDesignAccessibility();
    test::AccessibilityReader reader;
    auto box = choiceBox(QStringLiteral("Sort By"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(box.get());
    ASSERT_NE(element, nullptr);
    test::AccessibilityReader::readAll(element);

    EXPECT_EQ(element->role(), QAccessible::ComboBox);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Sort By"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Size"));

    box->setCurrentIndex(1);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Sort By"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Name"));

    // A box without a name of its own is read by its entry, as before.
    box->setAccessibleName(QString());
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Name"));
}

TEST(NamedComboBoxAccessible, ItsListIsItsChildAndItsActionOpensAndClosesIt) {
    installDesignAccessibility();
    test::AccessibilityReader reader;
    auto box = choiceBox(QStringLiteral("Minimum size"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(box.get());
    ASSERT_NE(element, nullptr);

    ASSERT_EQ(element->childCount(), 1);
    QAccessibleInterface* list = element->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->object(), box->view());
    EXPECT_EQ(element->indexOfChild(list), 0);
    EXPECT_EQ(element->indexOfChild(element), -1);

    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
    // The entries are read inside the open list.
    EXPECT_GT(list->childCount(), 0);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }));

    // A disabled box opens nothing.
    box->setEnabled(false);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTest::qWait(50);
    EXPECT_FALSE(box->view()->isVisible());
}

TEST(NamedComboBoxAccessible, AnEditableBoxKeepsQtsElementWithItsTextField) {
    installDesignAccessibility();
    test::AccessibilityReader reader;
    auto box = choiceBox(QStringLiteral("Search"), /*editable=*/true);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(box.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 2) << "the list and the text field";
}

}  // namespace
}  // namespace novra
