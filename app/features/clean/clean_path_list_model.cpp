/*
 * Flattens category groups into one list of rows and answers Qt views from it. setGroups builds a
 * table of group and item indexes, and the row lookups go through that table to the candidates,
 * which stay in the groups. The selection states of the groups and of the whole list are cached by
 * updateStates, while check marks are looked up in the caller's set on each request. After
 * changing that set, the caller must call selectionChanged to bring both up to date. A toggle
 * travels the other way, as a signal, and shows only once the caller has altered the set.
 */
#include "app/features/clean/clean_path_list_model.h"

#include <filesystem>

#include "app/features/clean/candidate_row.h"
#include "app/shell/design/localized_text.h"
#include "app/shell/support/identifier_exposure.h"

namespace novra {
namespace {

QString fileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

}  // namespace

CleanPathListModel::CleanPathListModel(QObject* parent) : QAbstractListModel(parent) {}

void CleanPathListModel::setGroups(std::vector<CleanCategoryGroup> groups, const std::unordered_set<Uuid>* selection) {
    beginResetModel();
    groups_ = std::move(groups);
    selection_ = selection;
    rows_.clear();
    groupBytes_.clear();
    std::size_t rowCount = 0;
    for (const auto& group : groups_) rowCount += 1 + group.second.size();
    rows_.reserve(rowCount);
    // Groups of 3 and 2 items give a header at row 0, items at 1 to 3, a header at 4 and items at
    // 5 and 6, seven rows in all. An empty group still gets its header.
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        rows_.push_back(Row{g, -1});
        std::int64_t bytes = 0;
        const auto& items = groups_[g].second;
        for (std::size_t i = 0; i < items.size(); ++i) {
            rows_.push_back(Row{g, std::int64_t(i)});
            // An unknown size adds nothing to the sum, though the item's own row reports no size
            // rather than zero.
            bytes += items[i].sizeInBytes.value_or(0);
        }
        groupBytes_.push_back(bytes);
    }
    // Has to come before endResetModel: views read the rows again on the reset and would otherwise
    // meet the states of the previous groups.
    updateStates();
    endResetModel();
}

BulkSelectionState CleanPathListModel::stateOf(const std::vector<Candidate>& items,
                                               const std::unordered_set<Uuid>& selection) {
    std::size_t selected = 0;
    for (const Candidate& item : items) selected += selection.contains(item.id) ? 1 : 0;
    // Tested before the comparison with the size, so that an empty list gives none and not all (0
    // == 0).
    if (selected == 0) return BulkSelectionState::none;
    return selected == items.size() ? BulkSelectionState::all : BulkSelectionState::partial;
}

// Counts through isSelected, which copes with a null set, where stateOf needs a real one. With 3
// of 3 items selected in one group and 0 of 2 in the next, the groups become all and none, and the
// list, at 3 of 5, partial.
void CleanPathListModel::updateStates() {
    groupStates_.assign(groups_.size(), BulkSelectionState::none);
    std::size_t total = 0;
    std::size_t selectedTotal = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const auto& items = groups_[g].second;
        std::size_t selected = 0;
        for (const Candidate& item : items) selected += isSelected(item) ? 1 : 0;
        total += items.size();
        selectedTotal += selected;
        if (selected > 0) groupStates_[g] = selected == items.size() ? BulkSelectionState::all : BulkSelectionState::partial;
    }
    listState_ = selectedTotal == 0       ? BulkSelectionState::none
                 : selectedTotal == total ? BulkSelectionState::all
                                          : BulkSelectionState::partial;
}

void CleanPathListModel::selectionChanged() {
    updateStates();
    // Without rows the last index would be -1, so nothing is emitted. Check marks belong to item
    // rows and bulk states to headers; naming just these roles tells views that texts and sizes
    // still stand.
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole, CleanListRole::bulkState});
}

std::vector<Candidate> CleanPathListModel::listedCandidates() const {
    std::vector<Candidate> items;
    for (const auto& group : groups_) items.insert(items.end(), group.second.begin(), group.second.end());
    return items;
}

// Scans from the top and passes over headers, for which candidateAt gives null, so the cost grows
// with the list.
int CleanPathListModel::rowOf(const Uuid& id) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const Candidate* candidate = candidateAt(int(row));
        if (candidate && candidate->id == id) return int(row);
    }
    return -1;
}

// The pointer leads into groups_ and holds only until the next setGroups. A negative row, such as
// that of an invalid index, is turned away before the cast to an unsigned type.
const Candidate* CleanPathListModel::candidateAt(int row) const {
    if (row < 0 || std::size_t(row) >= rows_.size()) return nullptr;
    const Row& entry = rows_[std::size_t(row)];
    if (entry.item < 0) return nullptr;
    return &groups_[entry.group].second[std::size_t(entry.item)];
}

bool CleanPathListModel::isSelected(const Candidate& candidate) const {
    return selection_ && selection_->contains(candidate.id);
}

int CleanPathListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CleanPathListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[std::size_t(index.row())];
    const CleanCategoryGroup& group = groups_[row.group];
    if (row.item < 0) {
        switch (role) {
            case CleanListRole::kind: return int(CleanListRowKind::groupHeader);
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole: return QString::fromStdString(group.first.title);
            case CleanListRole::groupBytes: return qlonglong(groupBytes_[row.group]);
            case CleanListRole::bulkState: return int(groupStates_[row.group]);
            default: return {};
        }
    }
    const Candidate& candidate = group.second[std::size_t(row.item)];
    switch (role) {
        case CleanListRole::kind: return int(CleanListRowKind::candidate);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return fileName(candidate.path);
        case CleanListRole::path: return QString::fromStdString(candidate.path);
        case CleanListRole::sizeInBytes:
            return candidate.sizeInBytes ? QVariant(qlonglong(*candidate.sizeInBytes)) : QVariant();
        case CleanListRole::risk: return int(candidate.risk);
        case CleanListRole::protectionReason:
            return candidate.protectionReason ? QVariant(QString::fromStdString(*candidate.protectionReason)) : QVariant();
        case Qt::CheckStateRole: return isSelected(candidate) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            // A driver finds a row by its identifier; otherwise the row says what its checkbox does.
            if (identifiersExposed()) return QStringLiteral("clean.item.") + fileName(candidate.path);
            if (candidate.protectionReason) {
                return localizedText("Protected item: %@", {*candidate.protectionReason});
            }
            return localizedText("Marks this item for removal.");
        default: return {};
    }
}

bool CleanPathListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole) return false;
    const Candidate* candidate = candidateAt(index.row());
    // Protected items are refused here as well as in flags, so a caller that ignores the flags
    // cannot toggle them either.
    if (!candidate || candidate->protectionReason) return false;
    // Returning true means the request was passed on, not that the mark changed: no dataChanged is
    // emitted here. Any value other than Qt::Checked, partial included, counts as unchecking.
    emit itemToggled(candidate->id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CleanPathListModel::flags(const QModelIndex& index) const {
    const Candidate* candidate = candidateAt(index.row());
    // Headers, and an invalid index with its row of -1, are enabled but carry no checkbox. No row
    // is selectable in the view's own sense.
    if (!candidate) return Qt::ItemIsEnabled;
    return candidate->protectionReason ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

}  // namespace novra
