// The scanning card shows its spinner until a phase knows how far it is, then the bar in its place.

#include "app/ui/design/scanning_card.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"

namespace novra {
namespace {

TEST(ScanningCardTest, TheBarTakesTheSpinnersPlaceWhileThereIsAFraction) {
    // Has no parent until centredPage puts it into the page; from then on the page's unique_ptr
    // frees the card and its button too.
    auto* card = new ScanningCard(QStringLiteral("Looking for duplicates…"));
    QPushButton* stop = card->addStopButton(QStringLiteral("Stop"), QStringLiteral("shelf.stop"));
    std::unique_ptr<QWidget> page(card->centredPage());
    page->resize(700, 500);
    // isVisible is true only when every ancestor is shown as well, so the page must be shown
    // before the checks below mean anything.
    page->show();
    EXPECT_EQ(card->textLabel()->text(), "Looking for duplicates…");
    EXPECT_TRUE(card->spinner()->isVisible());
    EXPECT_FALSE(card->progressBar()->isVisible());
    EXPECT_LE(card->width(), 420);
    // The card's geometry is in the page's coordinates, so both centres are measured from the same
    // origin.
    EXPECT_EQ(card->geometry().center().x(), page->rect().center().x()) << "centred on its page";

    card->setProgress(0.4);
    card->setText(QStringLiteral("Comparing file contents…"));
    EXPECT_FALSE(card->spinner()->isVisible());
    EXPECT_TRUE(card->progressBar()->isVisible());
    // The value is optional; a missing one becomes 0 and fails against 0.4.
    EXPECT_DOUBLE_EQ(card->progressBar()->value().value_or(0), 0.4);
    EXPECT_EQ(card->textLabel()->text(), "Comparing file contents…");

    card->setProgress(std::nullopt);
    EXPECT_TRUE(card->spinner()->isVisible());
    EXPECT_FALSE(card->progressBar()->isVisible());

    EXPECT_EQ(stop->objectName(), "shelf.stop");
    EXPECT_GT(stop->y(), card->textLabel()->y());
    // The spy records only what is emitted after its creation, so it has to come before the click.
    QSignalSpy clicks(stop, &QPushButton::clicked);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace novra
