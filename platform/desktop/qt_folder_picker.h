#pragma once
// The folder panel of this desktop: a modal, directory-only file dialog that cannot create folders and
// shows the grant's message above its buttons. A folder request opens with the start folder selected, so
// Return picks it.

#include <QPointer>
#include <QWidget>

#include "platform/access/folder_picker.h"

namespace novra {

class QtFolderPicker : public FolderPicker {
public:
    // The dialog is shown over `parent` (may be null); the picker must be used on the main thread.
    explicit QtFolderPicker(QWidget* parent = nullptr) : parent_(parent) {}

    // The dialog's objectName and the message label's, for tests and the accessibility bus.
    static constexpr const char* kDialogName = "access.folderPicker";
    static constexpr const char* kMessageName = "access.folderPicker.message";

    std::optional<std::string> chooseFolder(const FolderPickRequest& request) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace novra
