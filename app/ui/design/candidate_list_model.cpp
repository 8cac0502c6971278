/*
 * Presents groups of candidates as one flat list of rows, a titled group's header coming before
 * its items. The candidates sit in `items_` and groups hold indexes into it, so sorting and
 * inserting move small numbers instead of candidates. `starts_` maps rows to groups, which is why
 * a change to the groups is followed by `recount()` before the matching end call lets views read
 * the rows again. Marks live outside: the model asks `isSelected_`, caches counts per group, sends
 * wishes as signals, and needs `selectionChanged()` once the marks have changed.
 */
#include "app/ui/design/candidate_list_model.h"

#include <QMetaMethod>
#include <algorithm>
#include <iterator>
#include <numeric>

#include "app/core/language/text_format.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// Arriving items are inserted run by run (a view draws each row coming in where it lands) while the runs
// shift fewer shown items than this in all; beyond, a group's item rows are taken out and put back at
// once, as telling the view of every run would cost more than a turn may take.
constexpr std::size_t kMostShiftedItems = 200'000;

QString fileName(const Candidate& candidate) {
    return QString::fromStdString(fs::lastPathComponent(candidate.path));
}

// The folder holding `path`, with `home` written "~" when the folder is the home or lies below it.
QString folderFrom(const std::string& path, const std::string& home) {
    const std::string folder = fs::deletingLastPathComponent(path);
    // With the home "/home/ada", the folder "/home/ada/code" becomes "~/code". A home of "/" is
    // left out because cutting its one character from "/etc" would give "~etc".
    if (home.empty() || home == "/" || !fs::isSameOrDescendant(folder, home)) {
        return QString::fromStdString(folder);
    }
    return QStringLiteral("~") + QString::fromStdString(folder.substr(home.size()));
}

// An unknown size adds nothing, so a group of unsized items has 0 bytes and sorts behind groups
// with known bytes.
std::int64_t knownBytes(const std::vector<Candidate>& items) {
    std::int64_t total = 0;
    for (const Candidate& item : items) total += item.sizeInBytes.value_or(0);
    return total;
}

// Largest first; items of unknown size count as empty.
bool largerThan(const Candidate& a, const Candidate& b) {
    return a.sizeInBytes.value_or(0) > b.sizeInBytes.value_or(0);
}

BulkSelectionState stateOfCount(std::size_t selected, std::size_t count) {
    // Testing for zero first makes an empty group "none" rather than "all": 0 of 0 is none, 2 of 3
    // partial, 3 of 3 all.
    if (selected == 0) return BulkSelectionState::none;
    return selected == count ? BulkSelectionState::all : BulkSelectionState::partial;
}

}  // namespace

// `starts_` begins with the single entry 0, so `rowCount()` can read its last entry before there
// is a group.
CandidateListModel::CandidateListModel(QString identifierPrefix, QObject* parent)
    : QAbstractListModel(parent), identifierPrefix_(std::move(identifierPrefix)), starts_{0} {}

void CandidateListModel::showFolders(std::string home) {
    // Setting the home is also what switches the folder role on; until then `data` answers it with
    // an invalid value.
    folderHome_ = fs::standardizePath(home);
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CandidateListRole::folder});
}

void CandidateListModel::setSelection(std::function<bool(const Uuid&)> isSelected) {
    isSelected_ = std::move(isSelected);
    selectionChanged();
}

// Call this after the marks behind `isSelected_` change. It counts all items anew and reports the
// whole list, since a header's state depends on its items.
void CandidateListModel::selectionChanged() {
    updateStates();
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole, CandidateListRole::bulkState});
    }
}

void CandidateListModel::setInteractive(bool interactive) {
    if (interactive == interactive_) return;
    interactive_ = interactive;
    // Naming no roles reports all of them. This is needed because the flags change here, and they
    // have no role of their own.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

void CandidateListModel::setGroups(std::vector<Group> groups) {
    // Equal groups in equal order leave the model alone, as a reset would make a view drop its
    // current row and selection. Order counts: the same items in another order are a change.
    const auto same = [&] {
        if (groups.size() != groups_.size()) return false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const Group& given = groups[g];
            const Shown& shown = groups_[g];
            if (given.title != shown.title || given.key != shown.key ||
                given.items.size() != shown.items.size())
                return false;
            for (std::size_t i = 0; i < given.items.size(); ++i)
                if (given.items[i] != itemOf(shown, i)) return false;
        }
        return true;
    };
    if (same()) return;
    beginResetModel();
    items_.clear();
    groups_.clear();
    // Items are taken in the order given, without sorting. Indexes run on across groups: groups of
    // 2 and 3 items get 0, 1 and 2, 3, 4.
    for (Group& group : groups) {
        Shown shown{.title = std::move(group.title), .key = std::move(group.key)};
        shown.bytes = knownBytes(group.items);
        shown.arrival = nextArrival_++;
        shown.items.reserve(group.items.size());
        for (Candidate& item : group.items) {
            shown.items.push_back(std::uint32_t(items_.size()));
            items_.push_back(std::move(item));
        }
        groups_.push_back(std::move(shown));
    }
    // Rows and states have to be ready before the reset ends, as views read the model again right
    // then.
    recount();
    updateStates();
    endResetModel();
}

// Adds items to the groups that `place` names, skipping those without a placement, and keeps items
// and groups largest first. Candidates are first appended to `items_`, where no row shows them
// yet; then the new rows are announced group by group, and last the groups move into order. The
// items already shown must be sorted by size, as `insertItems` searches them by halving. Ids are
// not compared, so an item given twice is listed twice.
void CandidateListModel::addSorted(const std::vector<Candidate>& items, const Placer& place) {
    // The arrivals of each group (by number), groups in the order their first item arrived.
    std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> arrived;
    std::vector<Shown> fresh;  // new groups, numbered after the existing ones
    // Taken once, before groups are added: smaller numbers are places in `groups_`, the others
    // places in `fresh`. With 3 existing groups, number 4 means `fresh[1]`.
    const std::size_t existing = groups_.size();
    std::size_t last = 0;  // where the previous item went: items of one group often come together
    for (const Candidate& item : items) {
        const std::optional<Placement> placement = place(item);
        if (!placement) continue;
        const auto keyOf = [&](std::size_t group) -> const std::string& {
            return group < existing ? groups_[group].key : fresh[group - existing].key;
        };
        std::size_t group = last;
        // The range test has to come first. In an empty model `last` is 0 but there is no group 0
        // whose key could be read.
        if (group >= existing + fresh.size() || keyOf(group) != placement->key) {
            const auto known = std::find_if(groups_.begin(), groups_.end(),
                                            [&](const Shown& shown) { return shown.key == placement->key; });
            group = std::size_t(known - groups_.begin());
            if (known == groups_.end()) {
                const auto added = std::find_if(fresh.begin(), fresh.end(), [&](const Shown& shown) {
                    return shown.key == placement->key;
                });
                // For a new key `added` is the end of `fresh`, so this is already the number the
                // group gets from being appended below. The title of its first item stays; later
                // titles for the same key are not used.
                group = existing + std::size_t(added - fresh.begin());
                if (added == fresh.end())
                    fresh.push_back(Shown{.title = placement->title, .key = placement->key});
            }
        }
        last = group;
        auto slot = std::find_if(arrived.begin(), arrived.end(),
                                 [&](const auto& entry) { return entry.first == group; });
        if (slot == arrived.end()) slot = arrived.insert(arrived.end(), {group, {}});
        slot->second.push_back(std::uint32_t(items_.size()));
        items_.push_back(item);
    }
    if (arrived.empty()) return;

    for (auto& [group, added] : arrived) {
        // The stable sort keeps items of equal size in the order they arrived.
        std::stable_sort(added.begin(), added.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return largerThan(a, b); });
        if (group < existing) {
            insertItems(group, std::move(added));
            continue;
        }
        // A new group goes in at the end whole, then takes its place among the others.
        Shown& newGroup = fresh[group - existing];
        newGroup.items = std::move(added);
        for (const std::uint32_t item : newGroup.items) {
            newGroup.bytes += items_[item].sizeInBytes.value_or(0);
            newGroup.selected += isSelected(items_[item]) ? 1 : 0;
        }
        newGroup.arrival = nextArrival_++;
        const int first = rowCount();
        // A titled group takes one row more than its items: with 3 items, added to a list of 10
        // rows, it announces rows 10 to 13.
        const int count = (newGroup.title ? 1 : 0) + int(newGroup.items.size());
        beginInsertRows(QModelIndex(), first, first + count - 1);
        groups_.push_back(std::move(newGroup));
        recount();
        endInsertRows();
    }
    // Groups move only after all arrivals are in, when their bytes are final. Moving them earlier
    // would make the group numbers in `arrived` point at other groups.
    sortGroups();
    // The counts were kept up to date while inserting, so the states follow from them without
    // asking `isSelected_` about the whole list again.
    statesFromCounts();
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1),
                         {Qt::CheckStateRole, CandidateListRole::bulkState, CandidateListRole::groupBytes});
    }
}

// Replaces the list in one step, in the order `addSorted` would reach from an empty list. Items
// without a placement are left out.
void CandidateListModel::setSorted(const std::vector<Candidate>& items, const Placer& place) {
    // The groups in the order their first item came, each item in the order it came.
    std::vector<Group> groups;
    for (const Candidate& item : items) {
        const std::optional<Placement> placement = place(item);
        if (!placement) continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& known) { return known.key == placement->key; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{placement->title, {}, placement->key});
        group->items.push_back(item);
    }
    // Then as addSorted orders them: items by size and groups by their known bytes, largest first, equal
    // ones as they came.
    for (Group& group : groups) std::stable_sort(group.items.begin(), group.items.end(), novra::largerThan);
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return knownBytes(a.items) > knownBytes(b.items);
    });
    // `setGroups` compares first, so giving the same items again causes no reset.
    setGroups(std::move(groups));
}

bool CandidateListModel::largerThan(std::uint32_t a, std::uint32_t b) const {
    // The namespace is needed: inside the class, the plain name would find this method instead of
    // the free function.
    return novra::largerThan(items_[a], items_[b]);
}

// Puts `arrived` into a group that is already shown. Both lists must be sorted largest first and
// the candidates must already be in `items_`. The group's bytes and count are updated here, but
// its place and state are left to the caller.
void CandidateListModel::insertItems(std::size_t group, std::vector<std::uint32_t> arrived) {
    Shown& shown = groups_[group];
    std::vector<std::uint32_t>& items = shown.items;
    // Where each arriving item lands among the items already shown: after every item at least as large.
    std::vector<std::size_t> places;
    places.reserve(arrived.size());
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        const auto at =
            std::upper_bound(items.begin(), items.end(), arrived[i],
                             [this](std::uint32_t a, std::uint32_t b) { return largerThan(a, b); });
        // Adding `i` makes room for the arrivals placed before this one, so the result is the
        // position in the finished list. With 90, 50, 10 shown and 70, 60, 50 arriving, the
        // searches give 1, 1, 2 and the places are 1, 2, 4: the new 50 lands behind the shown one.
        places.push_back(std::size_t(at - items.begin()) + i);
    }
    // A run is a stretch of neighbouring places that one insertion can cover; places 1, 2, 4 make
    // two runs.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < places.size(); ++i)
        runs += (i == 0 || places[i] != places[i - 1] + 1) ? 1 : 0;
    for (const std::uint32_t item : arrived) {
        shown.bytes += items_[item].sizeInBytes.value_or(0);
        shown.selected += isSelected(items_[item]) ? 1 : 0;
    }

    const int itemsStart = firstRow(group) + headerRows(group);
    // A single run is inserted directly whatever the group's size. With 20,000 items shown, 10
    // runs give exactly 200,000 and still go in one by one, while 11 runs rebuild the group's
    // rows.
    if (runs > 1 && runs * items.size() > kMostShiftedItems) {
        // Merged before the rows are taken out, because clearing `items` loses the shown order.
        std::vector<std::uint32_t> merged;
        merged.reserve(items.size() + arrived.size());
        // An arriving item goes before a shown one only when it is larger.
        std::merge(items.begin(), items.end(), arrived.begin(), arrived.end(), std::back_inserter(merged),
                   [this](std::uint32_t a, std::uint32_t b) { return largerThan(a, b); });
        if (!items.empty()) {
            beginRemoveRows(QModelIndex(), itemsStart, itemsStart + int(items.size()) - 1);
            items.clear();
            // Views may read the model between the removal and the insertion, when the group has
            // no items, so the row starts have to be right at both points.
            recount();
            endRemoveRows();
        }
        beginInsertRows(QModelIndex(), itemsStart, itemsStart + int(merged.size()) - 1);
        items = std::move(merged);
        recount();
        endInsertRows();
        return;
    }
    // Runs go in from the top down. As everything above a run is already in place, its position in
    // the finished list is also its position now.
    for (std::size_t first = 0; first < places.size();) {
        std::size_t last = first;
        while (last + 1 < places.size() && places[last + 1] == places[last] + 1) ++last;
        beginInsertRows(QModelIndex(), itemsStart + int(places[first]), itemsStart + int(places[last]));
        items.insert(items.begin() + std::ptrdiff_t(places[first]), arrived.begin() + std::ptrdiff_t(first),
                     arrived.begin() + std::ptrdiff_t(last) + 1);
        // Groups before this one keep their rows, so counting starts here.
        recount(group);
        endInsertRows();
        first = last + 1;
    }
}

// Orders the groups by bytes, largest first, and by arrival when equal. It moves them one at a
// time instead of resetting, so a view can keep its current row.
void CandidateListModel::sortGroups() {
    std::vector<std::size_t> order(groups_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (groups_[a].bytes != groups_[b].bytes) return groups_[a].bytes > groups_[b].bytes;
        return groups_[a].arrival < groups_[b].arrival;
    });
    // current[i]: which group (by its place before sorting) is at i now; moving one up shifts the ones it
    // passes down by one.
    std::vector<std::size_t> current(groups_.size());
    std::iota(current.begin(), current.end(), 0);
    // Places before `target` are settled, so a group is found at `target` or further down and
    // moves only go up. For groups of 10, 30 and 20 bytes `order` is 1, 2, 0: the second group
    // moves to the front, then the third to place 1, and the first is right without a move.
    for (std::size_t target = 0; target < order.size(); ++target) {
        const std::size_t at =
            std::size_t(std::find(current.begin(), current.end(), order[target]) - current.begin());
        if (at == target) continue;
        moveGroup(at, target);
        std::rotate(current.begin() + std::ptrdiff_t(target), current.begin() + std::ptrdiff_t(at),
                    current.begin() + std::ptrdiff_t(at) + 1);
    }
}

void CandidateListModel::moveGroup(std::size_t from, std::size_t to) {
    // Moves the group at `from` up to `to`, with its header and items.
    const int first = firstRow(from);
    // For the last group, `from + 1` asks for the row just after the end of the list.
    const int last = firstRow(from + 1) - 1;
    // The last argument is the row the group is put in front of, as counted before the move.
    // `from` must be greater than `to`, since Qt refuses a target inside the moved rows.
    beginMoveRows(QModelIndex(), first, last, QModelIndex(), firstRow(to));
    std::rotate(groups_.begin() + std::ptrdiff_t(to), groups_.begin() + std::ptrdiff_t(from),
                groups_.begin() + std::ptrdiff_t(from) + 1);
    recount();
    endMoveRows();
}

// Rebuilds the first row of each group, beginning at `from`, plus a last entry with the total
// number of rows. A titled group of 3 items and an untitled one of 2 give 0, 4, 6. The entries up
// to `from` must already be right.
void CandidateListModel::recount(std::size_t from) {
    starts_.resize(groups_.size() + 1);
    if (from == 0) starts_[0] = 0;
    for (std::size_t g = from; g < groups_.size(); ++g) {
        starts_[g + 1] = starts_[g] + headerRows(g) + int(groups_[g].items.size());
    }
    listed_ = std::size_t(starts_.back());
    // Rows less headers leaves the number of items: in the example above 6 - 1 = 5.
    for (std::size_t g = 0; g < groups_.size(); ++g) listed_ -= std::size_t(headerRows(g));
}

// Needs an existing row. It finds the last group that starts at or before the row; the total at
// the end of `starts_` is left out of the search. With starts 0, 4, 6 and a header on the first
// group, row 0 gives item -1 (the header), row 3 item 2 of group 0, and row 4 item 0 of group 1.
CandidateListModel::Slot CandidateListModel::slotAt(int row) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, row);
    const std::size_t group = std::size_t(after - starts_.begin()) - 1;
    const int offset = row - starts_[group] - headerRows(group);
    return Slot{group, offset};
}

BulkSelectionState CandidateListModel::stateOf(const std::vector<Candidate>& items,
                                               const std::unordered_set<Uuid>& selection) {
    std::size_t selected = 0;
    for (const Candidate& item : items) selected += selection.contains(item.id) ? 1 : 0;
    return stateOfCount(selected, items.size());
}

// Asks `isSelected_` about every listed item, so it is meant for changes of the marks or of the
// whole list; arrivals are counted as they are inserted.
void CandidateListModel::updateStates() {
    for (Shown& group : groups_) {
        group.selected = 0;
        for (const std::uint32_t item : group.items) group.selected += isSelected(items_[item]) ? 1 : 0;
    }
    statesFromCounts();
}

void CandidateListModel::statesFromCounts() {
    std::size_t total = 0;
    std::size_t selectedTotal = 0;
    for (Shown& group : groups_) {
        group.state = stateOfCount(group.selected, group.items.size());
        total += group.items.size();
        selectedTotal += group.selected;
    }
    listState_ = stateOfCount(selectedTotal, total);
}

// Copies the groups in the form `setGroups` takes; handing the result straight back changes
// nothing.
std::vector<CandidateListModel::Group> CandidateListModel::groups() const {
    std::vector<Group> groups;
    groups.reserve(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g)
        groups.push_back(Group{groups_[g].title, groupItems(g), groups_[g].key});
    return groups;
}

std::vector<Candidate> CandidateListModel::groupItems(std::size_t group) const {
    // `at` throws for a group number that does not exist.
    const Shown& shown = groups_.at(group);
    std::vector<Candidate> items;
    items.reserve(shown.items.size());
    for (const std::uint32_t item : shown.items) items.push_back(items_[item]);
    return items;
}

std::vector<Candidate> CandidateListModel::listedCandidates() const {
    std::vector<Candidate> items;
    items.reserve(listed_);
    for (const Shown& group : groups_)
        for (const std::uint32_t item : group.items) items.push_back(items_[item]);
    return items;
}

// Searches from the top, passing over headers, and gives the first row with this id or -1. The
// time grows with the length of the list.
int CandidateListModel::rowOf(const Uuid& id) const {
    for (int row = 0; row < rowCount(); ++row) {
        const Candidate* candidate = candidateAt(row);
        if (candidate && candidate->id == id) return row;
    }
    return -1;
}

// Gives null for a header or a row outside the list. The pointer leads into `items_`, so it must
// not be kept across a call that adds or replaces items.
const Candidate* CandidateListModel::candidateAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const Slot slot = slotAt(row);
    if (slot.item < 0) return nullptr;
    return &itemOf(groups_[slot.group], std::size_t(slot.item));
}

// Unlike `candidateAt`, this and `isHeader` need a row that exists, as `slotAt` checks no range.
std::size_t CandidateListModel::groupAt(int row) const { return slotAt(row).group; }

bool CandidateListModel::isHeader(int row) const { return slotAt(row).item < 0; }

bool CandidateListModel::isSelected(const Candidate& candidate) const {
    // Without a selection function nothing counts as selected.
    return isSelected_ && isSelected_(candidate.id);
}

bool CandidateListModel::isCheckable(int row) const {
    const Candidate* candidate = candidateAt(row);
    return checkable_ && interactive_ && candidate && !candidate->protectionReason;
}

// Sends the wish for the opposite mark and changes nothing itself. True means the wish was sent,
// not that the mark has changed.
bool CandidateListModel::toggle(int row) {
    if (!isCheckable(row)) return false;
    const Candidate& candidate = *candidateAt(row);
    emit itemToggled(candidate.id, !isSelected(candidate));
    return true;
}

void CandidateListModel::markAll() {
    if (!checkable_ || !interactive_) return;
    // The ids are copied out before a signal is sent, because a receiver may change the selection
    // or the model while it handles one.
    std::vector<Uuid> marked;
    for (const Shown& group : groups_) {
        for (const std::uint32_t item : group.items) {
            const Candidate& candidate = items_[item];
            if (!candidate.protectionReason && !isSelected(candidate)) marked.push_back(candidate.id);
        }
    }
    if (marked.empty()) return;
    // With a receiver for the whole batch, thousands of items cost one signal; otherwise they are
    // sent singly, as if toggled one by one.
    if (isSignalConnected(QMetaMethod::fromSignal(&CandidateListModel::itemsMarked))) {
        emit itemsMarked(marked);
        return;
    }
    for (const Uuid& id : marked) emit itemToggled(id, true);
}

int CandidateListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children below a row, so a valid parent has none.
    return parent.isValid() ? 0 : starts_.back();
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Slot slot = slotAt(index.row());
    const Shown& group = groups_[slot.group];
    if (slot.item < 0) {
        switch (role) {
            case CandidateListRole::kind:
                return int(CandidateListRowKind::groupHeader);
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return group.title.value_or(QString());
            case CandidateListRole::groupBytes:
                return qlonglong(group.bytes);
            case CandidateListRole::bulkState:
                return int(group.state);
            case CandidateListRole::key:
                // The prefix keeps a group's key apart from an item's key, which is its bare id.
                return QStringLiteral("group:") + QString::fromStdString(group.key);
            default:
                return {};
        }
    }
    const Candidate& candidate = itemOf(group, std::size_t(slot.item));
    switch (role) {
        case CandidateListRole::kind:
            return int(CandidateListRowKind::candidate);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return fileName(candidate);
        case Qt::ToolTipRole:
        case CandidateListRole::path:
            return QString::fromStdString(candidate.path);
        case CandidateListRole::sizeInBytes:
            // An unknown size stays an invalid value here, so a row can tell it from a real size
            // of 0, although sorting treats the two alike.
            return candidate.sizeInBytes ? QVariant(qlonglong(*candidate.sizeInBytes)) : QVariant();
        case CandidateListRole::risk:
            return int(candidate.risk);
        case CandidateListRole::protectionReason:
            return candidate.protectionReason ? QVariant(refusalReasonText(*candidate.protectionReason))
                                              : QVariant();
        case CandidateListRole::reason:
            return QString::fromStdString(candidate.reason);
        case CandidateListRole::key:
            return QString::fromStdString(candidate.id.toString());
        case CandidateListRole::folder:
            return folderHome_ ? QVariant(folderFrom(candidate.path, *folderHome_)) : QVariant();
        case Qt::CheckStateRole:
            // With no value for this role, Qt's item views have no checkbox to show.
            if (!checkable_) return {};
            return isSelected(candidate) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            // A driver finds a row by its identifier; otherwise the row says what its checkbox does, or,
            // without one, why the item is listed.
            if (identifiersExposed()) return identifierPrefix_ + fileName(candidate);
            if (!checkable_) return QString::fromStdString(candidate.reason);
            if (candidate.protectionReason) {
                return localizedText("Protected item: %@",
                                     {refusalReasonText(*candidate.protectionReason).toStdString()});
            }
            return localizedText(removalHint_);
        default:
            return {};
    }
}

// Passes on the state asked for, unlike `toggle`, which asks for the opposite. The change is not
// reported here; that comes with `selectionChanged()`.
bool CandidateListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !isCheckable(index.row())) return false;
    emit itemToggled(candidateAt(index.row())->id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CandidateListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (isHeader(index.row()) || !checkable_) return Qt::ItemIsEnabled;
    // A protected item, or any item while the list is not interactive, keeps its checkbox but is
    // not enabled, so it shows its mark and cannot be changed.
    if (!isCheckable(index.row())) return Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
}

}  // namespace novra
