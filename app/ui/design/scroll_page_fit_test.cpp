#include "app/ui/design/scroll_page_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/ui/design/text_label.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

// A page of wrapped paragraphs inside a card, as the settings pages are built: its height depends on
// its width, which a scroll area alone does not follow.
struct WrappedPage {
    QScrollArea area;
    QWidget* page = new QWidget;
    QVBoxLayout* cardColumn = nullptr;

    WrappedPage() {
        area.setWidgetResizable(true);
        auto* column = new QVBoxLayout(page);
        auto* card = new QWidget;
        cardColumn = new QVBoxLayout(card);
        column->addWidget(card);
        column->addStretch();
        addParagraphs(3);
        area.setWidget(page);
    }

    void addParagraphs(int count) {
        for (int i = 0; i < count; ++i) {
            cardColumn->addWidget(new TextLabel(QString("Every row of this page wraps its words over "
                                                        "several lines when the window is narrow. ")
                                                    .repeated(4),
                                                {.wrap = true}));
        }
    }

    // Whether the page is at least as tall as its content needs at its width, and may not be made
    // shorter: a scroll area alone keeps the page's minimum height at what its layout asks for without
    // a width, which wrapped rows exceed.
    bool whole() const {
        const int needed = page->heightForWidth(page->width());
        return page->height() >= needed && page->minimumHeight() >= needed;
    }
};

// Asked at once after rows came, and on the viewport's resize, the page has its height without a turn
// of the event loop.
TEST(ScrollPageFitTest, ThePageIsWholeAtOnceWhenRowsComeAndWhenTheWidthShrinks) {
    WrappedPage fitted;
    ScrollPageFit fit(&fitted.area);
    fitted.area.resize(420, 240);
    fitted.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fitted.area));
    EXPECT_TRUE(fitted.whole());
    const int first = fitted.page->height();

    fitted.addParagraphs(6);
    fit.fit();
    EXPECT_GT(fitted.page->height(), first);
    EXPECT_TRUE(fitted.whole());
    EXPECT_GT(fitted.area.verticalScrollBar()->maximum(), 0) << "the page is taller than the window";

    const int wide = fitted.page->height();
    fitted.area.resize(240, 240);
    EXPECT_GT(fitted.page->height(), wide);
    EXPECT_TRUE(fitted.whole());

    // Rows that come without a word from the owner are taken in on the page's own layout request.
    fitted.addParagraphs(2);
    EXPECT_TRUE(test::processEventsUntil([&] { return fitted.whole(); }));
}

}  // namespace
}  // namespace novra
