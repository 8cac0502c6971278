/*
 * Answers the view's questions about a row by working out which group and file of the
 * DuplicatesViewModel it stands for. rebuild() records the visible groups and their heading rows;
 * groupNumberAt() searches those headings, and groupAt(), isHeading() and fileAt() rest on it for
 * data() and the edits. Edits go to the DuplicatesViewModel, and rows follow its signals: a reset,
 * or dataChanged where the visible groups stayed the same. Stored row numbers hold for one list of
 * visible groups, so a rebuild after construction runs between beginResetModel() and
 * endResetModel().
 */
#include "app/features/duplicates/duplicate_group_list_model.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <algorithm>
#include <chrono>
#include <memory>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

// One formatter is kept per thread, as creating an ICU formatter is costly. It is replaced when
// the default QLocale's name differs from the one it was made for, so a language change shows at
// the next call.
QString duplicateFileDateText(Date date) {
    thread_local std::unique_ptr<icu::DateFormat> format;
    thread_local QString formatLocale;
    const QString localeName = QLocale().name();
    if (!format || formatLocale != localeName) {
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                             icu::DateFormat::kShort,
                                                             icu::Locale(localeName.toStdString().c_str())));
        formatLocale = localeName;
    }
    // ICU can return null here. The text is then empty, and the next call tries again because
    // format is still null.
    if (!format) return {};
    // UDate counts in milliseconds, so the clock's own ticks are converted first.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

DuplicateGroupListModel::DuplicateGroupListModel(DuplicatesViewModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    rebuild();
    // Resets even if the same group indices are visible, because the files behind an index may be
    // different ones now.
    connect(&model_, &DuplicatesViewModel::groupsChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&model_, &DuplicatesViewModel::reviewChanged, this, &DuplicateGroupListModel::reviewChanged);
}

// Lays the rows out by counting one heading plus the files of each visible group. Groups of 3 and
// 2 files give headings at rows 0 and 4 and a row count of 7.
void DuplicateGroupListModel::rebuild() {
    // Sizes are formatted afresh after a rebuild, so the cache does not grow from one scan to the
    // next.
    byteTexts_.clear();
    shownGroups_ = model_.visibleGroups();
    headingRows_.clear();
    headingRows_.reserve(shownGroups_.size());
    int row = 0;
    for (std::size_t group : shownGroups_) {
        headingRows_.push_back(row);
        row += 1 + int(model_.groups()[group].files.size());
    }
    rowCount_ = row;
}

// Compares group indices and their order, not file counts: a change in the number of files in a
// group has to arrive through groupsChanged.
void DuplicateGroupListModel::reviewChanged() {
    if (shownGroups_ != model_.visibleGroups()) {
        beginResetModel();
        rebuild();
        endResetModel();
        return;
    }
    // Marks and the keeper-first order changed; every row keeps its place and height.
    if (rowCount_ > 0) emit dataChanged(index(0), index(rowCount_ - 1));
}

int DuplicateGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

// Finds the first heading below the row and steps back one. With headings at 0 and 4, row 3 gives
// group 0 and row 4 gives group 1. Needs at least one heading and a row that is not negative, or
// the subtraction wraps.
std::size_t DuplicateGroupListModel::groupNumberAt(int row) const {
    const auto after = std::upper_bound(headingRows_.begin(), headingRows_.end(), row);
    return std::size_t(after - headingRows_.begin()) - 1;
}

QModelIndex DuplicateGroupListModel::groupRow(int number) const {
    if (number < 0 || number >= int(headingRows_.size())) return {};
    return index(headingRows_[std::size_t(number)]);
}

int DuplicateGroupListModel::fileCount(const QModelIndex& heading) const {
    const std::optional<std::size_t> group = groupAt(heading);
    return group ? int(model_.groups()[*group].files.size()) : 0;
}

// Counts from the row it is given, so it expects a heading: heading row 4 and k = 1 give row 6.
QModelIndex DuplicateGroupListModel::fileRow(const QModelIndex& heading, int k) const {
    if (!heading.isValid() || k < 0 || k >= fileCount(heading)) return {};
    return index(heading.row() + 1 + k);
}

// The second check covers a DuplicatesViewModel whose groups have become fewer since the last
// rebuild().
std::optional<std::size_t> DuplicateGroupListModel::groupAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount_ || headingRows_.empty()) return std::nullopt;
    const std::size_t number = groupNumberAt(index.row());
    if (shownGroups_[number] >= model_.groups().size()) return std::nullopt;
    return shownGroups_[number];
}

bool DuplicateGroupListModel::isHeading(const QModelIndex& index) const {
    return index.isValid() && !headingRows_.empty() && index.row() < rowCount_ &&
           headingRows_[groupNumberAt(index.row())] == index.row();
}

// The pointer leads into the DuplicatesViewModel's own groups, so use it at once and do not keep
// it across a change.
const DuplicateFile* DuplicateGroupListModel::fileAt(const QModelIndex& index) const {
    if (!index.isValid() || isHeading(index)) return nullptr;
    const std::optional<std::size_t> group = groupAt(index);
    if (!group) return nullptr;
    const DuplicateGroup& shown = model_.groups()[*group];
    // Position below the heading, from 0: row 6 under the heading at row 4 gives 1.
    const auto row = std::size_t(index.row() - headingRows_[groupNumberAt(index.row())] - 1);
    if (row >= shown.files.size()) return nullptr;
    // The keeper first, then the others in the group's order.
    const DuplicateFile* keeper = model_.keeper(*group);
    if (!keeper) return &shown.files[row];
    if (row == 0) return keeper;
    // The subtraction needs a keeper that points into this group's files. Rows up to the keeper's
    // old place move down by one and later ones stay: for files A, B, C with keeper C the rows
    // read C, A, B; with keeper B they read B, A, C.
    const auto keeperAt = std::size_t(keeper - shown.files.data());
    return &shown.files[row <= keeperAt ? row - 1 : row];
}

DuplicateRowMark DuplicateGroupListModel::markAt(const QModelIndex& index) const {
    const std::optional<std::size_t> group = groupAt(index);
    const DuplicateFile* file = fileAt(index);
    if (!group || !file) return DuplicateRowMark::stays;
    const DuplicateFile* keeper = model_.keeper(*group);
    if (!keeper) return DuplicateRowMark::stays;
    // Tested before inclusion, so an excluded group still shows its keeper as the keeper.
    if (keeper->id == file->id) return DuplicateRowMark::keeper;
    return model_.isIncluded(model_.groups()[*group].id) ? DuplicateRowMark::toTrash
                                                         : DuplicateRowMark::stays;
}

QVariant DuplicateGroupListModel::data(const QModelIndex& index, int role) const {
    const std::optional<std::size_t> groupNumber = groupAt(index);
    if (!groupNumber) return {};
    const DuplicateGroup& group = model_.groups()[*groupNumber];
    if (isHeading(index)) {
        switch (role) {
            case DuplicateListRole::kind:
                return int(DuplicateListRowKind::group);
            case Qt::DisplayRole:
                // Named after the first file in stored order, not the keeper, so the heading keeps
                // its name when another copy is chosen.
                return group.files.empty()
                           ? QString()
                           : QString::fromStdString(fs::lastPathComponent(group.files.front().url));
            case Qt::AccessibleTextRole: {
                // What the heading shows, read in its order: the name, the counts, the strategy.
                const QString name =
                    group.files.empty()
                        ? QString()
                        : QString::fromStdString(fs::lastPathComponent(group.files.front().url));
                const QString counts = localizedText(
                    "%@ copies · %@ reclaimable",
                    {isolatedFigure(std::to_string(group.files.size())),
                     byteCountInSentence(static_cast<std::int64_t>(model_.reclaimableBytes(*groupNumber)))});
                return name + QStringLiteral(", ") + counts + QStringLiteral(", ") + strategyText(index);
            }
            case Qt::CheckStateRole:
                return model_.isIncluded(group.id) ? Qt::Checked : Qt::Unchecked;
            case Qt::AccessibleDescriptionRole:
                // With identifiers exposed, the description carries a name built from the content
                // hash instead of the spoken hint.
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
            // A row that merely stays has no status, and its text begins with the path.
            const char* status = mark == DuplicateRowMark::keeper    ? "This copy stays"
                                 : mark == DuplicateRowMark::toTrash ? "To Trash"
                                                                     : nullptr;
            QString text = QString::fromStdString(file->url);
            if (status) text = localizedText(status) + QStringLiteral(", ") + text;
            text += QStringLiteral(", ") + byteText(file->sizeInBytes);
            if (const std::optional<Date> date = duplicateFileDate(*file))
                text += QStringLiteral(", ") + duplicateFileDateText(*date);
            return text;
        }
        case Qt::AccessibleDescriptionRole:
            if (identifiersExposed())
                return QStringLiteral("duplicates.row.") + QString::fromStdString(file->url);
            return localizedText("Keep this copy");
        default:
            return {};
    }
}

// Takes check changes on headings alone. A partial check counts as unchecked. No dataChanged is
// emitted here; the one in reviewChanged() covers the repaint.
bool DuplicateGroupListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !isHeading(index)) return false;
    const std::optional<std::size_t> group = groupAt(index);
    if (!group) return false;
    model_.setGroupIncluded(model_.groups()[*group].id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DuplicateGroupListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isHeading(index)) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QModelIndex DuplicateGroupListModel::groupIndex(const QString& hexHash) const {
    const std::string hash = hexHash.toStdString();
    for (std::size_t number = 0; number < shownGroups_.size(); ++number) {
        if (model_.groups()[shownGroups_[number]].hexHash == hash) return index(headingRows_[number]);
    }
    return {};
}

// Walks the rows and returns the first match; headings drop out because fileAt() gives null for
// them. The cost grows with the length of the list.
QModelIndex DuplicateGroupListModel::fileIndex(const QString& path) const {
    const std::string wanted = path.toStdString();
    for (int row = 0; row < rowCount_; ++row) {
        const DuplicateFile* file = fileAt(index(row));
        if (file && file->url == wanted) return index(row);
    }
    return {};
}

// The reference stays good while other sizes are added, since an unordered_map does not move its
// elements, but ends with the next rebuild(), which clears the map.
const QString& DuplicateGroupListModel::byteText(std::int64_t bytes) const {
    auto found = byteTexts_.find(bytes);
    if (found == byteTexts_.end())
        found = byteTexts_.emplace(bytes, QString::fromStdString(formatByteCount(bytes))).first;
    return found->second;
}

QString DuplicateGroupListModel::strategyText(const QModelIndex& index) const {
    const std::optional<std::size_t> group = groupAt(index);
    if (!group) return {};
    const DuplicateKeepStrategy strategy = model_.strategy(model_.groups()[*group].id);
    return localizedText("Keep") + QStringLiteral(": ") + localizedText(title(strategy));
}

// Does nothing on a heading or an invalid index, for which fileAt() gives null.
void DuplicateGroupListModel::keepFile(const QModelIndex& index) {
    const std::optional<std::size_t> group = groupAt(index);
    const DuplicateFile* file = fileAt(index);
    if (!group || !file) return;
    model_.keepThisCopy(model_.groups()[*group].id, file->id);
}

}  // namespace novra
