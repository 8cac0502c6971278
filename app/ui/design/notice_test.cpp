// The inline notice shows a model's notice for as long as there is one; the toast floats it over the
// bottom of its host for 2.5 s, keeps its time when a newer text comes, and asks for its dismissal.

#include "app/ui/design/notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "app/ui/design/motion_effect.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

TEST(NoticeTest, AnInlineNoticeShowsTheModelsNoticeWhileThereIsOne) {
    QWidget window;
    auto* notice =
        new InlineNotice({.text = {.style = TextStyle::caption, .tint = PaletteColor::danger, .wrap = true},
                          .tint = PaletteColor::warning,
                          .symbol = QStringLiteral("exclamationmark.triangle.fill"),
                          .title = QStringLiteral("Some areas couldn’t be read"),
                          .frame = NoticeLook::Frame::edgedCard},
                         &window);
    window.show();
    EXPECT_TRUE(notice->isHidden()) << "no notice at first";
    EXPECT_EQ(notice->text(), QString());

    notice->setNotice(QStringLiteral("History unavailable; nothing was removed, for safety."));
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), "History unavailable; nothing was removed, for safety.");
    ASSERT_NE(notice->titleLabel(), nullptr);
    EXPECT_EQ(notice->titleLabel()->palette().color(QPalette::WindowText), Palette::warning(notice));
    EXPECT_EQ(notice->messageLabel()->palette().color(QPalette::WindowText), Palette::danger(notice));
    EXPECT_TRUE(notice->edgeTint().has_value());

    notice->setNotice(std::nullopt);
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(notice->text(), QString());
}

// A toast for a row of cards floats just above them in their parent, covering none of their text, and
// follows them when they move or go.
TEST(NoticeTest, AToastAboveItsHostCoversNoneOfIt) {
    QWidget picture;
    picture.resize(600, 400);
    auto* cards = new QWidget;  // made first, put over the picture later, as the landing does
    QPointer<Toast> toast = new Toast(
        cards, [] {}, Toast::Placement::aboveHost);
    cards->setParent(&picture);
    cards->setGeometry(20, 300, 560, 80);
    picture.show();
    toast->setNotice(QStringLiteral("The Trash is already empty."));
    ASSERT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->parentWidget(), &picture);
    EXPECT_FALSE(toast->geometry().intersects(cards->geometry()));
    EXPECT_EQ(toast->geometry().bottom(), 300 - 10 - 1);
    EXPECT_EQ(toast->geometry().center().x(), cards->geometry().center().x());

    cards->setGeometry(20, 240, 560, 140);
    QApplication::processEvents();
    EXPECT_EQ(toast->geometry().bottom(), 240 - 10 - 1);
    delete cards;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast.isNull()) << "gone with its host";
}

TEST(NoticeTest, AToastFloatsAtTheBottomAndAsksForItsDismissalWhenItsTimeIsUp) {
    QWidget host;
    host.resize(600, 300);
    int dismissed = 0;
    auto* toast = new Toast(&host, [&] { ++dismissed; });
    host.show();
    EXPECT_FALSE(toast->isVisible());

    toast->setNotice(QStringLiteral("The Trash is already empty."));
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->label()->text(), "The Trash is already empty.");
    EXPECT_EQ(toast->geometry().bottom(), host.height() - 20 - 1);
    EXPECT_EQ(toast->x(), (host.width() - toast->width()) / 2) << "centred";
    EXPECT_EQ(toast->timer().interval(), Toast::kMilliseconds);
    const int timer = toast->timer().timerId();

    // A newer text keeps the time already running; the toast follows its host's size.
    toast->setNotice(QStringLiteral("Unable to read the Trash."));
    EXPECT_EQ(toast->timer().timerId(), timer);
    host.resize(500, 260);
    QApplication::processEvents();
    EXPECT_EQ(toast->geometry().bottom(), 260 - 20 - 1);

    toast->timer().setInterval(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }));
    toast->setNotice(std::nullopt);  // the model cleared it
    EXPECT_FALSE(toast->isVisible());

    // Leaving while the time runs dismisses at once; a dismissed toast asks nothing more.
    toast->setNotice(QStringLiteral("The Trash is already empty."));
    toast->dismissNow();
    EXPECT_EQ(dismissed, 2);
    toast->dismissNow();
    EXPECT_EQ(dismissed, 2);
}

// A toast comes in from its host's bottom edge, fading in, and leaves by it, fading out, along the list
// spring; it is placed and gone at once, and with reduce motion nothing moves.
TEST(NoticeTest, AToastSlidesInAndOutByTheBottomEdgeOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        QWidget host;
        host.resize(600, 300);
        auto* toast = new Toast(&host, [] {});
        host.show();
        toast->setNotice(QStringLiteral("The Trash is already empty."));
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->geometry().bottom(), host.height() - 20 - 1);
        const MotionEffect* arriving = MotionEffect::of(toast);
        ASSERT_EQ(arriving && arriving->isMoving(), !reduce);
        if (!reduce) {
            EXPECT_EQ(arriving->target(), MotionPose{});
            EXPECT_EQ(arriving->pose().offset, QPointF(0, host.height() - toast->y()));
            EXPECT_EQ(arriving->pose().opacity, 0.0);
            test::recordFrames(host, QString::fromStdString(test::screenshotFolder() + "/motion/design"),
                               QStringLiteral("toast-arrives"));
        }
        toast->setNotice(std::nullopt);
        EXPECT_FALSE(toast->isVisible());
        EXPECT_EQ(test::drawsAMove(host), !reduce);
        if (!reduce)
            test::recordFrames(host, QString::fromStdString(test::screenshotFolder() + "/motion/design"),
                               QStringLiteral("toast-leaves"));
    }
}

}  // namespace
}  // namespace novra
