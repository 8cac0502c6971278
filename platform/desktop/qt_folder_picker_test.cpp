#include "platform/desktop/qt_folder_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Runs `answer` on the picker's dialog once it is showing.
void whenDialogShows(std::function<void(QFileDialog&)> answer) {
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->objectName() == QtFolderPicker::kDialogName && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        }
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
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), start);
        dialog.setDirectory(QString::fromStdString(chosen));
        static_cast<QDialog&>(dialog).accept();  // the file dialog checks the choice, as a click would
    });
    QtFolderPicker picker;
    EXPECT_EQ(picker.chooseFolder({start, "Choose your Home folder"}), chosen);
    EXPECT_EQ(message, "Choose your Home folder");
    EXPECT_TRUE(directoriesOnly);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(modal);
}

TEST(QtFolderPickerTest, AFileOrFolderRequestTakesEither) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string start = tree.folder("home");
    const std::string folder = tree.folder("home/projects");
    const std::string file = tree.fileWithContent("home/notes.txt", "x");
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
