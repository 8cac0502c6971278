// Renders every design component in light and dark, left to right (English) and right to left
// (Arabic), to PNGs under the build folder's screenshots/ so a person can look at them. The pictures
// are not compared; the test checks that each was written and that its texts drew ink.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>

#include "app/core/language/localized.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/novra_brand_mark.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/splash_overlay.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

// What a screen would hand the components, in the gallery's language.
struct GalleryTexts {
    // Goes into both the default QLocale and the picture's file name, so two sets of texts need
    // different names.
    const char* name;
    // English carries no value here and Arabic carries its own; GalleryScope passes this straight
    // to applyLanguageBundle.
    std::optional<AppLanguage> language;
    // Becomes LC_ALL for as long as the GalleryScope lives.
    const char* systemLocale;
    Qt::LayoutDirection direction;
    QString recoverable, recoverableDetail, caches, logs, installers, freeSpace, notMeasured;
    // The rescan text serves twice, as the disabled button and as the action of the success state.
    QString cleanTitle, cleanMessage, scan, moveToTrash, rescan;
    // listRows holds several rows in one string, parted by "|", which buildGallery splits. The
    // sheet's title and message also fill the warning state in the gallery.
    QString sheetTitle, sheetMessage, listRows;
};

// The values are matched to the fields of GalleryTexts by position alone. Most of them are
// strings, so two swapped lines would still compile and only show up as wrong words in the
// picture.
GalleryTexts english() {
    return {"en",
            std::nullopt,
            "en_US.UTF-8",
            Qt::LeftToRight,
            "Recoverable space",
            "Caches, logs and leftovers of removed apps, ready to move to the Trash.",
            "Caches",
            "Logs",
            "Installers",
            "Free space",
            "Not measured yet",
            "Nothing to clean",
            "Nothing to clean — your computer is already clean.",
            "Scan",
            "Move to Trash",
            "Scan Again",
            "Move 1,204 items to the Trash?",
            "The selected caches and leftovers move to the Trash. You can put them back until you empty it.",
            "Browser caches|Developer tool caches|Old installers|Logs of removed apps"};
}

// Keeps the same field order as english(), and the same number of "|" parts in the last string, so
// that the two galleries can be compared row by row.
GalleryTexts arabic() {
    return {"ar",
            AppLanguage::ar,
            "ar_EG.UTF-8",
            Qt::RightToLeft,
            "المساحة القابلة للاسترداد",
            "ذاكرات التخزين المؤقت والسجلات وبقايا التطبيقات المحذوفة، جاهزة للنقل إلى سلة المهملات.",
            "ذاكرات التخزين المؤقت",
            "السجلات",
            "المثبّتات",
            "المساحة الحرة",
            "لم يُقَس بعد",
            "لا شيء للتنظيف",
            "لا شيء للتنظيف — جهاز الكمبيوتر لديك نظيف بالفعل.",
            "فحص",
            "نقل إلى سلة المهملات",
            "إعادة الفحص",
            "نقل ١٬٢٠٤ عنصرًا إلى سلة المهملات؟",
            "تنتقل ذاكرات التخزين المؤقت والبقايا المحددة إلى سلة المهملات. يمكنك استعادتها حتى تفرغها.",
            "ذاكرات المتصفح|ذاكرات أدوات المطورين|مثبّتات قديمة|سجلات تطبيقات محذوفة"};
}

// Lines in the other scripts the interface ships, so a missing font shows up as boxes.
const char* const kScriptSamples[] = {
    "हिन्दी: खाली करने योग्य स्थान — सफ़ाई पूरी हुई", "简体中文：可回收空间 — 清理完成",
    "繁體中文：可回收空間 — 清理完成",         "日本語：回収可能な容量 — クリーンアップ完了",
    "한국어: 확보 가능한 공간 — 정리 완료",    "Русский: освобождаемое место — очистка завершена",
};

// Returns a box without a parent that takes over `body` and the new label through its layout. The
// caller has to put the box into a layout or delete it.
QWidget* section(const QString& title, QWidget* body) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new TextLabel(title, {.style = TextStyle::headline, .tone = TextTone::secondary});
    column->addWidget(label);
    column->addWidget(body);
    return box;
}

// Builds a tile without a parent, which the caller's layout adopts. Value and unit arrive as
// finished text, so nothing here formats them for the language.
GlassCard* metricTile(const QString& label, const QString& symbol, const QString& value, const QString& unit,
                      Tint tint) {
    auto* tile = new InteractiveGlassCard(16, 14);
    tile->contentLayout()->setSpacing(6);
    tile->contentLayout()->addWidget(new CardLabel(label, symbol));
    tile->contentLayout()->addWidget(new CardValue(value, unit, tint));
    return tile;
}

// Lays the cards out on a grid of two columns: progress above the controls on the left, the
// metrics beside both on the right, then the states and the script samples across the full width.
// The root has no parent and belongs to the caller; everything else ends up beneath it through the
// layouts. Several colours are read while building, so a GalleryScope has to be alive before this
// is called.
QWidget* buildGallery(const GalleryTexts& t) {
    auto* root = new WindowBackground;
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(28, 28, 28, 28);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(22);

    // Brand and progress.
    auto* brand = new GlassCard(20, 18);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(22);
    brandRow->addWidget(new NovraBrandMark(72));
    auto* gradientLeaf = new NovraMark(44);
    gradientLeaf->setBrandGradient();
    brandRow->addWidget(gradientLeaf);
    brandRow->addWidget(new NovraMark(28));
    auto* tray = new QLabel;
    // The template leaf as a tray on this appearance would tint it.
    tray->setPixmap(trayLeafIcon(primaryTextColor(nullptr)).pixmap(16));
    brandRow->addWidget(tray);
    // The same spinner with a value and without one, followed by a small one, so the pictures show
    // these forms side by side.
    brandRow->addWidget(new NovraSpinner(72, 6, 0.456));
    brandRow->addWidget(new NovraSpinner(72, 6));
    brandRow->addWidget(new NovraSpinner(20, 3));
    brandRow->addStretch(1);
    brand->contentLayout()->addLayout(brandRow);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(10);
    bars->addWidget(new NovraProgressBar(0.62, 8));
    // 1.5 lies past a full 1.0, so the picture shows what the bar does with a value out of range.
    bars->addWidget(new NovraProgressBar(1.5, 8));
    // No value at all, the case of work whose extent is unknown.
    bars->addWidget(new NovraProgressBar(std::nullopt, 8));
    brand->contentLayout()->addLayout(bars);
    grid->addWidget(section(localizedText("Progress"), brand), 0, 0);

    // Metrics.
    auto* heroCard = new GlassCard(22, 22);
    // The amount is a plain count of bytes: 1,234,000,000 is 1.234 GB in decimal units.
    heroCard->contentLayout()->addWidget(new ByteHeroMetric(1234000000, t.recoverable, t.recoverableDetail));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(metricTile(t.caches, "folder.fill", "812", "MB", PaletteColor::accent));
    tiles->addWidget(metricTile(t.logs, "doc.text.magnifyingglass", "96.4", "MB", PaletteColor::teal));
    tiles->addWidget(metricTile(t.installers, "shippingbox", "2.1", "GB", PaletteColor::warning));
    heroCard->contentLayout()->addLayout(tiles);
    // The same metric without an amount, so the picture also covers a figure that has not been
    // measured.
    auto* empty = new ByteHeroMetric(std::nullopt, t.freeSpace, t.notMeasured);
    heroCard->contentLayout()->addWidget(empty);
    heroCard->contentLayout()->addStretch(1);
    // Spans the two rows that hold the progress and control cards on the left. The top alignment
    // keeps the section at its own height instead of stretching it over both rows.
    grid->addWidget(section(t.recoverable, heroCard), 0, 1, 2, 1, Qt::AlignTop);

    // Buttons and a list on the glass list background.
    auto* controls = new GlassCard(20, 18);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(new GradientButtonStyle(t.scan));
    auto* disabled = new GradientButtonStyle(t.rescan);
    // Disabled before it is shown, so the picture holds the greyed state beside the active one.
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(new DestructiveGradientButtonStyle(t.moveToTrash));
    buttons->addStretch(1);
    controls->contentLayout()->addLayout(buttons);
    auto* list = new QListWidget(controls);
    // "A|B|C" gives three rows; the shipped texts have four in each language.
    for (const QString& row : t.listRows.split(QLatin1Char('|'))) {
        // The list has not been dressed yet at this point, so its text colour comes from the
        // palette that GalleryScope gave the application.
        list->addItem(new QListWidgetItem(tintedSymbolIcon("folder", secondaryTextColor(list)), row));
    }
    list->setFixedHeight(118);
    controls->contentLayout()->addWidget(glassListBackground(list));
    auto* landscape = new QLabel;
    // The contour colour is painted into the image here, so a palette set on the gallery later
    // would not recolour it. The appearance must therefore be in force already.
    QColor contour = Palette::accent(Palette::applicationAppearance());
    contour.setAlphaF(0.55f);
    landscape->setPixmap(QPixmap::fromImage(topographicStorageImage(QSizeF(236, 200), contour)));
    controls->contentLayout()->addWidget(landscape, 0, Qt::AlignHCenter);
    controls->contentLayout()->addStretch(1);
    grid->addWidget(section(t.scan, controls), 1, 0);

    // States.
    auto* state =
        new HeroState("checkmark.seal.fill", PaletteColor::success, true, t.cleanTitle, t.cleanMessage);
    state->addAction(new GradientButtonStyle(t.rescan));
    auto* warning = new HeroState("exclamationmark.triangle.fill", PaletteColor::warning, false, t.sheetTitle,
                                  t.sheetMessage);
    auto* states = new QHBoxLayout;
    states->addWidget(state);
    states->addWidget(warning);
    auto* statesBox = new QWidget;
    statesBox->setLayout(states);
    // Takes both columns of the third row, which lets the two states stand next to each other at
    // half the width each.
    grid->addWidget(statesBox, 2, 0, 1, 2);

    // Every other script the interface ships.
    auto* scripts = new GlassCard(18, 16);
    for (const char* sample : kScriptSamples) {
        auto* line = new QLabel(QString::fromUtf8(sample));
        // These are plain labels, so the body font is set by hand. It is the application font, and
        // glyphs it lacks have to come from the system's fallback fonts.
        line->setFont(textStyleFont(TextStyle::body));
        scripts->contentLayout()->addWidget(line);
    }
    grid->addWidget(scripts, 3, 0, 1, 2);
    return root;
}

// Applies the gallery's language, locale and appearance for one rendering, and restores them.
class GalleryScope {
public:
    // The two environment variables are set by the member initialisers, before the body runs, so
    // whatever the body calls already sees the new locale and the reduced motion. The scope has to
    // be created before any widget of the rendering.
    GalleryScope(const GalleryTexts& texts, Appearance appearance)
        : systemLocale_("LC_ALL", texts.systemLocale), motion_("NOVRA_REDUCE_MOTION", "1") {
        ensureIconTheme();
        // Reads the resources from the source tree, so NOVRA_SOURCE_DIR has to be set for the test
        // run.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(texts.language);
        QLocale::setDefault(QLocale(QString::fromLatin1(texts.name)));
        palette_ = Palette::qtPalette(appearance);
        // Saved before the next line replaces it; in the other order the destructor would put back
        // the gallery's own palette.
        previous_ = QApplication::palette();
        QApplication::setPalette(palette_);
    }
    // The body runs before the members are destroyed, so the environment variables still hold the
    // gallery's values while the palette and locale are changed back.
    ~GalleryScope() {
        setMainResourceDirectoryForTesting(std::nullopt);
        QLocale::setDefault(QLocale::c());
        QApplication::setPalette(previous_);
    }
    // Sets palette and direction on the top widget, from which Qt hands them down to child widgets
    // that have none of their own. Child windows such as dialogs are left out of that and need
    // their own calls.
    void dress(QWidget* widget, Qt::LayoutDirection direction) const {
        widget->setPalette(palette_);
        widget->setLayoutDirection(direction);
    }

private:
    // Declared ahead of the palettes, so the environment is the first thing set and the last thing
    // released.
    test::ScopedEnvironment systemLocale_;
    test::ScopedEnvironment motion_;  // still pictures: spinners and bars at rest
    QPalette palette_;
    QPalette previous_;
};

// Shows the widget at the wanted size, then grows it to the height its content needs at that
// width, and grabs it. The width stays as asked and the height is only a floor: with 1180 by 980
// and content that needs 1300, the picture is 1180 by 1300; with content that needs 700 it stays
// 980 high.
QImage render(QWidget* widget, const QSize& size) {
    widget->resize(size);
    widget->show();
    // Lets the pending show, resize and layout events run, so that the height asked for next comes
    // from a finished layout.
    QApplication::processEvents();
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(size.width()) : widget->sizeHint().height();
    // A plain widget without a layout reports a hint of -1, and the maximum then keeps the
    // requested height.
    widget->resize(size.width(), std::max(size.height(), height));
    // The second resize needs its own round of events, or the grab could catch the old
    // arrangement.
    QApplication::processEvents();
    return widget->grab().toImage();
}

struct Rendering {
    GalleryTexts texts;
    Appearance appearance;
};

// Both languages in both appearances, four renderings in all. Each test walks the whole list, so
// an entry added here is drawn by both.
std::vector<Rendering> renderings() {
    return {{english(), Appearance::light},
            {english(), Appearance::dark},
            {arabic(), Appearance::light},
            {arabic(), Appearance::dark}};
}

// Builds names such as "design-sheet-ar-dark.png" in the screenshot folder. Component, language
// and appearance all take part, which keeps one rendering from overwriting another.
std::string fileName(const Rendering& r, const char* what) {
    return test::screenshotFolder() + "/design-" + what + "-" + r.texts.name + "-" +
           (r.appearance == Appearance::dark ? "dark" : "light") + ".png";
}

// For each rendering the order is fixed: scope, build, dress, render, check. The gallery is
// declared after the scope, so it is destroyed first, while its palette and language are still in
// force.
TEST(DesignGalleryTest, RendersEveryComponentInBothAppearancesAndDirections) {
    for (const Rendering& r : renderings()) {
        SCOPED_TRACE(fileName(r, "gallery"));
        GalleryScope scope(r.texts, r.appearance);
        std::unique_ptr<QWidget> gallery(buildGallery(r.texts));
        scope.dress(gallery.get(), r.texts.direction);
        const QImage image = render(gallery.get(), QSize(1180, 980));
        // A picture that cannot be written ends the whole test here, so the renderings after it
        // are not tried.
        ASSERT_TRUE(image.save(QString::fromStdString(fileName(r, "gallery"))));
        // Every label in the gallery drew something.
        for (QLabel* label : gallery->findChildren<QLabel*>()) {
            // Labels that hold only a pixmap have no text to look for, and hidden ones leave
            // nothing in the picture.
            if (label->text().isEmpty() || !label->isVisible()) continue;
            // The label may sit several widgets deep, so its corner is mapped into the gallery's
            // coordinates, which are those of the picture.
            const QRect area(label->mapTo(gallery.get(), QPoint(0, 0)), label->size());
            // Widgets measure in logical pixels and the image in device pixels. At a ratio of 2 a
            // label at (100, 50) of 200 by 20 is looked up at (200, 100) with 400 by 40. A failed
            // label does not stop the check of the others.
            EXPECT_TRUE(test::hasInk(image, QRect(area.topLeft() * image.devicePixelRatio(),
                                                  area.size() * image.devicePixelRatio())))
                << label->text().toStdString();
        }
    }
}

// Draws the two components that cover a window and so cannot share the gallery's grid. The sheet
// and the splash each get a parent of their own, held by a unique_ptr that deletes the child with
// it.
TEST(DesignGalleryTest, RendersTheConfirmationSheetAndTheSplash) {
    for (const Rendering& r : renderings()) {
        SCOPED_TRACE(fileName(r, "sheet"));
        GalleryScope scope(r.texts, r.appearance);
        auto* host = new WindowBackground;
        std::unique_ptr<QWidget> owner(host);
        scope.dress(host, r.texts.direction);
        // Both callbacks do nothing, since the test presses no button and the sheet would not
        // close itself anyway.
        auto* sheet = new DestructiveConfirmationSheet(
            r.texts.sheetTitle, r.texts.sheetMessage, r.texts.moveToTrash, "clean.confirmMove", [] {}, [] {},
            host);
        // The sheet is a window of its own, so it does not inherit what dress() set on the host
        // and gets palette and direction directly.
        sheet->setPalette(Palette::qtPalette(r.appearance));
        sheet->setLayoutDirection(r.texts.direction);
        // The height of 10 is a mere placeholder, because the sheet has already fixed its size to
        // its texts.
        const QImage sheetImage = render(sheet, QSize(DestructiveConfirmationSheet::kWidth, 10));
        ASSERT_TRUE(sheetImage.save(QString::fromStdString(fileName(r, "sheet"))));
        // Compares in logical pixels: an image 840 wide at a ratio of 2 gives 420. It also proves
        // that the buttons fit side by side in each language, as a longer label would have widened
        // the sheet.
        EXPECT_EQ(sheetImage.width() / sheetImage.devicePixelRatio(), DestructiveConfirmationSheet::kWidth);

        auto* window = new QWidget;
        std::unique_ptr<QWidget> windowOwner(window);
        scope.dress(window, r.texts.direction);
        auto* splash = new SplashOverlay(window);
        const QImage splashImage = render(window, QSize(520, 340));
        // Checked after the picture was taken, to show that the splash was still up when it was
        // grabbed.
        EXPECT_TRUE(splash->isCovering());
        ASSERT_TRUE(splashImage.save(QString::fromStdString(fileName(r, "splash"))));
    }
}

}  // namespace
}  // namespace novra
