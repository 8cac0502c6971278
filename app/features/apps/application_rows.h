#pragma once
// The painted rows of the Apps screen's list of applications: icon, name, bundle identifier, path,
// version and "See Preview" on a rounded card; read with the version and whether the app runs. One model row
// per item, no widget per row. (An uninstall preview lists its candidates with the design system's candidate
// rows.)

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "app/core/apps/installed_application.h"

namespace novra {

namespace AppsRowRole {
enum : int {
    bundleID = Qt::UserRole + 1,  // QString, empty when none
    path,                         // QString
    version,                      // QString, empty when unknown
    running,                      // bool: its bundle identifier is among the running ones
};
}  // namespace AppsRowRole

class ApplicationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows; nothing happens when they equal the shown ones.
    void setApplications(std::vector<InstalledApplication> applications);
    const std::vector<InstalledApplication>& applications() const { return applications_; }
    // The bundle identifiers running now; the rows of those applications say so.
    void setRunning(std::vector<std::string> bundleIDs);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool isRunning(const InstalledApplication& application) const;

    std::vector<InstalledApplication> applications_;
    std::vector<std::string> running_;
};

// Draws an application row as a card (the accent edge while hovered).
class AppsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintApplication(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
};

}  // namespace novra
