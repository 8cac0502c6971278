#pragma once
// The groups the duplicates review shows, as one flat list for a painted view: a heading row per visible
// group (its checkbox says whether it takes part) followed by one row per file, the keeper first. Rows are
// derived from the DuplicatesViewModel; only where each group starts is kept, so a review of 100,000 files
// opens without a stall.

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <unordered_map>

#include "app/features/duplicates/model/duplicates_view_model.h"

namespace novra {

namespace DuplicateListRole {
inline constexpr int kind = Qt::UserRole + 1;  // DuplicateListRowKind
inline constexpr int path = Qt::UserRole + 2;  // file rows: the full path
}  // namespace DuplicateListRole

enum class DuplicateListRowKind { group, file };

// The date a file row shows: abbreviated month, day, year, hour and minute in the interface's locale.
QString duplicateFileDateText(Date date);

// How a file row is marked.
enum class DuplicateRowMark {
    keeper,   // "This copy stays"
    toTrash,  // "To Trash"
    stays,    // "—": an excluded group, or a group without a keeper
};

class DuplicateGroupListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit DuplicateGroupListModel(DuplicatesViewModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The groups listed, the heading row of the `number`th of them, the files under a heading and the row
    // of the `k`th of them.
    int groupCount() const { return int(shownGroups_.size()); }
    QModelIndex groupRow(int number) const;
    int fileCount(const QModelIndex& heading) const;
    QModelIndex fileRow(const QModelIndex& heading, int k) const;

    // The group a row shows (a heading, or a file row's group), by its index in the model's groups.
    std::optional<std::size_t> groupAt(const QModelIndex& index) const;
    bool isHeading(const QModelIndex& index) const;
    // The file a file row shows.
    const DuplicateFile* fileAt(const QModelIndex& index) const;
    DuplicateRowMark markAt(const QModelIndex& index) const;
    // The top-level row of the group whose content hash is `hexHash`.
    QModelIndex groupIndex(const QString& hexHash) const;
    // The row of the file at `path`.
    QModelIndex fileIndex(const QString& path) const;

    // A heading's strategy, as its pill says it: "Keep: Oldest".
    QString strategyText(const QModelIndex& index) const;

    // Makes the file of a file row its group's keeper.
    void keepFile(const QModelIndex& index);

    DuplicatesViewModel& viewModel() const { return model_; }

private:
    void reviewChanged();
    void rebuild();
    // The number of the listed group that row `row` belongs to.
    std::size_t groupNumberAt(int row) const;

    // A size as the rows say it; a review repeats few sizes, and a screen reader asks for every row.
    const QString& byteText(std::int64_t bytes) const;

    DuplicatesViewModel& model_;
    mutable std::unordered_map<std::int64_t, QString> byteTexts_;
    std::vector<std::size_t> shownGroups_;  // the visible groups the rows were built from
    std::vector<int> headingRows_;          // the heading row of each, ascending
    int rowCount_ = 0;
};

}  // namespace novra
