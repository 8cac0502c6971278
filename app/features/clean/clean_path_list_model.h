#pragma once
// The rows of the review's path list: for each category group a header row, then one row per item, in
// the review's order. Rows answer the roles the row delegate draws (candidate_row.h); whether an item is
// checked is read from the review's selection at the moment a row is drawn, so a change of selection
// costs one pass over the items for the group buttons, not a rebuild of the rows.
//
// Checking or unchecking a row does not change the selection itself: the model reports it through
// `itemToggled`, and the screen's view model decides.

#include <QAbstractListModel>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "app/core/catalog/clean_category_group.h"
#include "app/core/model/candidate.h"
#include "app/features/clean/bulk_selection_button.h"

namespace novra {

class CleanPathListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CleanPathListModel(QObject* parent = nullptr);

    // Replaces the groups (a rule and its items each, in the order to show). `selection` must stay valid
    // until the next call; the rows read it whenever they are drawn.
    void setGroups(std::vector<CleanCategoryGroup> groups, const std::unordered_set<Uuid>* selection);
    // The selection changed: the check marks and the group buttons follow.
    void selectionChanged();

    const std::vector<CleanCategoryGroup>& groups() const { return groups_; }
    // Every listed item, group after group.
    std::vector<Candidate> listedCandidates() const;
    // How much of the listed items, or of group `group`'s items, the selection holds.
    BulkSelectionState listState() const { return listState_; }
    BulkSelectionState groupState(std::size_t group) const { return groupStates_.at(group); }
    // The row of the item `id`, or -1.
    int rowOf(const Uuid& id) const;
    // The candidate of `row`, or null for a header row.
    const Candidate* candidateAt(int row) const;
    // The group of `row` (for a header row, its own group).
    std::size_t groupAt(int row) const { return rows_.at(std::size_t(row)).group; }
    bool isHeader(int row) const { return rows_.at(std::size_t(row)).item < 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // How much of `items` `selection` holds: none (also for no items), all, or partial.
    static BulkSelectionState stateOf(const std::vector<Candidate>& items, const std::unordered_set<Uuid>& selection);

signals:
    // The user checked (true) or unchecked (false) the item `id`.
    void itemToggled(const novra::Uuid& id, bool selected);

private:
    struct Row {
        std::size_t group;
        std::int64_t item;  // -1 for the group's header
    };
    bool isSelected(const Candidate& candidate) const;
    void updateStates();

    std::vector<CleanCategoryGroup> groups_;
    std::vector<std::int64_t> groupBytes_;
    std::vector<BulkSelectionState> groupStates_;
    BulkSelectionState listState_ = BulkSelectionState::none;
    std::vector<Row> rows_;
    const std::unordered_set<Uuid>* selection_ = nullptr;
};

}  // namespace novra
