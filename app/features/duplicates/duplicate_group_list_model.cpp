#include "app/features/duplicates/duplicate_group_list_model.h"

#include "app/core/language/byte_count_format.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// File rows carry their group's row + 1 as internal id; group rows carry 0.
constexpr quintptr kGroupRowID = 0;

}  // namespace

DuplicateGroupListModel::DuplicateGroupListModel(DuplicatesViewModel& model, QObject* parent)
    : QAbstractItemModel(parent), model_(model), shownGroups_(model.visibleGroups()) {
    connect(&model_, &DuplicatesViewModel::groupsChanged, this, [this] {
        beginResetModel();
        shownGroups_ = model_.visibleGroups();
        endResetModel();
    });
    connect(&model_, &DuplicatesViewModel::reviewChanged, this, &DuplicateGroupListModel::reviewChanged);
}

void DuplicateGroupListModel::reviewChanged() {
    if (shownGroups_ != model_.visibleGroups()) {
        beginResetModel();
        shownGroups_ = model_.visibleGroups();
        endResetModel();
        return;
    }
    // Marks and the keeper-first order changed, and with them the heights of keeper rows: the rows stay, the
    // list lays them out again.
    if (shownGroups_.empty()) return;
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    emit dataChanged(index(0, 0), index(int(shownGroups_.size()) - 1, 0));
}

QModelIndex DuplicateGroupListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= int(shownGroups_.size())) return {};
        return createIndex(row, 0, kGroupRowID);
    }
    if (parent.internalId() != kGroupRowID || row >= rowCount(parent)) return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex DuplicateGroupListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupRowID) return {};
    return createIndex(int(child.internalId() - 1), 0, kGroupRowID);
}

int DuplicateGroupListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(shownGroups_.size());
    if (parent.internalId() != kGroupRowID) return 0;
    const std::optional<std::size_t> group = groupAt(parent);
    return group ? int(model_.groups()[*group].files.size()) : 0;
}

int DuplicateGroupListModel::columnCount(const QModelIndex&) const { return 1; }

std::optional<std::size_t> DuplicateGroupListModel::groupAt(const QModelIndex& index) const {
    if (!index.isValid()) return std::nullopt;
    const std::size_t row =
        index.internalId() == kGroupRowID ? std::size_t(index.row()) : std::size_t(index.internalId() - 1);
    if (row >= shownGroups_.size() || shownGroups_[row] >= model_.groups().size()) return std::nullopt;
    return shownGroups_[row];
}

const DuplicateFile* DuplicateGroupListModel::fileAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kGroupRowID) return nullptr;
    const std::optional<std::size_t> group = groupAt(index);
    if (!group) return nullptr;
    const DuplicateGroup& shown = model_.groups()[*group];
    const auto row = std::size_t(index.row());
    if (row >= shown.files.size()) return nullptr;
    // The keeper first, then the others in the group's order.
    const DuplicateFile* keeper = model_.keeper(*group);
    if (!keeper) return &shown.files[row];
    if (row == 0) return keeper;
    const auto keeperAt = std::size_t(keeper - shown.files.data());
    return &shown.files[row <= keeperAt ? row - 1 : row];
}

DuplicateRowMark DuplicateGroupListModel::markAt(const QModelIndex& index) const {
    const std::optional<std::size_t> group = groupAt(index);
    const DuplicateFile* file = fileAt(index);
    if (!group || !file) return DuplicateRowMark::stays;
    const DuplicateFile* keeper = model_.keeper(*group);
    if (!keeper) return DuplicateRowMark::stays;
    if (keeper->id == file->id) return DuplicateRowMark::keeper;
    return model_.isIncluded(model_.groups()[*group].id) ? DuplicateRowMark::toTrash
                                                         : DuplicateRowMark::stays;
}

QVariant DuplicateGroupListModel::data(const QModelIndex& index, int role) const {
    const std::optional<std::size_t> groupNumber = groupAt(index);
    if (!groupNumber) return {};
    const DuplicateGroup& group = model_.groups()[*groupNumber];
    if (index.internalId() == kGroupRowID) {
        switch (role) {
            case DuplicateListRole::kind:
                return int(DuplicateListRowKind::group);
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return group.files.empty()
                           ? QString()
                           : QString::fromStdString(fs::lastPathComponent(group.files.front().url));
            case Qt::CheckStateRole:
                return model_.isIncluded(group.id) ? Qt::Checked : Qt::Unchecked;
            case Qt::AccessibleDescriptionRole:
                if (identifiersExposed())
                    return QStringLiteral("duplicates.group.") + QString::fromStdString(group.hexHash);
                return localizedText("Includes this group in the cleanup.");
            default:
                return {};
        }
    }
    const DuplicateFile* file = fileAt(index);
    if (!file) return {};
    switch (role) {
        case DuplicateListRole::kind:
            return int(DuplicateListRowKind::file);
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case DuplicateListRole::path:
            return QString::fromStdString(file->url);
        case Qt::AccessibleTextRole: {
            const DuplicateRowMark mark = markAt(index);
            const char* status = mark == DuplicateRowMark::keeper    ? "This copy stays"
                                 : mark == DuplicateRowMark::toTrash ? "To Trash"
                                                                     : nullptr;
            QString text = QString::fromStdString(file->url);
            if (status) text = localizedText(status) + QStringLiteral(", ") + text;
            return text + QStringLiteral(", ") + QString::fromStdString(formatByteCount(file->sizeInBytes));
        }
        case Qt::AccessibleDescriptionRole:
            if (identifiersExposed())
                return QStringLiteral("duplicates.row.") + QString::fromStdString(file->url);
            return localizedText("Keep this copy");
        default:
            return {};
    }
}

bool DuplicateGroupListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.internalId() != kGroupRowID) return false;
    const std::optional<std::size_t> group = groupAt(index);
    if (!group) return false;
    model_.setGroupIncluded(model_.groups()[*group].id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DuplicateGroupListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() == kGroupRowID) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QModelIndex DuplicateGroupListModel::groupIndex(const QString& hexHash) const {
    const std::string hash = hexHash.toStdString();
    for (std::size_t row = 0; row < shownGroups_.size(); ++row) {
        if (model_.groups()[shownGroups_[row]].hexHash == hash) return index(int(row), 0);
    }
    return {};
}

QModelIndex DuplicateGroupListModel::fileIndex(const QString& path) const {
    const std::string wanted = path.toStdString();
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex group = index(row, 0);
        for (int child = 0; child < rowCount(group); ++child) {
            const QModelIndex file = index(child, 0, group);
            if (fileAt(file)->url == wanted) return file;
        }
    }
    return {};
}

void DuplicateGroupListModel::keepFile(const QModelIndex& index) {
    const std::optional<std::size_t> group = groupAt(index);
    const DuplicateFile* file = fileAt(index);
    if (!group || !file) return;
    model_.keepThisCopy(model_.groups()[*group].id, file->id);
}

}  // namespace novra
