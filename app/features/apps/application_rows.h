#pragma once
// The painted rows of the Apps screen: the list of applications (icon, name, bundle identifier, path,
// version and "See Preview" on a rounded card) and the candidates of an uninstall preview (name, reason
// and path, the size at the trailing edge). One model row per item, no widget per row.

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "app/core/apps/installed_application.h"
#include "app/core/model/candidate.h"

namespace novra {

namespace AppsRowRole {
enum : int {
    bundleID = Qt::UserRole + 1,  // QString, empty when none
    path,                         // QString
    version,                      // QString, empty when unknown
    reason,                       // QString (candidates)
    sizeText,                     // QString: the byte count, or "—" when unknown (candidates)
};
}  // namespace AppsRowRole

class ApplicationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows; nothing happens when they equal the shown ones.
    void setApplications(std::vector<InstalledApplication> applications);
    const std::vector<InstalledApplication>& applications() const { return applications_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<InstalledApplication> applications_;
};

class PreviewCandidateModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setCandidates(std::vector<Candidate> candidates);
    const std::vector<Candidate>& candidates() const { return candidates_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Candidate> candidates_;
};

// Draws an application row as a card (the accent edge while hovered) or a candidate row as three lines.
class AppsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Kind { application, candidate };
    explicit AppsRowDelegate(Kind kind, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintApplication(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
    void paintCandidate(QPainter& painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;

    Kind kind_;
};

}  // namespace novra
