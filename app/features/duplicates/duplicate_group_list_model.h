#pragma once
// The groups the duplicates review shows, as a tree for a painted list: one top-level row per visible
// group (its checkbox says whether it takes part) and under it one row per file, the keeper first. Rows
// are derived from the DuplicatesViewModel on every change; nothing is kept here.

#include <QAbstractItemModel>
#include <QString>
#include <optional>

#include "app/features/duplicates/model/duplicates_view_model.h"

namespace novra {

namespace DuplicateListRole {
inline constexpr int kind = Qt::UserRole + 1;  // DuplicateListRowKind
inline constexpr int path = Qt::UserRole + 2;  // file rows: the full path
}  // namespace DuplicateListRole

enum class DuplicateListRowKind { group, file };

// How a file row is marked.
enum class DuplicateRowMark {
    keeper,   // "This copy stays"
    toTrash,  // "To Trash"
    stays,    // "—": an excluded group, or a group without a keeper
};

class DuplicateGroupListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DuplicateGroupListModel(DuplicatesViewModel& model, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The group a row shows (a group row, or a file row's group), by its index in the model's groups.
    std::optional<std::size_t> groupAt(const QModelIndex& index) const;
    // The file a file row shows.
    const DuplicateFile* fileAt(const QModelIndex& index) const;
    DuplicateRowMark markAt(const QModelIndex& index) const;
    // The top-level row of the group whose content hash is `hexHash`.
    QModelIndex groupIndex(const QString& hexHash) const;
    // The row of the file at `path`.
    QModelIndex fileIndex(const QString& path) const;

    // Makes the file of a file row its group's keeper.
    void keepFile(const QModelIndex& index);

    DuplicatesViewModel& viewModel() const { return model_; }

private:
    void reviewChanged();

    DuplicatesViewModel& model_;
    std::vector<std::size_t> shownGroups_;  // the visible groups the rows were built from
};

}  // namespace novra
