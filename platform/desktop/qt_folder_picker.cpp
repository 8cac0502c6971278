#include "platform/desktop/qt_folder_picker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace novra {

namespace {

// Qt's dialog picks either files or folders: in file mode, "Open" on a selected folder enters it. This
// one takes the selected folder (or the folder shown when nothing is selected) as the choice instead.
class FileOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool filesToo = false;
    QString chosen;

    void accept() override {
        if (!filesToo) {
            QFileDialog::accept();
            return;
        }
        const QStringList files = selectedFiles();
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
            chosen = files.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) chosen = selectedFiles().first();
    }
};

}  // namespace

std::optional<std::string> QtFolderPicker::chooseFolder(const FolderPickRequest& request) {
    FileOrFolderDialog dialog(parent_);
    dialog.setObjectName(kDialogName);
    dialog.filesToo = request.filesToo;
    dialog.setFileMode(request.filesToo ? QFileDialog::ExistingFile : QFileDialog::Directory);
    // The message needs a place in the dialog, which only Qt's own dialog gives; ReadOnly hides "New Folder".
    dialog.setOptions((request.filesToo ? QFileDialog::Options() : QFileDialog::ShowDirsOnly) |
                      QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString start = QString::fromStdString(request.startFolder);
    if (request.filesToo) {
        dialog.setDirectory(start);
    } else {
        // The start folder is shown selected in its parent's listing with its name in the name field, so
        // that Return picks it; opened on its own listing, an empty name field leaves Return to the
        // listing's folder, which the user did not see chosen.
        const QFileInfo startInfo(start);
        dialog.setDirectory(startInfo.absolutePath());
        dialog.selectFile(startInfo.absoluteFilePath());
    }

    auto* message = new QLabel(QString::fromStdString(request.message), &dialog);
    message->setObjectName(kMessageName);
    message->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dialog.layout()) {
        dialog.layout()->addWidget(message);
    }

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString chosen =
        request.filesToo ? dialog.chosen
                         : (dialog.selectedFiles().isEmpty() ? QString() : dialog.selectedFiles().first());
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

}  // namespace novra
