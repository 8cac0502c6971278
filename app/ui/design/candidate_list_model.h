#pragma once
// The rows of every list of candidates (the Clean review's paths, the maintenance sheets' items): groups
// of candidates, each under a header row (its title, the known bytes of its items and how much of them
// is selected) unless it has no title. A CandidateListView draws them with its CandidateRow delegate
// (candidate_row.h), which reads the roles below.
//
// Whether an item is checked is read from the owner's selection whenever a row is drawn, so a change of
// selection costs one pass over the items for the header states, never a rebuild; an arriving item's
// state is read once, as it arrives. Checking or unchecking a row does not change the selection: the
// model reports `itemToggled`, and the owner's view model decides.
//
// A read-only list (`setCheckable(false)`, an uninstall preview) shows the same rows without check
// marks: its items are enabled but cannot be toggled and describe themselves by their reason.
//
// Rows are given whole (`setGroups`, in the order given; `setSorted`, sorted) or as they arrive
// (`addSorted`, which keeps the list sorted and inserts rows rather than resetting the list, so a view
// keeps its place while a scan goes on). The items are kept in the order they came and each group holds
// their numbers in its order, so an arriving batch shifts numbers, never items: its cost follows the
// batch, not the list.

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/ui/design/bulk_selection_button.h"

namespace novra {

// The item-data roles of the rows, besides Qt::DisplayRole (the file name, or the group title),
// Qt::CheckStateRole (a candidate is selected), Qt::ToolTipRole (the path) and the accessible text and
// description roles.
namespace CandidateListRole {
enum : int {
    kind = Qt::UserRole + 1,  // int: a `CandidateListRowKind`
    path,                     // QString: the candidate's full path
    sizeInBytes,              // qlonglong, or no value when the size is unknown
    risk,                     // int: the `RiskLevel`
    protectionReason,         // QString, or no value when the candidate is not protected
    reason,                   // QString: why the candidate is offered
    groupBytes,               // header: qlonglong, the known sizes of the group's items
    bulkState,                // header: int, the `BulkSelectionState` of the group's items
    key,                      // QString naming the row across a rebuild: the candidate's id, or for a
                              // header "group:" and its group's key
    folder,                   // QString: the folder holding the candidate, the home written "~"; no value
                              // unless the list shows folders (`showFolders`)
};
}  // namespace CandidateListRole

enum class CandidateListRowKind { candidate = 0, groupHeader = 1 };

class CandidateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Group {
        std::optional<QString> title;  // none: the items show without a header
        std::vector<Candidate> items;
        std::string key = {};  // names the group for `addSorted` (a category's raw value)

        friend bool operator==(const Group&, const Group&) = default;
    };
    // Where an arriving item goes: the key and title of its group; none leaves the item out.
    struct Placement {
        std::string key;
        QString title;
    };
    using Placer = std::function<std::optional<Placement>(const Candidate&)>;

    // `identifierPrefix` names the rows for a driver on the accessibility bus ("<prefix><file name>").
    explicit CandidateListModel(QString identifierPrefix, QObject* parent = nullptr);

    // Where the rows read whether an item is selected; it must stay valid while rows are drawn.
    void setSelection(std::function<bool(const Uuid&)> isSelected);
    // The selection changed: the check marks and the header states follow. (Arriving items need no call:
    // `addSorted` reads their state.)
    void selectionChanged();
    // Whether rows may be toggled at all (false while a run goes on); rows that may not are disabled.
    void setInteractive(bool interactive);
    // Whether items carry a check mark at all (true unless set); call before rows are given.
    void setCheckable(bool checkable) { checkable_ = checkable; }
    // The English text a checkable row's hint reads ("Marks this item for removal." unless set), looked
    // up in the interface language when asked for; it must live as long as the model.
    void setRemovalHint(const char* english) { removalHint_ = english; }
    // Rows also answer the folder of their item (CandidateListRole::folder), the home written "~"
    // ("~/.config/app"), so two items of one name tell apart.
    void showFolders(std::string home);

    // Replaces the groups, shown in the order given; nothing happens when they equal the shown ones.
    void setGroups(std::vector<Group> groups);
    // Adds `items`, in arrival order, each to the group `place` names (a new group, titled, when none
    // has its key), keeping the list's order: groups by the known bytes of their items and items by
    // size, largest first; equal ones in the order they arrived. Rows are inserted and groups moved; the
    // list is never reset. Reads whether each of `items` is selected, and nothing of the items listed
    // before.
    void addSorted(const std::vector<Candidate>& items, const Placer& place);
    // Replaces the rows with `items`, placed and ordered as `addSorted` would place and order them in an
    // empty list, in one reset (a view can tell which rows stayed by their `key`).
    void setSorted(const std::vector<Candidate>& items, const Placer& place);

    // The groups as listed (a copy: the list keeps its items otherwise).
    std::vector<Group> groups() const;
    std::size_t groupCount() const { return groups_.size(); }
    // The key and the items of group `group`, in list order.
    const std::string& groupKey(std::size_t group) const { return groups_.at(group).key; }
    std::vector<Candidate> groupItems(std::size_t group) const;
    // Every listed item, group after group.
    std::vector<Candidate> listedCandidates() const;
    std::size_t listedCount() const { return listed_; }
    // How much of the listed items, or of group `group`'s items, the selection holds.
    BulkSelectionState listState() const { return listState_; }
    BulkSelectionState groupState(std::size_t group) const { return groups_.at(group).state; }
    // The row of the item `id`, or -1.
    int rowOf(const Uuid& id) const;
    // The candidate of `row`, or null for a header row.
    const Candidate* candidateAt(int row) const;
    // The group of `row` (for a header row, its own group).
    std::size_t groupAt(int row) const;
    bool isHeader(int row) const;
    // An item row that may be toggled now: interactive and not protected.
    bool isCheckable(int row) const;
    // Toggles an item row as a click would; false when it cannot be toggled.
    bool toggle(int row);
    // Marks every item that can be marked and is not yet: one `itemsMarked` when a receiver listens for
    // it, otherwise `itemToggled(id, true)` for each.
    void markAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // How much of `items` `selection` holds: none (also for no items), all, or partial.
    static BulkSelectionState stateOf(const std::vector<Candidate>& items,
                                      const std::unordered_set<Uuid>& selection);

signals:
    // The user checked (true) or unchecked (false) the item `id`.
    void itemToggled(const novra::Uuid& id, bool selected);
    // Select All marked the items `ids` (see `markAll`).
    void itemsMarked(const std::vector<novra::Uuid>& ids);

private:
    // A group as listed: its items as numbers in `items_`, in list order, and what its header shows.
    struct Shown {
        std::optional<QString> title = std::nullopt;
        std::string key = {};
        std::vector<std::uint32_t> items = {};
        std::int64_t bytes = 0;     // the known bytes of its items
        std::uint64_t arrival = 0;  // when it first arrived
        std::size_t selected = 0;   // how many of its items are selected
        BulkSelectionState state = BulkSelectionState::none;
    };
    struct Slot {
        std::size_t group;
        std::int64_t item;  // -1 for the group's header
    };
    Slot slotAt(int row) const;
    int headerRows(std::size_t group) const { return groups_[group].title ? 1 : 0; }
    int firstRow(std::size_t group) const { return starts_[group]; }
    const Candidate& itemOf(const Shown& group, std::size_t at) const { return items_[group.items[at]]; }
    bool largerThan(std::uint32_t a, std::uint32_t b) const;
    // The first rows of the groups from `from` on (and the listed count).
    void recount(std::size_t from = 0);
    // Counts the selected items of every group anew, then the states.
    void updateStates();
    // The states from the groups' counts.
    void statesFromCounts();
    bool isSelected(const Candidate& candidate) const;
    void insertItems(std::size_t group, std::vector<std::uint32_t> arrived);
    void moveGroup(std::size_t from, std::size_t to);
    void sortGroups();

    QString identifierPrefix_;
    // Every listed item, in the order it was given (an item's number never changes while it is listed).
    std::vector<Candidate> items_;
    std::vector<Shown> groups_;
    std::vector<int> starts_;  // the first row of each group; one more than groups: the row count last
    std::size_t listed_ = 0;
    std::uint64_t nextArrival_ = 0;
    BulkSelectionState listState_ = BulkSelectionState::none;
    std::function<bool(const Uuid&)> isSelected_;
    bool interactive_ = true;
    bool checkable_ = true;
    const char* removalHint_ = "Marks this item for removal.";
    std::optional<std::string> folderHome_;  // set: rows answer their folder, written from this home
};

}  // namespace novra
