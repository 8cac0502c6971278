// The Apps screen as a user meets it: the access gate, the inventory, and the preview sheet of a running
// app, of one with a system extension, of one a package owns and after a run that left items behind, at the
// smallest and the default window size, in English, German and Arabic, in the app's light palette and under a
// dark palette the desktop sets. Pictures go to the build folder's screenshots/ for a person to look at; the
// checks catch cut or covered controls.

#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/features/apps/applications_view_test_fixture.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "tests/support/pictures.h"

namespace novra {
namespace {

using test::processEventsUntil;

class ApplicationsPicturesTest : public test::ApplicationsViewFixture,
                                 public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        ApplicationsViewFixture::SetUp();
        following = Palette::followDesktop();
    }
    void TearDown() override {
        following.reset();
        QApplication::setPalette(original);
        applyLanguageBundle(AppLanguage::en);
        ApplicationsViewFixture::TearDown();
    }

    std::string name(const char* screen) const {
        return test::pictureName(std::string("apps-") + screen, GetParam());
    }

    static QRect rectIn(QWidget* widget, QWidget* root) {
        return {widget->mapTo(root, QPoint(0, 0)), widget->size()};
    }

    void expectWhole(QWidget* widget, QWidget* root, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_TRUE(widget->isVisible()) << what;
        EXPECT_TRUE(root->rect().contains(rectIn(widget, root))) << what << " is cut";
    }

    void expectWholeButton(GradientButtonStyle* button, QWidget* root, const char* what) {
        expectWhole(button, root, what);
        if (button) {
            EXPECT_FALSE(button->isElided()) << what << ": " << button->shownText().toStdString();
        }
    }

    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(ApplicationsPicturesTest, ScreensShowWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    settings.set(LocalizationManager::kOverrideKey, language);
    loc = std::make_unique<LocalizationManager>(settings);
    const bool rtl = std::string(language) == "ar";
    const QSize requested = windowSize - QSize(test::kPicturesSidebarWidth, 0);

    // Tool runs at first; later it does not, and its run leaves two leftovers behind.
    struct Running {
        std::mutex mutex;
        bool tool = true;
    };
    auto running = std::make_shared<Running>();
    ApplicationsSources sources;
    sources.runningBundleIDs = [running] {
        std::lock_guard lock(running->mutex);
        return running->tool ? std::vector<std::string>{"tool"} : std::vector<std::string>{};
    };
    sources.uninstall = [](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>, std::stop_token) {
        SafeActionCoordinator::RunResults run;
        for (const Candidate& candidate : plan.candidates) {
            const bool bundle = candidate.path == plan.appBundleURL;
            run.results.push_back(
                {candidate,
                 bundle ? OperationOutcome::trashed()
                        : OperationOutcome::refusedProtected("O item está numa área protegida do sistema."),
                 {}});
        }
        return run;
    };

    // The gate, sandboxed without a grant.
    ApplicationsView& gated = show(requested, true, rtl ? Qt::RightToLeft : Qt::LeftToRight, sources);
    stage->root().setPalette(QPalette());
    QWidget* root = &stage->root();
    EXPECT_EQ(Palette::appearanceOf(root), dark ? Appearance::dark : Appearance::light);
    ASSERT_TRUE(gated.showsGate());
    stage->save(name("gate"));
    expectWholeButton(control<GradientButtonStyle>("apps.listApps"), root, "the gate's button");

    // The inventory.
    ApplicationsView& apps = show(requested, false, rtl ? Qt::RightToLeft : Qt::LeftToRight, sources);
    stage->root().setPalette(QPalette());
    root = &stage->root();
    waitForListing();
    stage->save(name("list"));
    EXPECT_EQ(root->size(), requested) << "the list needs a larger window";
    expectWhole(apps.list(), root, "the list");
    expectWhole(apps.header(), root, "the header");

    // The sheet of a running app.
    UninstallPreviewSheet* sheet = &openPreview("Tool");
    test::saveScreenshot(*sheet, name("sheet-running"));
    EXPECT_GE(sheet->height(), UninstallPreviewSheet::kMinimumSize.height());
    expectWholeButton(sheet->moveButton(), sheet, "the move button of a running app");
    expectWhole(sheet->runningBanner(), sheet, "the running banner");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return apps.previewSheet() == nullptr; }));

    // The sheet of an app with a system extension.
    sheet = &openPreview("Driver");
    test::saveScreenshot(*sheet, name("sheet-extensions"));
    expectWholeButton(sheet->moveButton(), sheet, "the move button");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return apps.previewSheet() == nullptr; }));

    // The sheet of an app a Debian package owns: its command to copy and its data in the home.
    sheet = &openPreview("Vault");
    test::saveScreenshot(*sheet, name("sheet-package"));
    expectWhole(sheet->commandCard(), sheet, "the command card");
    expectWhole(sheet->copyCommandButton(), sheet, "the copy button");
    EXPECT_TRUE(test::showsWholeText(sheet->commandText())) << sheet->commandText()->text().toStdString();
    expectWholeButton(sheet->moveButton(), sheet, "the move button of a package's data");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return apps.previewSheet() == nullptr; }));

    // The sheet after a run that left items behind.
    {
        std::lock_guard lock(running->mutex);
        running->tool = false;
    }
    sheet = &openPreview("Tool");
    QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet->confirmation(), nullptr);
    test::saveScreenshot(*sheet->confirmation(), name("confirmation"));
    EXPECT_FALSE(sheet->confirmation()->confirmButton()->isElided());
    QTest::mouseClick(sheet->confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->resultsCard()->isVisible() && !runs.isBusy(); }));
    QApplication::processEvents();
    test::saveScreenshot(*sheet, name("sheet-results"));
    expectWhole(sheet->resultsCard(), sheet, "the results card");
    // The figure is never squeezed under the line below it, however tall the sheet would need to be.
    auto* header = sheet->findChild<ByteHeroMetric*>(QStringLiteral("apps.preview.header"));
    ASSERT_NE(header, nullptr);
    EXPECT_LE(header->valueLine()->geometry().bottom(), header->detailLabel()->geometry().top())
        << "the figure runs over the line under it";
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return apps.previewSheet() == nullptr; }));

    // Nothing left to uninstall: the empty state's symbol, title, text and button each whole, none on
    // another.
    for (const std::string& gone :
         {toolBundle, toolEntry, home + "/.local/share/applications/driver.desktop", vaultEntry})
        std::filesystem::remove_all(gone);
    QTest::mouseClick(apps.refreshButton(), Qt::LeftButton);
    waitForListing();
    HeroState* empty = apps.emptyState();
    ASSERT_NE(empty, nullptr);
    stage->save(name("empty"));
    // The symbol may give way in a short window; what shows lies apart.
    std::vector<QWidget*> parts{empty->titleLabel(), empty->messageLabel(),
                                control<QWidget>("apps.listAgain")};
    if (empty->iconBadge()->isVisible()) parts.push_back(empty->iconBadge());
    test::expectApartAndInside(parts, root);
    EXPECT_TRUE(test::showsWholeText(empty->titleLabel())) << empty->titleLabel()->text().toStdString();
    EXPECT_TRUE(test::showsWholeText(empty->messageLabel())) << empty->messageLabel()->text().toStdString();
    expectWholeButton(control<GradientButtonStyle>("apps.listAgain"), root, "List Again");
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, ApplicationsPicturesTest, test::pictureCombinations(),
                         test::pictureCaseName);

}  // namespace
}  // namespace novra
