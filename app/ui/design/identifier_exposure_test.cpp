/*
 * Checks how the variable is read, which descriptions the filter writes, and that nothing is
 * installed when the variable is unset. The copying test installs its own filter directly, so it
 * does not depend on the variable.
 */
#include "app/ui/design/identifier_exposure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

TEST(IdentifierExposureTest, OnlyTheValueOneExposes) {
    // Only the exact text "1" counts; "yes" and an empty value are refused just like an unset
    // variable.
    for (const auto& [value, exposed] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"1", true}, {"0", false}, {"yes", false}, {"", false}, {std::nullopt, false}}) {
        test::ScopedEnvironment env("NOVRA_EXPOSE_IDENTIFIERS", value);
        EXPECT_EQ(identifiersExposed(), exposed) << value.value_or("(unset)");
    }
}

TEST(IdentifierExposureTest, CopiesObjectNamesIntoDescriptionsThatAreNotTheirOwn) {
    IdentifierExposureFilter filter;
    qApp->installEventFilter(&filter);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* scan = new QPushButton("Scan");
    scan->setObjectName("clean.scanButton");
    auto* described = new QLabel("Free");
    described->setObjectName("clean.free");
    described->setAccessibleDescription("Space you can get back");
    auto* anonymous = new QLabel("Plain");
    layout->addWidget(scan);
    layout->addWidget(described);
    layout->addWidget(anonymous);
    // Showing the window sends Polish and Show to its children before it returns, so the
    // descriptions can be checked without running an event loop.
    window.show();

    EXPECT_EQ(scan->accessibleDescription(), "clean.scanButton");
    EXPECT_EQ(described->accessibleDescription(), "Space you can get back");
    EXPECT_EQ(anonymous->accessibleDescription(), "");

    // A widget renamed later and shown again follows its new name.
    scan->hide();
    // Renaming alone sends neither event the filter listens for; the show that follows brings the
    // new name across.
    scan->setObjectName("clean.stopButton");
    scan->show();
    EXPECT_EQ(scan->accessibleDescription(), "clean.stopButton");
    // Leaves the application without this filter, as the next test expects an untouched
    // description.
    qApp->removeEventFilter(&filter);
}

TEST(IdentifierExposureTest, InstallsNothingWithoutTheVariable) {
    test::ScopedEnvironment env("NOVRA_EXPOSE_IDENTIFIERS", std::nullopt);
    EXPECT_FALSE(IdentifierExposureFilter::installIfRequested());
    QPushButton button("Scan");
    button.setObjectName("clean.scanButton");
    button.show();
    EXPECT_EQ(button.accessibleDescription(), "");
}

}  // namespace
}  // namespace novra
