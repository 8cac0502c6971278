// The settings window's panes, driven as a user would: the smallest frame, the exceptions list, the
// operation history and the version shown.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <map>

#include "app/core/language/byte_count_format.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/settings/about_view.h"
#include "app/settings/activity_view.h"
#include "app/settings/exceptions_tab.h"
#include "app/settings/language_view.h"
#include "app/settings/model/app_version_text.h"
#include "app/settings/settings_root_view.h"
#include "app/settings/settings_test_fixture.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/palette.h"
#include "tests/support/motion_probe.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::processEventsUntil;

using SettingsViewsTest = test::SettingsFixture;

TEST_F(SettingsViewsTest, AWindowPlacedTooSmallIsGrownTwiceOneTurnApart) {
    QWidget window;
    window.setGeometry(300, 200, 600, 400);
    auto* root = new SettingsRootView(*context, {}, &window);
    root->setMinimumSize(0, 0);  // as a desktop that ignores the content's minimum would
    window.setMinimumSize(0, 0);
    window.setGeometry(300, 200, 600, 400);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return root->didEnforceMinimumFrame(); }));
    EXPECT_EQ(window.geometry(), QRect(260, 200, 680, 520));
    EXPECT_EQ(window.minimumSize(), QSize(680, 520));
    // Once both passes ran, nothing corrects the window again.
    window.setMinimumSize(0, 0);
    window.setGeometry(300, 200, 600, 400);
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry().size(), QSize(600, 400));
}

TEST_F(SettingsViewsTest, ExceptionsAreStoredOnceAndReadAgainWhenShown) {
    const std::string project = home + "/project";
    const std::string notes = home + "/notes.txt";
    std::filesystem::create_directories(project);
    std::ofstream(notes) << "x";
    ExceptionsTab view(defaults, picker);
    view.show();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_FALSE(view.removeButton()->isEnabled());

    picker.add(project);
    picker.add(project);
    picker.add(notes);  // a file is accepted as well as a folder
    picker.add(std::nullopt);
    for (int i = 0; i < 4; ++i) view.addButton()->click();
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults), std::vector<std::string>({project, notes}));
    ASSERT_EQ(view.list()->count(), 2);
    EXPECT_FALSE(view.showsEmptyState());
    ASSERT_FALSE(picker.requests().empty());
    EXPECT_TRUE(picker.requests().front().filesToo);

    // Written elsewhere while the tab is hidden, with a tilde: listed expanded when shown again.
    view.hide();
    defaults.set(UserWhitelistStore::preferenceKey, PreferenceArray{project, "~/x"});
    view.show();
    ASSERT_EQ(view.list()->count(), 2);
    EXPECT_EQ(view.list()->item(1)->data(ExceptionsTab::kPathRole).toString().toStdString(), home + "/x");

    view.list()->item(0)->setSelected(true);
    EXPECT_TRUE(view.removeButton()->isEnabled());
    view.removeButton()->click();
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults), std::vector<std::string>({home + "/x"}));
    EXPECT_FALSE(view.removeButton()->isEnabled());
}

// The exceptions are kept with the keys alone: Tab goes as the tab is laid out (the list, then "Add
// Folder…"), and Delete removes the selected exception.
TEST_F(SettingsViewsTest, AnExceptionIsRemovedWithTheDeleteKey) {
    defaults.set(UserWhitelistStore::preferenceKey, PreferenceArray{home + "/a", home + "/b"});
    ExceptionsTab view(defaults, picker);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_EQ(view.list()->count(), 2);
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.addButton());
    QTest::keyClick(view.addButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), view.list());

    QTest::keyClick(view.list(), Qt::Key_Down);
    ASSERT_EQ(view.list()->selectedItems().size(), 1);
    const std::string first =
        view.list()->selectedItems().first()->data(ExceptionsTab::kPathRole).toString().toStdString();
    QTest::keyClick(view.list(), Qt::Key_Delete);
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults).size(), 1u);
    EXPECT_NE(UserWhitelistStore::protectedPaths(defaults).front(), first);
    // Nothing selected: Delete removes nothing more until a row is chosen again.
    QTest::keyClick(view.list(), Qt::Key_Delete);
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults).size(), 1u);
    QTest::keyClick(view.list(), Qt::Key_Down);
    QTest::keyClick(view.list(), Qt::Key_Delete);
    EXPECT_TRUE(UserWhitelistStore::protectedPaths(defaults).empty());
    EXPECT_EQ(QApplication::focusWidget(), view.addButton());

    // Return and the keypad's Enter press "Add Folder…" as Space does.
    QTest::keyClick(view.addButton(), Qt::Key_Return);
    QTest::keyClick(view.addButton(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(picker.requests().size(), 2u);
}

TEST_F(SettingsViewsTest, TheHistoryListsSessionsAndNarrowsBySearchAndFilter) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    EXPECT_EQ(view.state(), ActivityView::State::empty);
    view.show();
    auto* search = view.findChild<QLineEdit*>("activity.search");
    ASSERT_NE(search, nullptr);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(search);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), "Search by path");
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    EXPECT_TRUE(view.footer()->isVisible());
    // Three session headers, five entries, two details.
    QStringList labels;
    for (int row = 0; row < view.listModel()->rowCount(); ++row)
        labels << view.listModel()->item(row, 0)->data(Qt::UserRole + 1).toString();
    EXPECT_EQ(labels.count("Unknown result"), 1);
    EXPECT_EQ(labels.count("Failed"), 1);
    EXPECT_EQ(view.listModel()->rowCount(), 3 + 5 + 2);
    // The newest session (the refused item) comes first; the second one moved 1 KB (its failed item moved
    // nothing).
    EXPECT_EQ(view.listModel()->item(0, 1)->text(), "—");
    const QChar mark(0x200E);
    // Rows: its header, its entry and that entry's detail; then the next session's header.
    EXPECT_EQ(view.listModel()->item(3, 1)->text(),
              mark + QString::fromStdString(formatByteCount(1'000)) + mark);

    view.searchField()->setText("DOWNLOADS");
    EXPECT_EQ(view.model().filteredRecords().size(), 2u);
    view.filterMenu()->setCurrentIndex(static_cast<int>(ActivityOutcomeFilter::skippedMissing));
    emit view.filterMenu()->activated(view.filterMenu()->currentIndex());
    EXPECT_EQ(view.state(), ActivityView::State::noSearchMatch);
    view.searchField()->clear();
    EXPECT_EQ(view.state(), ActivityView::State::noMatch);
    // The footer stays while records exist, even when none is shown.
    EXPECT_TRUE(view.footer()->isVisible());
}

// An item deleted for good from the Trash is listed where it was before, not under its name in the Trash.
TEST_F(SettingsViewsTest, AnItemDeletedFromTheTrashShowsWhereItWasBefore) {
    const std::string inTrash = home + "/.local/share/Trash/files/com.example 5.editor";
    const std::string original = home + "/.config/com.example.editor";
    {
        ActivityStore store(history);
        ASSERT_TRUE(store.insert({dateFromSecondsSince1970(1'797'000'000.0), inTrash, "permanent", 4'096,
                                  "removedPermanently", std::nullopt, Uuid::random(), original}));
    }
    ActivityView view(history, AppLanguage::en);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    ASSERT_EQ(view.listModel()->rowCount(), 2);
    const QStandardItem* row = view.listModel()->item(1, 0);
    EXPECT_EQ(row->text().toStdString(), original);
    EXPECT_EQ(row->toolTip().toStdString(), original + "\n" + inTrash);
    EXPECT_EQ(row->data(Qt::AccessibleDescriptionRole).toString().toStdString(), "Permanently removed");
    view.searchField()->setText("com.example.editor");
    EXPECT_EQ(view.model().filteredRecords().size(), 1u);
}

TEST_F(SettingsViewsTest, ClearingAsksFirstAndAFailureKeepsTheList) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    // A history whose deletion fails: the store answers nothing changed.
    auto real = storeHistoryAccess(history);
    view.model().configure(ActivityHistoryAccess{real.fetch, [] { return std::optional<std::size_t>(); }});
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));

    // What cannot be taken back is in the critical colour.
    EXPECT_EQ(view.clearButton()->palette().color(QPalette::ButtonText), Palette::danger(view.clearButton()));
    view.clearButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    view.confirmation()->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.confirmation(), nullptr);
    EXPECT_FALSE(view.model().isClearing());

    view.clearButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    view.confirmation()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.failureAlert() != nullptr; }));
    EXPECT_EQ(view.failureAlert()->text(), "The history could not be cleared. Nothing was changed.");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoading(); }));
    EXPECT_EQ(view.state(), ActivityView::State::list);
    EXPECT_EQ(view.model().records().size(), 5u);
    view.failureAlert()->buttons().first()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model().clearErrorMessage(), std::nullopt);
}

TEST_F(SettingsViewsTest, ClearingTheHistoryEmptiesTheList) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    view.askToClear();
    view.confirmation()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::empty; }));
    EXPECT_FALSE(view.footer()->isVisible());
    EXPECT_TRUE(ActivityStore(history).fetchSnapshots(10).empty());
}

// A record's detail reads in the interface language when the safety policy gave it (any other text as it
// is), on at most two lines.
TEST_F(SettingsViewsTest, ARecordsDetailReadsInTheInterfaceLanguageOnAtMostTwoLines) {
    const Uuid session = Uuid::random();
    const Date when = dateFromSecondsSince1970(1'800'000'000);
    QString longError;
    for (int word = 0; word < 80; ++word) longError += QStringLiteral("unreadable ");
    ActivityStore store(history);
    ASSERT_TRUE(
        store.insert({when, home + "/.claude/settings.json", "trash", 10, "refusedProtected",
                      std::string("configuração, memória ou credencial de ferramenta de IA"), session}));
    ASSERT_TRUE(store.insert(
        {when, home + "/a.bin", "trash", 20, "failed", longError.trimmed().toStdString(), session}));
    ASSERT_TRUE(store.insert(
        {when, home + "/b.bin", "trash", 30, "failed", std::string("Permission denied"), session}));
    applyLanguageBundle(AppLanguage::de);
    ActivityView view(history, AppLanguage::de);
    view.resize(620, 500);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    applyLanguageBundle(AppLanguage::en);

    std::map<QString, QModelIndex> details;
    for (int row = 0; row < view.listModel()->rowCount(); ++row) {
        const QStandardItem* item = view.listModel()->item(row, 0);
        if (item->data(Qt::UserRole + 2).toString() == "detail") details[item->text()] = item->index();
    }
    ASSERT_EQ(details.size(), 3u);
    EXPECT_TRUE(details.contains("Einstellungen, Gedächtnis oder Zugangsdaten eines KI-Werkzeugs"));
    ASSERT_TRUE(details.contains("Permission denied"));
    ASSERT_TRUE(details.contains(longError.trimmed()));
    const int line =
        QFontMetrics(view.listModel()->itemFromIndex(details["Permission denied"])->font()).lineSpacing();
    EXPECT_LT(view.list()->visualRect(details["Permission denied"]).height(), 2 * line);
    const int tall = view.list()->visualRect(details[longError.trimmed()]).height();
    EXPECT_GE(tall, 2 * line);
    EXPECT_LT(tall, 3 * line);
}

// The history is read with the keys alone: the list takes focus, and the keys move through it and
// scroll it.
TEST_F(SettingsViewsTest, TheHistoryListTakesFocusAndScrollsFromTheKeyboard) {
    const Uuid session = Uuid::random();
    ActivityStore store(history);
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(store.insert({dateFromSecondsSince1970(1'800'000'000 + i),
                                  home + "/.cache/item-" + std::to_string(i), "trash", 100, "trashed",
                                  std::nullopt, session}));
    }
    ActivityView view(history, AppLanguage::en);
    view.resize(620, 420);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    view.searchField()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.list());
    EXPECT_EQ(view.list()->verticalScrollBar()->value(), 0);
    QTest::keyClick(view.list(), Qt::Key_End);
    EXPECT_EQ(view.list()->currentIndex().row(), view.listModel()->rowCount() - 1);
    EXPECT_GT(view.list()->verticalScrollBar()->value(), 0);
    // The row the keys reached is drawn as selected: the focus mark.
    EXPECT_TRUE(view.list()->selectionModel()->isRowSelected(view.listModel()->rowCount() - 1, {}));
}

// A change in the number of records is final at once and drawn with the list's spring, unless reduce
// motion is on; its frames are kept for a person to look at.
TEST_F(SettingsViewsTest, AChangeInTheRecordsMovesOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        seedHistory();
        ActivityView view(history, AppLanguage::en);
        view.resize(620, 420);
        view.show();
        ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
        EXPECT_FALSE(test::drawsAMove(view));
        ActivityStore(history).clearHistory();
        emit view.reloadButton()->clicked();
        ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::empty; }));
        EXPECT_EQ(test::drawsAMove(view), !reduce);
        if (!reduce) {
            EXPECT_GT(test::recordFrames(
                          view, QString::fromStdString(test::screenshotFolder() + "/motion/activity"),
                          "history-cleared"),
                      0);
        }
    }
}

// The row the keys reached in the Language list is framed in the palette's highlight, so a person at the
// keyboard sees where Return or Space would choose.
TEST_F(SettingsViewsTest, TheLanguageRowTheKeysReachedIsFramed) {
    LanguageView view(context->localization);
    view.resize(560, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.list()->setFocus();
    const int chosen = view.list()->currentRow();
    ASSERT_EQ(view.list()->item(chosen)->text(), "English");
    QTest::keyClick(view.list(), Qt::Key_Down);
    ASSERT_EQ(view.list()->currentRow(), chosen + 1);
    const QImage picture = view.list()->viewport()->grab().toImage();
    const QColor highlight = view.list()->palette().color(QPalette::Highlight);
    auto framedShare = [&](int row) {
        const QRect rect = view.list()->visualItemRect(view.list()->item(row));
        int framed = 0;
        for (int x = rect.left() + 10; x < rect.right() - 10; ++x) {
            int nearest = 3 * 255;
            for (int y = rect.top(); y <= rect.top() + 3; ++y) {
                const QColor seen = picture.pixelColor(x, y);
                nearest = std::min(nearest, std::abs(seen.red() - highlight.red()) +
                                                std::abs(seen.green() - highlight.green()) +
                                                std::abs(seen.blue() - highlight.blue()));
            }
            if (nearest < 60) ++framed;
        }
        return double(framed) / (rect.width() - 20);
    };
    EXPECT_GT(framedShare(chosen + 1), 0.8);
    EXPECT_LT(framedShare(chosen), 0.2);
    EXPECT_LT(framedShare(chosen + 2), 0.2);
}

TEST(AboutViewAddressTest, OnlyAnAddressThatCanLeadSomewhereIsALink) {
    const std::pair<const char*, bool> cases[] = {
        {"https://novra.veltrano.example/", false},
        {"https://example.org/about", false},
        {"https://www.example.com/", false},
        {"http://updates.localhost/", false},
        {"https://veltrano.invalid", false},
        {"ftp://files.veltrano.io/", false},
        {"not an address", false},
        {"", false},
        {"https://veltrano.io/", true},
        {"https://novra.veltrano.io/help", true},
        {"https://examples.org/", true},
    };
    for (const auto& [address, leads] : cases)
        EXPECT_EQ(AboutView::leadsSomewhere(address), leads) << address;
}

TEST_F(SettingsViewsTest, AboutShowsTheBuildsVersion) {
    const QString version = QCoreApplication::applicationVersion();
    const QString build = applicationBuildNumber();
    QCoreApplication::setApplicationVersion("2.1");
    setApplicationBuildNumber("57");
    AboutView about;
    EXPECT_EQ(about.versionLabel()->text(), "Version 2.1 (57)");
    // The placeholder addresses lead nowhere: their names are shown, and nothing offers to open them.
    for (const char* name : {"about.makerLink", "about.companyLink", "about.productLink"}) {
        SCOPED_TRACE(name);
        const auto* label = about.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text().contains("href"));
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_FALSE(label->text().isEmpty());
    }
    QCoreApplication::setApplicationVersion(version);
    setApplicationBuildNumber(build);
}

}  // namespace
}  // namespace novra
