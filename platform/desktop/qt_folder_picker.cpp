#include "platform/desktop/qt_folder_picker.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace novra {

std::optional<std::string> QtFolderPicker::chooseFolder(const FolderPickRequest& request) {
    QFileDialog dialog(parent_);
    dialog.setObjectName(kDialogName);
    dialog.setFileMode(QFileDialog::Directory);
    // The message needs a place in the dialog, which only Qt's own dialog gives; ReadOnly hides "New Folder".
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(QString::fromStdString(request.startFolder));

    auto* message = new QLabel(QString::fromStdString(request.message), &dialog);
    message->setObjectName(kMessageName);
    message->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dialog.layout()) {
        dialog.layout()->addWidget(message);
    }

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

}  // namespace novra
