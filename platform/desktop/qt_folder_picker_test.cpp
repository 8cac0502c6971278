/*
 * Drives the folder dialog from inside while chooseFolder is still waiting on it. Each test first
 * queues an answer with whenDialogShows and then calls chooseFolder; the dialog's event loop runs
 * the answer, which inspects or operates the dialog and closes it, so that the call can return.
 * Queuing after the call would be too late. What an answer finds is passed out through locals
 * captured by reference, which stay alive until chooseFolder is back.
 */
#include "platform/desktop/qt_folder_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Runs `answer` on the picker's dialog once it is showing.
void whenDialogShows(std::function<void(QFileDialog&)> answer) {
    // A zero delay only queues the search; it runs when an event loop next turns, which here is
    // the one inside chooseFolder.
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Name and visibility are both checked, so another file dialog, or one built but not
            // yet shown, is not answered.
            if (dialog && dialog->objectName() == QtFolderPicker::kDialogName && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        }
        // No visible picker dialog yet: the search queues itself again and repeats until one
        // appears.
        whenDialogShows(answer);
    });
}

TEST(QtFolderPickerTest, ShowsTheMessageAndAnswersTheChosenFolder) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string start = tree.folder("home");
    const std::string chosen = tree.folder("home/user");
    tree.fileWithContent("home/file", "x");

    QString message;
    bool directoriesOnly = false;
    bool readOnly = false;
    bool modal = false;
    whenDialogShows([&](QFileDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>(QtFolderPicker::kMessageName)) message = label->text();
        directoriesOnly =
            dialog.fileMode() == QFileDialog::Directory && dialog.testOption(QFileDialog::ShowDirsOnly);
        readOnly = dialog.testOption(QFileDialog::ReadOnly);
        modal = dialog.isModal();
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(start)});
        // The user enters another folder, which empties the name field, and chooses it.
        dialog.setDirectory(QString::fromStdString(chosen));
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) edit->clear();
        // The cast is needed because accept is protected in QFileDialog but public in QDialog;
        // being virtual, the call still runs the file dialog's version.
        static_cast<QDialog&>(dialog).accept();  // the file dialog checks the choice, as a click would
    });
    QtFolderPicker picker;
    EXPECT_EQ(picker.chooseFolder({start, "Choose your Home folder"}), chosen);
    EXPECT_EQ(message, "Choose your Home folder");
    EXPECT_TRUE(directoriesOnly);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(modal);
}

// Return in a panel that opened on the home picks the home itself, not the folder the panel lists.
TEST(QtFolderPickerTest, ReturnPicksTheStartFolder) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string home = tree.folder("users/someone");
    tree.folder("users/someone/Documents");
    tree.folder("users/other");
    QString nameField;
    whenDialogShows([&](QFileDialog& dialog) {
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) nameField = edit->text();
        // The key goes to the widget that has the focus, as typing would; without one the dialog
        // itself gets it.
        QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        // A panel left open would keep chooseFolder waiting; rejecting it yields no folder, so the
        // test fails instead of hanging.
        if (dialog.isVisible()) dialog.reject();  // Return did not close the panel: nothing chosen
    });
    QtFolderPicker picker;
    EXPECT_EQ(picker.chooseFolder({home, "Choose your Home folder"}), home);
    // The field shows only the last path component: "someone" for users/someone.
    EXPECT_EQ(nameField, "someone");
}

TEST(QtFolderPickerTest, AFileOrFolderRequestTakesEither) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string start = tree.folder("home");
    const std::string folder = tree.folder("home/projects");
    const std::string file = tree.fileWithContent("home/notes.txt", "x");
    // An answer serves one dialog, so each round queues its own before asking.
    for (const std::string& wanted : {file, folder}) {
        bool filesShown = false;
        whenDialogShows([&](QFileDialog& dialog) {
            filesShown = !dialog.testOption(QFileDialog::ShowDirsOnly);
            dialog.selectFile(QString::fromStdString(wanted));
            static_cast<QDialog&>(dialog).accept();  // "Open" on the selection
        });
        QtFolderPicker picker;
        EXPECT_EQ(picker.chooseFolder({start, "Choose", /*filesToo=*/true}), wanted);
        EXPECT_TRUE(filesShown);
    }
}

TEST(QtFolderPickerTest, CancellingAnswersNothing) {
    test::TempDir dir;
    whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    QtFolderPicker picker;
    EXPECT_EQ(picker.chooseFolder({dir.path(), "message"}), std::nullopt);
}

}  // namespace
}  // namespace novra
