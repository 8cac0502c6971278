// The list of candidates: rows arriving during a scan are inserted in the order the whole list would
// have (groups by their known bytes, items by size, ties in arrival order), without a reset, and the
// whole list given at once has that order; a list made to move its rows draws them arriving and leaving
// (other lists and reduce motion: never); the
// checklist rows toggle on a click anywhere unless they cannot change; a read-only listing has nothing
// to toggle.

#include "app/ui/design/candidate_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ui/design/candidate_row.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/row_motion.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

Candidate item(const std::string& name, std::optional<std::int64_t> size, const std::string& category,
               bool isProtected = false) {
    return Candidate{.id = Uuid::random(),
                     .path = "/home/ada/" + category + "/" + name,
                     .sizeInBytes = size,
                     .category = CleanCategoryID{category},
                     .reason = "Rebuilt on demand",
                     .protectionReason = isProtected ? std::optional<std::string>("protegido") : std::nullopt,
                     .identity = std::nullopt};
}

// Every item goes to the group named by its category, unless it is protected.
std::optional<CandidateListModel::Placement> byCategory(const Candidate& candidate) {
    if (candidate.protectionReason) return std::nullopt;
    return CandidateListModel::Placement{candidate.category.rawValue,
                                         QString::fromStdString(candidate.category.rawValue)};
}

// The rows as text: "# group" for a header, the file name for an item.
std::vector<std::string> rows(const CandidateListModel& model) {
    std::vector<std::string> shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const std::string text = index.data().toString().toStdString();
        shown.push_back(model.isHeader(row) ? "# " + text : text);
    }
    return shown;
}

TEST(CandidateListModelTest, ArrivingItemsAreInsertedInTheOrderOfTheWholeList) {
    struct Case {
        const char* name;
        std::vector<std::vector<Candidate>> batches;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases = {
        {"items by size, equal sizes in arrival order",
         {{item("b", 20, "caches"), item("c", 10, "caches")},
          {item("a", 30, "caches"), item("d", 10, "caches")}},
         {"# caches", "a", "b", "c", "d"}},
        {"a group that grows past another moves up",
         {{item("log", 50, "logs"), item("x", 10, "caches")}, {item("y", 60, "caches")}},
         {"# caches", "y", "x", "# logs", "log"}},
        {"groups of equal bytes in the order they first arrived",
         {{item("l1", 10, "logs")}, {item("c1", 5, "caches")}, {item("c2", 5, "caches")}},
         {"# logs", "l1", "# caches", "c1", "c2"}},
        {"unknown sizes count as empty; protected items are left out",
         {{item("u", std::nullopt, "caches"), item("k", 5, "caches", true)}, {item("v", 1, "caches")}},
         {"# caches", "v", "u"}},
        {"many scattered arrivals in one batch",
         {{item("s0", 100, "caches"), item("s2", 80, "caches"), item("s4", 60, "caches"),
           item("s6", 40, "caches")},
          {item("s1", 90, "caches"), item("s3", 70, "caches"), item("s5", 50, "caches"),
           item("s7", 30, "caches"), item("t0", 100, "caches"), item("t1", 85, "caches"),
           item("t2", 75, "caches"), item("t3", 65, "caches"), item("t4", 55, "caches"),
           item("t5", 45, "caches"), item("t6", 35, "caches"), item("t7", 25, "caches"),
           item("t8", 20, "caches"), item("t9", 15, "caches"), item("u0", 95, "caches"),
           item("u1", 58, "caches"), item("u2", 1, "caches")}},
         {"# caches", "s0", "t0", "u0", "s1", "t1", "s2", "t2", "s3", "t3", "s4",
          "u1",       "t4", "s5", "t5", "s6", "t6", "s7", "t7", "t8", "t9", "u2"}},
    };
    // Arrivals falling between every two shown items of a long group: more shifting than is inserted run
    // by run.
    Case interleaved{"arrivals between every two shown items", {{}, {}}, {"# caches"}};
    for (int i = 0; i < 500; ++i) {
        const std::string shown = "e" + std::to_string(1000 + i);
        const std::string arriving = "n" + std::to_string(1000 + i);
        interleaved.batches[0].push_back(item(shown, 20'000 - 10 * i, "caches"));
        interleaved.batches[1].push_back(item(arriving, 19'995 - 10 * i, "caches"));
        interleaved.rows.push_back(shown);
        interleaved.rows.push_back(arriving);
    }
    cases.push_back(interleaved);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateListModel model(QStringLiteral("test.item."));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        for (const auto& batch : c.batches) model.addSorted(batch, byCategory);
        EXPECT_EQ(rows(model), c.rows);
        EXPECT_EQ(resets.count(), 0) << "rows come in without a reset";
        EXPECT_GE(inserts.count(), 1);

        // The same findings given at once come in the same order, in one reset.
        CandidateListModel whole(QStringLiteral("test.item."));
        QSignalSpy wholeResets(&whole, &QAbstractItemModel::modelReset);
        std::vector<Candidate> all;
        for (const auto& batch : c.batches) all.insert(all.end(), batch.begin(), batch.end());
        whole.setSorted(all, byCategory);
        EXPECT_EQ(rows(whole), c.rows);
        EXPECT_EQ(wholeResets.count(), 1);
    }
}

// Rows inserted are drawn arriving and rows gone in a rebuild leaving, only in a list made to move its
// rows and only without reduce motion; across a rebuild the rows that stay do not move.
TEST(CandidateListModelTest, OnlyAListMadeToMoveItsRowsDrawsThemArrivingAndLeaving) {
    struct Case {
        const char* name;
        CandidateRow::Style style;
        CandidateListView::RowMoves moves;
        bool reduce;
        bool drawn;
    };
    const Case cases[] = {
        {"review list that moves", CandidateRow::Style::review, CandidateListView::RowMoves::arriveAndLeave,
         false, true},
        {"the same with reduce motion", CandidateRow::Style::review,
         CandidateListView::RowMoves::arriveAndLeave, true, false},
        {"review list left still", CandidateRow::Style::review, CandidateListView::RowMoves::none, false,
         false},
        {"checklist", CandidateRow::Style::checklist, CandidateListView::RowMoves::none, false, false},
        {"listing", CandidateRow::Style::listing, CandidateListView::RowMoves::none, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", c.reduce ? "1" : "0"};
        CandidateListModel model(QStringLiteral("test.item."));
        CandidateListView list(&model, c.style, nullptr, c.moves);
        list.card()->resize(480, 400);
        list.card()->show();
        const Candidate kept = item("kept", 30, "caches");
        const Candidate gone = item("gone", 20, "caches");
        model.setSorted({kept, gone}, byCategory);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.card()));
        const RowMotion* rows = RowMotion::of(&list);
        ASSERT_EQ(rows != nullptr, c.moves == CandidateListView::RowMoves::arriveAndLeave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rows || !rows->isMoving(); }, 5000));

        // A row comes in: drawn from below, faded, while the others stand.
        model.addSorted({item("new", 25, "caches")}, byCategory);
        const int added = model.rowOf(model.groups()[0].items[1].id);
        ASSERT_EQ(model.index(added).data().toString(), QStringLiteral("new"));
        const MotionPose arriving = rows ? rows->pose(model.index(added)) : MotionPose{};
        EXPECT_EQ(arriving.opacity < 1 && arriving.offset.y() > 0, c.drawn);
        EXPECT_EQ(rows ? rows->pose(model.index(model.rowOf(kept.id))) : MotionPose{}, MotionPose{});
        const QRect place = list.visualRect(model.index(added));
        const QImage during = list.viewport()->grab(place).toImage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rows || !rows->isMoving(); }, 5000));
        EXPECT_EQ(list.viewport()->grab(place).toImage() != during, c.drawn)
            << "the row is drawn in its pose";

        // A rebuild without one of them: it leaves as a picture, the rest stay still.
        model.setSorted({kept, model.groups()[0].items[1]}, byCategory);
        EXPECT_EQ(test::drawsAMove(list), c.drawn);
        EXPECT_FALSE(rows && rows->isMoving()) << "no row that stayed moves";
        EXPECT_EQ(model.rowOf(gone.id), -1) << "the list holds its final rows at once";
    }
}

// The review list finds the row under a point from the scroll offset (its rows have one height); it
// finds the row the list view itself would, also right after rows came in above and before a layout.
TEST(CandidateListModelTest, TheRowUnderAPointIsTheOneTheListLaysOutThere) {
    CandidateListModel model(QStringLiteral("test.item."));
    CandidateListView list(&model, CandidateRow::Style::review);
    list.card()->resize(480, 300);
    list.card()->show();
    std::vector<Candidate> items;
    for (int i = 0; i < 200; ++i) items.push_back(item("i" + std::to_string(i), 1'000 - i, "caches"));
    model.setSorted(items, byCategory);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.card()));
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2 + 7);
    model.addSorted({item("top", 5'000, "caches"), item("x", 900, "caches")}, byCategory);
    const int width = list.viewport()->width();
    for (const QPoint point : {QPoint(1, 1), QPoint(width / 2, 4), QPoint(width / 2, 150),
                               QPoint(width - 1, 299), QPoint(width + 5, 10), QPoint(-1, 10)}) {
        const QModelIndex found = list.indexAt(point);
        EXPECT_EQ(found, list.QListView::indexAt(point)) << point.x() << "," << point.y();
    }
    EXPECT_TRUE(list.indexAt(QPoint(width / 2, 150)).isValid());
}

TEST(CandidateListModelTest, HeadersCarryTheirBytesAndHowMuchIsSelected) {
    CandidateListModel model(QStringLiteral("test.item."));
    const std::vector<Candidate> items{item("a", 30, "caches"), item("b", 20, "caches"),
                                       item("c", 7, "logs")};
    std::set<Uuid> selection{items[0].id};
    model.setSelection([&](const Uuid& id) { return selection.contains(id); });
    model.addSorted(items, byCategory);
    ASSERT_EQ(rows(model), (std::vector<std::string>{"# caches", "a", "b", "# logs", "c"}));
    EXPECT_EQ(model.index(0).data(CandidateListRole::groupBytes).toLongLong(), 50);
    EXPECT_EQ(model.groupState(0), BulkSelectionState::partial);
    EXPECT_EQ(model.groupState(1), BulkSelectionState::none);
    EXPECT_EQ(model.listState(), BulkSelectionState::partial);
    selection = {items[0].id, items[1].id, items[2].id};
    model.selectionChanged();
    EXPECT_EQ(model.index(3).data(CandidateListRole::bulkState).toInt(), int(BulkSelectionState::all));
    EXPECT_EQ(model.listState(), BulkSelectionState::all);
    EXPECT_EQ(model.index(4).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// A batch arriving costs the list the batch: the selection is asked about each arriving item once and
// about nothing listed before, and the header states still count every item.
TEST(CandidateListModelTest, AnArrivingBatchReadsTheStateOfItsOwnItemsOnly) {
    CandidateListModel model(QStringLiteral("test.item."));
    std::set<Uuid> selection;
    std::vector<Uuid> asked;
    model.setSelection([&](const Uuid& id) {
        asked.push_back(id);
        return selection.contains(id);
    });
    std::vector<Candidate> first;
    for (int i = 0; i < 300; ++i) first.push_back(item("f" + std::to_string(i), 1000 - i, "caches"));
    for (const Candidate& candidate : first) selection.insert(candidate.id);
    model.addSorted(first, byCategory);
    EXPECT_EQ(model.groupState(0), BulkSelectionState::all);

    const std::vector<Candidate> second{item("big", 5000, "caches"), item("log", 10, "logs")};
    selection.insert(second[1].id);
    asked.clear();
    model.addSorted(second, byCategory);
    EXPECT_EQ(asked, (std::vector<Uuid>{second[0].id, second[1].id}));
    EXPECT_EQ(model.groupState(0), BulkSelectionState::partial);
    EXPECT_EQ(model.groupState(1), BulkSelectionState::all);
    EXPECT_EQ(model.listState(), BulkSelectionState::partial);
    EXPECT_EQ(model.index(0).data(CandidateListRole::groupBytes).toLongLong(), 5000 + 300 * (1000 + 701) / 2);

    // A change of the selection of the items listed before is told, and counted anew.
    selection.insert(second[0].id);
    model.selectionChanged();
    EXPECT_EQ(model.listState(), BulkSelectionState::all);
}

TEST(CandidateListModelTest, ChecklistRowsToggleOnAClickAnywhereUnlessTheyCannotChange) {
    CandidateListModel model(QStringLiteral("test.item."));
    const std::vector<Candidate> items{item("free.cache", 30, "caches"),
                                       item("kept.cache", 20, "caches", true)};
    std::set<Uuid> selection;
    model.setSelection([&](const Uuid& id) { return selection.contains(id); });
    model.setGroups({{std::nullopt, items}});
    QObject::connect(&model, &CandidateListModel::itemToggled, [&](const Uuid& id, bool on) {
        if (on)
            selection.insert(id);
        else
            selection.erase(id);
        model.selectionChanged();
    });
    CandidateListView view(&model, CandidateRow::Style::checklist);
    view.card()->resize(420, 200);
    view.card()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.card()));
    const auto click = [&](int row) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(row)).center());
    };

    click(0);
    EXPECT_TRUE(selection.contains(items[0].id));
    click(1);
    EXPECT_FALSE(selection.contains(items[1].id)) << "a protected row keeps its check";
    model.setInteractive(false);
    click(0);
    EXPECT_TRUE(selection.contains(items[0].id)) << "nothing changes while a run goes on";
    model.setInteractive(true);
    view.setFocus();
    view.setCurrentIndex(model.index(0));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(selection.contains(items[0].id));
}

// A read-only list (an uninstall preview): no check marks, no toggling by click, Space or the model,
// and each row describes itself by its reason; the rows keep one height.
TEST(CandidateListModelTest, AListingHasNoCheckMarksAndNothingToToggle) {
    CandidateListModel model(QStringLiteral("test.item."));
    model.setCheckable(false);
    const std::vector<Candidate> items{item("Driver.app", 8'000, "apps"),
                                       item("Driver.plist", std::nullopt, "apps")};
    model.setGroups({{std::nullopt, items}});
    QSignalSpy toggled(&model, &CandidateListModel::itemToggled);
    ASSERT_EQ(model.rowCount(), 2);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        EXPECT_EQ(model.flags(index), Qt::ItemIsEnabled);
        EXPECT_FALSE(index.data(Qt::CheckStateRole).isValid());
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), "Rebuilt on demand");
        EXPECT_FALSE(model.toggle(row));
        EXPECT_FALSE(model.setData(index, Qt::Checked, Qt::CheckStateRole));
    }

    QListView view;
    view.setModel(&model);
    auto* rows = new CandidateRow(&view, CandidateRow::Style::listing);
    view.setItemDelegate(rows);
    view.resize(420, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStyleOptionViewItem option;
    option.rect = view.visualRect(model.index(0));
    EXPECT_TRUE(rows->checkboxRect(option, model.index(0)).isEmpty());
    EXPECT_EQ(rows->sizeHint(option, model.index(0)).height(),
              rows->sizeHint(option, model.index(1)).height());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, option.rect.center());
    view.setCurrentIndex(model.index(1));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_EQ(CandidateRow::sizeText(model.index(1)), "\u2014");
}

// A name from outside is drawn as it is stored: a direction override in a file's name neither turns the
// name into another one nor the path line around it.
TEST(CandidateListModelTest, ARowDrawsAFileNameAndPathInTheOrderTheyAreStored) {
    CandidateListModel model(QStringLiteral("test.item."));
    model.setGroups(
        {{std::nullopt,
          {item("\u202Egpj.EXERLO.zip", 500'000'000, "Downloads"), item("notes.txt", 1, "Downloads")}}});
    const QFontMetrics metrics(QApplication::font());
    const QString name = CandidateRow::nameLine(model.index(0), metrics, 2000, Qt::ElideRight);
    EXPECT_EQ(name, QString::fromUtf8("\u2068\uFFFDgpj.EXERLO.zip\u2069"));
    EXPECT_EQ(CandidateRow::pathLine(model.index(0), metrics, 2000),
              QString::fromUtf8("\u200E\u2066/home/ada/Downloads/\uFFFDgpj.EXERLO.zip\u2069"));
    EXPECT_EQ(CandidateRow::nameLine(model.index(1), metrics, 2000, Qt::ElideMiddle),
              QString::fromUtf8("\u2068notes.txt\u2069"));
    // Cut short, the line still ends its isolation.
    const QString cut =
        CandidateRow::pathLine(model.index(0), metrics, metrics.horizontalAdvance("/home/ada"));
    EXPECT_TRUE(cut.startsWith(QString::fromUtf8("\u200E\u2066"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QChar(0x2069))) << cut.toStdString();
    EXPECT_FALSE(cut.contains(QChar(0x202E))) << cut.toStdString();
}

// A protected item says why in the interface language, though the safety policy keeps its own wording.
TEST(CandidateListModelTest, AProtectedItemSaysWhyInTheInterfaceLanguage) {
    CandidateListModel model(QStringLiteral("test.item."));
    Candidate key = item("id_ed25519", 400, "keys", true);
    key.protectionReason = "área protegida do usuário (chaves SSH, GnuPG ou senhas)";
    model.setGroups({{std::nullopt, {key}}});
    ASSERT_EQ(model.rowCount(), 1);
    const QString why = "A protected area of your account (SSH keys, GnuPG or passwords)";
    EXPECT_EQ(model.index(0).data(CandidateListRole::protectionReason).toString(), why);
    EXPECT_EQ(model.index(0).data(Qt::AccessibleDescriptionRole).toString(), "Protected item: " + why);
}

// A list may say where each item lies, the home written "~" (by where the folder is, not by how its name
// starts), and what checking a row does in the words of its screen; a checklist row with its folder takes
// one line more.
TEST(CandidateListModelTest, RowsCanShowTheirFolderAndTheirScreensHint) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {{"/home/ada/.config/app/state.xml", "~/.config/app"},
                          {"/home/ada/state.xml", "~"},
                          {"/home/adam/state.xml", "/home/adam"},
                          {"/etc/state.xml", "/etc"}};
    std::vector<Candidate> items;
    for (const Case& c : cases) {
        Candidate candidate = item("state.xml", 0, "caches");
        candidate.path = c.path;
        items.push_back(candidate);
    }
    CandidateListModel model(QStringLiteral("test.item."));
    model.setGroups({{std::nullopt, items}});
    CandidateListView view(&model, CandidateRow::Style::checklist);
    view.card()->resize(420, 300);
    const auto height = [&] { return view.sizeHintForRow(0); };
    const int plain = height();
    EXPECT_FALSE(model.index(0).data(CandidateListRole::folder).isValid());
    EXPECT_EQ(model.index(0).data(Qt::AccessibleDescriptionRole).toString(), "Marks this item for removal.");

    model.showFolders("/home/ada/");
    model.setRemovalHint("Marks this artifact for removal.");
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        SCOPED_TRACE(cases[at].path);
        const QModelIndex index = model.index(int(at));
        EXPECT_EQ(index.data(CandidateListRole::folder).toString().toStdString(), cases[at].folder);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), "Marks this artifact for removal.");
    }
    EXPECT_GT(height(), plain);
}

// A screen reader reads each row as an element of the list: what the row shows (name, size, folder),
// whether it is marked; its Toggle and Press actions mark it as a click would. Elements are made when
// asked for and kept until the rows change.
TEST(CandidateListModelTest, EachRowIsAnElementThatAScreenReaderCanMark) {
    CandidateListModel model(QStringLiteral("test.item."));
    const std::vector<Candidate> items{item("target", 3'000, "code"), item("target", 2'000, "tools")};
    std::set<Uuid> selection;
    model.setSelection([&](const Uuid& id) { return selection.contains(id); });
    model.setGroups({{QStringLiteral("Build products"), items}});
    QObject::connect(&model, &CandidateListModel::itemToggled, [&](const Uuid& id, bool on) {
        if (on)
            selection.insert(id);
        else
            selection.erase(id);
        model.selectionChanged();
    });
    CandidateListView view(&model, CandidateRow::Style::review);
    QSignalSpy groupRequests(view.rowDelegate(), &CandidateRow::groupToggleRequested);
    view.card()->resize(420, 240);
    view.card()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.card()));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(view.cachedItemElement(2), nullptr) << "no element is made before it is asked for";

    QAccessibleInterface* first = list->child(1);
    QAccessibleInterface* second = list->child(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(list->child(1), first) << "an element is kept";
    EXPECT_EQ(list->indexOfChild(second), 2);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name),
              "target, " + CandidateRow::sizeText(model.index(1)) + ", /home/ada/code");
    EXPECT_NE(first->text(QAccessible::Name), second->text(QAccessible::Name))
        << "two rows of one name differ by their folder";
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith("Build products, "));

    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    ASSERT_NE(first->actionInterface(), nullptr);
    EXPECT_TRUE(first->actionInterface()->actionNames().contains(toggle));
    EXPECT_TRUE(first->state().checkable);
    EXPECT_FALSE(first->state().checked);
    first->actionInterface()->doAction(toggle);
    EXPECT_TRUE(selection.contains(items[0].id)) << "Toggle marks the item, not only selects the row";
    EXPECT_TRUE(first->state().checked);
    EXPECT_TRUE(first->state().selected);
    first->actionInterface()->doAction(press);
    EXPECT_FALSE(selection.contains(items[0].id));
    list->child(0)->actionInterface()->doAction(toggle);
    EXPECT_EQ(groupRequests.count(), 1) << "a header's action asks for its group";

    second->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(second->state().focused || !view.window()->isActiveWindow());

    model.setInteractive(false);
    second->actionInterface()->doAction(toggle);
    EXPECT_FALSE(selection.contains(items[1].id)) << "nothing is marked while a run goes on";
    EXPECT_FALSE(second->actionInterface()->actionNames().contains(toggle));
    model.setInteractive(true);

    model.setGroups({{std::nullopt, {items[1]}}});
    EXPECT_EQ(view.cachedItemElement(1), nullptr) << "new rows, new elements";
    EXPECT_EQ(list->childCount(), 1);
}

// A row's element ends with its row and with its list: whatever replaces the rows or takes the list
// away (while a screen reader answers every event), each row element the cache still holds is a row the
// list has now and reads it, and none outlives its list.
TEST(CandidateListModelTest, ARowsElementEndsWithItsRowAndItsList) {
    struct Page {
        CandidateListModel* model = nullptr;
        QPointer<CandidateListView> view;
        std::unique_ptr<QWidget> card;
    };
    struct Case {
        const char* change;
        std::function<void(Page&)> apply;
        bool listStays;
    };
    const std::vector<Candidate> items{item("one", 3'000, "code"), item("two", 2'000, "code"),
                                       item("three", 1'000, "tools")};
    const std::vector<Case> cases{
        {"rows replaced by a refresh",
         [&](Page& page) {
             page.model->setGroups({{std::nullopt, {items[2]}}});
         },
         true},
        {"every row removed", [](Page& page) { page.model->setGroups({}); }, true},
        {"the list deleted from its page", [](Page& page) { delete page.view.data(); }, false},
        {"the page deleted with its list", [](Page& page) { page.card.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test::AccessibilityReader reader;
        Page page;
        page.model = new CandidateListModel(QStringLiteral("test.item."));
        page.model->setGroups({{QStringLiteral("Build products"), items}});
        page.view = new CandidateListView(page.model, CandidateRow::Style::review);
        page.card.reset(page.view->card());
        page.model->setParent(page.card.get());
        page.card->resize(420, 240);
        page.card->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.card.get()));
        page.view->setFocus();
        page.view->setCurrentIndex(page.model->index(2));

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.view.data());
        ASSERT_NE(list, nullptr);
        test::AccessibilityReader::readAll(list);
        ASSERT_EQ(test::AccessibilityReader::rows().size(), 4u) << "each row read has its element";

        c.apply(page);
        QCoreApplication::processEvents();

        const std::set<QAccessible::Id> known = test::AccessibilityReader::rowsStillKnown();
        if (c.listStays) {
            ASSERT_TRUE(page.view);
            QAccessibleInterface* again = QAccessible::queryAccessibleInterface(page.view.data());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->childCount(), page.view->model()->rowCount());
            for (QAccessible::Id id : known) {
                QAccessibleInterface* element = QAccessible::accessibleInterface(id);
                const int row = again->indexOfChild(element);
                ASSERT_GE(row, 0) << "an element the cache holds is a row of the list now";
                EXPECT_EQ(again->child(row), element);
                EXPECT_TRUE(element->isValid());
                EXPECT_TRUE(element->text(QAccessible::Name)
                                .startsWith(page.view->model()->index(row, 0).data().toString()));
            }
            EXPECT_EQ(again->child(again->childCount()), nullptr);
        } else {
            EXPECT_FALSE(page.view);
            EXPECT_TRUE(known.empty()) << known.size() << " row element(s) outlived their list";
        }
        page.card.reset();
        EXPECT_TRUE(test::AccessibilityReader::rowsStillKnown().empty())
            << "no row element outlives its list";
    }
}

// Select All (Ctrl+A) in a list marks every item that can be marked: in one report when the owner
// listens for it, otherwise item by item; protected items stay unmarked.
TEST(CandidateListModelTest, SelectAllMarksEveryItemThatCanBeMarked) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "one report" : "item by item");
        CandidateListModel model(QStringLiteral("test.item."));
        const std::vector<Candidate> items{item("a", 30, "caches"), item("b", 20, "caches"),
                                           item("kept", 10, "caches", true)};
        std::set<Uuid> selection{items[1].id};
        model.setSelection([&](const Uuid& id) { return selection.contains(id); });
        model.setGroups({{std::nullopt, items}});
        std::vector<std::pair<Uuid, bool>> toggled;
        QObject::connect(&model, &CandidateListModel::itemToggled,
                         [&](const Uuid& id, bool on) { toggled.emplace_back(id, on); });
        std::vector<std::vector<Uuid>> reports;
        if (batch) {
            QObject::connect(&model, &CandidateListModel::itemsMarked,
                             [&](const std::vector<Uuid>& ids) { reports.push_back(ids); });
        }
        CandidateListView view(&model, CandidateRow::Style::review);
        view.card()->resize(420, 200);
        view.card()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.card()));
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        if (batch) {
            EXPECT_TRUE(toggled.empty());
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0], std::vector<Uuid>{items[0].id});
        } else {
            ASSERT_EQ(toggled.size(), 1u);
            EXPECT_EQ(toggled[0].first, items[0].id);
            EXPECT_TRUE(toggled[0].second);
        }
    }
}

}  // namespace
}  // namespace novra
