/*
 * Draws a map of storage roots as clickable tiles, with name, size, path and a bar for the root's
 * share. The landscape's setRoots() takes the roots and their fractions, and either updates the
 * standing regions or rebuilds them when the list of urls or the layout mode has changed. A region
 * turns its measurement into labels, icons and colours in refresh(), then shrinks the number to
 * fit its width. Geometry is set by hand in placeRegions(), so a resize of the panel leads back
 * there. Clicks and the context menu look the root up by url and hand it to the two callbacks.
 */
#include "app/features/analyze/overview_storage_landscape.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/core/language/byte_count_format.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/hover_scale.h"
#include "app/ui/design/middle_elided_label.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/spring.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

using Kind = AnalyzeViewModel::DirectoryMeasurement::Kind;
using Prominence = OverviewStorageRegion::Prominence;

// Measures that depend on a region's rank in the map. The font sizes pass through roundedFont(),
// so they are not point sizes: the hero's 52 becomes a 39 point font.
struct ProminenceLook {
    int padding;
    int iconSize;
    qreal numberSize;
    qreal spinnerSize;
    int barMaximum;  // 0: unlimited
};

// The values follow the field order of ProminenceLook. The default branch serves the standard
// regions.
ProminenceLook lookOf(Prominence prominence) {
    switch (prominence) {
        case Prominence::hero:
            return {24, 19, 52, 28, 260};
        case Prominence::wide:
            return {18, 15, 42, 20, 0};
        default:
            return {18, 15, 34, 20, 0};
    }
}

// The map's ground under the regions and in the seams between them.
QColor groundColor(const QWidget* widget) {
    return Palette::appearanceOf(widget) == Appearance::dark ? QColor(52, 58, 53) : QColor(220, 226, 215);
}

// Takes a size in pixels at 96 dpi and sets it in points, three quarters of the number: 20 gives
// 15.
QFont roundedFont(qreal pointSize, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(pointSize * 0.75);
    font.setWeight(weight);
    return font;
}

QString byteText(std::int64_t bytes) { return QString::fromStdString(formatByteCount(bytes)); }

}  // namespace

// SizeBar
// -----------------------------------------------------------------------------------------------------

SizeBar::SizeBar(double fraction, bool fillsWidth, QWidget* parent)
    : QWidget(parent), fraction_(fraction), fillsWidth_(fillsWidth) {
    setFixedHeight(5);
    if (fillsWidth_)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setFixedWidth(120);
    setAccessibleName(QString());
    // The bar lies inside a clickable region, so it lets presses and the pointer through to the
    // widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An unchanged fraction costs no repaint, which matters because setRoot() passes one along with
// every update.
void SizeBar::setFraction(double fraction) {
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

// The test is written as a negation so that NaN falls out here along with zero and negative
// values. A small share still shows: in a width of 200, 0.005 would be 1 and is raised to 3, while
// 0.5 gives 100. The outer min keeps that least width from passing the end of a very narrow bar.
double SizeBar::fillWidth(double fraction, double width) {
    if (!(fraction > 0)) return 0;
    if (fraction > 1) return width;
    return std::min(width, std::max(3.0, width * fraction));
}

// Takes what it draws as arguments instead of reading the members, so a bar can be drawn inside
// another widget's painting. The painter's state is saved and restored for such a caller. Without
// a widget the fill runs left to right.
void SizeBar::paint(QPainter& painter, const QRectF& rect, double fraction, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = Palette::primaryText(widget);
    track.setAlphaF(0.12);
    painter.setBrush(track);
    const qreal radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
    const double fill = fillWidth(fraction, rect.width());
    if (fill > 0) {
        // In a right-to-left layout the fill grows from the right edge: with a rect from 0 to 200
        // and a fill of 50 it starts at 150.
        const bool rtl = widget && widget->layoutDirection() == Qt::RightToLeft;
        QRectF filled(rtl ? rect.right() - fill : rect.left(), rect.top(), fill, rect.height());
        // The gradient is given the whole track, not the filled part, so it does not squeeze
        // together as the fill gets shorter.
        painter.setBrush(
            Palette::progressGradient(rect, widget ? widget->layoutDirection() : Qt::LeftToRight));
        painter.drawRoundedRect(filled, radius, radius);
    }
    painter.restore();
}

QSize SizeBar::sizeHint() const { return {120, 5}; }

void SizeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), fraction_, this);
}

// OverviewStorageRegion
// --------------------------------------------------------------------------------------------

OverviewStorageRegion::OverviewStorageRegion(const AnalyzeViewModel::OverviewRoot& root, double fraction,
                                             Prominence prominence, QColor tint, QWidget* parent)
    : QAbstractButton(parent),
      root_(root),
      prominence_(prominence),
      tint_(std::move(tint)),
      icon_(new QLabel),
      title_(new QLabel),
      arrow_(new QLabel),
      spinner_(new NovraSpinner(lookOf(prominence).spinnerSize, 2.5)),
      number_(new QLabel),
      unit_(new QLabel),
      stateIcon_(new QLabel),
      state_(new QLabel),
      path_(new MiddleElidedLabel({}, {.style = TextStyle::caption, .tone = TextTone::secondary})),
      bar_(new SizeBar(fraction, true)) {
    // The child widgets are created without a parent and get this region as theirs when their
    // layouts join the column. The tint argument has been moved from by now, so the code below
    // uses tint_.
    const ProminenceLook look = lookOf(prominence);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lets both Tab and a click give the region focus, which paintEvent() marks with a ring.
    setFocusPolicy(Qt::StrongFocus);
    activateOnReturn(this);
    // Pressed in a little while the pointer is over it.
    HoverScale::attach(this, 0.992);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    icon_->setPixmap(symbolPixmap(iconName(root.title), look.iconSize + 4, tint_, devicePixelRatioF()));
    QFont caption = textStyleFont(TextStyle::caption, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title_->setFont(caption);
    QPalette secondary = title_->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryText(this));
    title_->setPalette(secondary);
    refreshArrow();
    header->addWidget(icon_);
    // The stretch gives the title the spare width and so pushes the arrow to the far edge.
    header->addWidget(title_, 1);
    header->addWidget(arrow_);
    column->addLayout(header);
    // This stretch and its twin below the path share the free height equally, which holds the size
    // and the path between the header at the top and the bar at the bottom.
    column->addStretch(1);

    auto* size = new QHBoxLayout;
    size->setSpacing(4);
    number_->setFont(roundedFont(look.numberSize, QFont::Light));
    unit_->setFont(roundedFont(look.numberSize * 0.38, QFont::Medium));
    unit_->setPalette(secondary);
    state_->setPalette(secondary);
    size->addWidget(spinner_);
    size->addWidget(number_, 0, Qt::AlignBaseline);
    size->addWidget(unit_, 0, Qt::AlignBaseline);
    size->addWidget(stateIcon_, 0, Qt::AlignVCenter);
    size->addWidget(state_, 0, Qt::AlignVCenter);
    size->addStretch(1);
    column->addLayout(size);

    column->addWidget(path_);
    column->addStretch(1);
    if (look.barMaximum > 0) bar_->setMaximumWidth(look.barMaximum);
    column->addWidget(bar_);
    // Comes last because refresh() shows and hides the labels. A label that had no parent yet
    // would open as a window of its own when made visible.
    setRoot(root, fraction);
}

// Updates the region in place, so focus, hover and a running hover animation survive new
// measurements. The root is stored first because refresh() reads it from root_.
void OverviewStorageRegion::setRoot(const AnalyzeViewModel::OverviewRoot& root, double fraction) {
    root_ = root;
    bar_->setFraction(fraction);
    refresh();
}

// Matches against translated text, so the title has to come in the same language as
// localizedText() gives. Any other title gets the drive symbol. The comparison needs the title as
// given, not the upper-case form shown in the label.
QString OverviewStorageRegion::iconName(const QString& title) {
    if (title == localizedText("Home folder")) return QStringLiteral("house.lodge.fill");
    if (title == localizedText("User Library")) return QStringLiteral("books.vertical.fill");
    if (title == localizedText("Applications") || title == localizedText("System software") ||
        title == localizedText("Optional software"))
        return QStringLiteral("square.stack.3d.up.fill");
    return QStringLiteral("internaldrive.fill");
}

// The spoken form of a measurement, independent of which labels are showing. A running total is
// announced as still measuring, followed by the bytes so far. The empty result after the switch is
// for a value outside the listed kinds.
QString OverviewStorageRegion::accessibleValueText(
    const AnalyzeViewModel::DirectoryMeasurement& measurement) {
    switch (measurement.kind) {
        case Kind::measured:
            return byteText(measurement.bytes);
        case Kind::measuring:
            return localizedText("Measuring…") + QLatin1Char(' ') + byteText(measurement.bytes);
        case Kind::pending:
            return localizedText("Measuring…");
        case Kind::unreadable:
            return localizedText("no access");
        case Kind::stopped:
            return localizedText("Stopped");
    }
    return {};
}

// Hidden labels can still hold text from an earlier state, so visibility decides what counts.
// Visibility is asked relative to this region, which gives the right answer even before the region
// itself is on screen. A number "12" and a unit "GB" give "12 GB".
QString OverviewStorageRegion::sizeText() const {
    QStringList parts;
    for (const QLabel* label : {number_, unit_, state_})
        if (label->isVisibleTo(this) && !label->text().isEmpty()) parts << label->text();
    return parts.join(QLatin1Char(' '));
}

// Sets everything that depends on the measurement's kind. Pending shows the spinner and a word,
// measuring the spinner and a running total, measured a number and its unit, and the remaining two
// an icon with a word. Visibility is set for each kind afresh, because the same labels are reused
// as a root moves from one state to another.
void OverviewStorageRegion::refresh() {
    const ProminenceLook look = lookOf(prominence_);
    title_->setText(root_.title.toUpper());
    // A path reads left to right in either layout, cut in the middle when the region is narrow.
    path_->setWholeText(root_.displayPath.value_or(QString()));
    path_->setVisible(root_.displayPath.has_value());
    const Kind kind = root_.measurement.kind;
    spinner_->setVisible(kind == Kind::pending || kind == Kind::measuring);
    number_->setVisible(kind == Kind::measured || kind == Kind::measuring);
    unit_->setVisible(kind == Kind::measured);
    state_->setVisible(kind == Kind::pending || kind == Kind::unreadable || kind == Kind::stopped);
    stateIcon_->setVisible(kind == Kind::unreadable || kind == Kind::stopped);
    QPalette numberPalette = number_->palette();
    // A running total is not the size yet: it is drawn in the secondary style.
    numberPalette.setColor(QPalette::WindowText, kind == Kind::measuring ? Palette::secondaryText(this)
                                                                         : Palette::primaryText(this));
    number_->setPalette(numberPalette);
    QPalette statePalette = state_->palette();
    statePalette.setColor(QPalette::WindowText, Palette::secondaryText(this));
    QFont stateFont = font();
    stateFont.setWeight(QFont::DemiBold);
    stateFont.setPointSizeF(stateFont.pointSizeF() * 1.35);
    if (kind == Kind::measured) {
        const ByteCountParts parts = splitByteCount(root_.measurement.bytes);
        number_->setFont(roundedFont(look.numberSize, QFont::Light));
        number_->setText(QString::fromStdString(parts.number));
        unit_->setText(QString::fromStdString(parts.unit));
        // Overrules the visibility set above when the count splits into a number alone, so that
        // fitSize() reserves no room for a unit.
        unit_->setVisible(!parts.unit.empty());
    } else if (kind == Kind::measuring) {
        number_->setFont(roundedFont(look.numberSize * 0.72, QFont::Light));
        // The running total carries its unit in the same text, which is why unit_ stays hidden in
        // this state.
        number_->setText(byteText(root_.measurement.bytes));
    } else if (kind == Kind::pending) {
        QFont callout = font();
        callout.setWeight(QFont::Medium);
        state_->setFont(callout);
        state_->setText(localizedText("Measuring…"));
    } else if (kind == Kind::unreadable) {
        state_->setFont(stateFont);
        // Replaces the secondary colour chosen above; the palette reaches the label after the
        // branches.
        statePalette.setColor(QPalette::WindowText, Palette::warning(this));
        state_->setText(localizedText("no access"));
        stateIcon_->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), QFontMetrics(stateFont).height(),
                                           Palette::warning(this), devicePixelRatioF()));
    } else {
        state_->setFont(stateFont);
        state_->setText(localizedText("Stopped"));
        stateIcon_->setPixmap(symbolPixmap(QStringLiteral("pause.circle.fill"),
                                           QFontMetrics(stateFont).height(), Palette::secondaryText(this),
                                           devicePixelRatioF()));
    }
    state_->setPalette(statePalette);
    // The title and what it measures in one name: the description carries the identifier for drivers.
    setAccessibleName(root_.title + QStringLiteral(", ") + accessibleValueText(root_.measurement));
    // Has to follow the text and visibility changes, since it measures the labels as they now
    // stand. It also replaces the full-size fonts set above.
    fitSize();
    update();
}

// Measures the line at full size and scales the fonts by the ratio of room to need. A hero 248
// wide with padding 24 has room for 200; if the line needs 250 the scale is 0.8 and the number
// goes from 52 to 41.6. It starts from full size at each call, so the text grows back when the
// region widens. States without a number return early and leave the fonts alone.
void OverviewStorageRegion::fitSize() {
    const ProminenceLook look = lookOf(prominence_);
    const Kind kind = root_.measurement.kind;
    if (kind != Kind::measured && kind != Kind::measuring) return;
    const qreal full = kind == Kind::measured ? look.numberSize : look.numberSize * 0.72;
    const QString number = number_->text();
    const QString unit = unit_->isVisibleTo(this) ? unit_->text() : QString();
    const auto widthAt = [&](qreal scale) {
        const QFontMetricsF numberMetrics(roundedFont(full * scale, QFont::Light));
        const QFontMetricsF unitMetrics(roundedFont(look.numberSize * 0.38 * scale, QFont::Medium));
        qreal width = numberMetrics.horizontalAdvance(number);
        // The 4 is the spacing of the size row set in the constructor; the two have to change
        // together.
        if (!unit.isEmpty()) width += 4 + unitMetrics.horizontalAdvance(unit);
        if (spinner_->isVisibleTo(this)) width += spinner_->sizeHint().width() + 4;
        return width;
    };
    // The size keeps to one line: it shrinks, down to 0.55 of its size, when the region is narrow.
    const qreal room = width() - 2.0 * look.padding;
    qreal scale = 1;
    // A region narrower than its own padding has no room at all and takes the least scale
    // outright.
    if (widthAt(1) > room)
        scale = room > 0 ? std::max(kMinimumSizeScale, room / widthAt(1)) : kMinimumSizeScale;
    number_->setFont(roundedFont(full * scale, QFont::Light));
    unit_->setFont(roundedFont(look.numberSize * 0.38 * scale, QFont::Medium));
    sizeScale_ = scale;
}

// The colour is baked into the pixmap, so a change of hover needs a new one. Multiplying keeps
// whatever transparency the secondary text colour already has.
void OverviewStorageRegion::refreshArrow() {
    // The arrow is half seen at rest and whole while the pointer is over the region.
    QColor ink = Palette::secondaryText(this);
    ink.setAlphaF(ink.alphaF() * drawnArrowOpacity());
    arrow_->setPixmap(symbolPixmap(QStringLiteral("arrow.up.right"), 12, ink, devicePixelRatioF()));
}

void OverviewStorageRegion::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    fitSize();
}

void OverviewStorageRegion::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    QColor top = tint_;
    // The tint goes from 0.12 at rest to 0.18 under the pointer, passing 0.15 halfway through the
    // hover animation.
    top.setAlphaF(0.12 + 0.06 * hoverShown_);
    QColor bottom = Palette::primaryText(this);
    bottom.setAlphaF(0.025);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.fillRect(rect(), fill);
    if (hasFocus()) {
        // The keyboard's mark: a ring in the palette's highlight inside the region's edge.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 2 keeps the 2 pixel pen, which straddles its line, clear of the region's
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
}

// The ring depends on hasFocus(), so gaining focus asks for a repaint, and losing it does the same
// below.
void OverviewStorageRegion::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void OverviewStorageRegion::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void OverviewStorageRegion::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    followHover();
    QAbstractButton::enterEvent(event);
}

void OverviewStorageRegion::leaveEvent(QEvent* event) {
    hovering_ = false;
    followHover();
    QAbstractButton::leaveEvent(event);
}

// Moves hoverShown_ towards 1 or 0 from wherever it stands, so a pointer that leaves at 0.4 fades
// back from 0.4 without a jump. The enter and leave handlers must set hovering_ before they call
// this.
void OverviewStorageRegion::followHover() {
    const qreal target = hovering_ ? 1.0 : 0.0;
    const auto show = [this](qreal shown) {
        hoverShown_ = shown;
        refreshArrow();
        update();
    };
    // Stopped before the direct path too, or a running animation would go on overwriting the value
    // set there.
    if (hoverMove_) hoverMove_->stop();
    if (reduceMotion() || !isVisible()) {
        show(target);
        return;
    }
    // Created on first use and kept, so the signal is connected once. The lambda holds its own
    // copy of show, which is a local of this call.
    if (!hoverMove_) {
        hoverMove_ = new QVariantAnimation(this);
        connect(hoverMove_, &QVariantAnimation::valueChanged, this,
                [show](const QVariant& value) { show(value.toReal()); });
    }
    const Spring spring = Spring::listChange();
    hoverMove_->setStartValue(hoverShown_);
    hoverMove_->setEndValue(target);
    hoverMove_->setDuration(spring.durationMs());
    hoverMove_->setEasingCurve(spring.easingCurve());
    hoverMove_->start();
}

// OverviewStorageLandscape
// -------------------------------------------------------------------------------------------

OverviewStorageLandscape::OverviewStorageLandscape(RootAction onOpen, RootAction onReveal, int seam,
                                                   QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), onReveal_(std::move(onReveal)), seam_(seam) {
    setObjectName(QStringLiteral("analyze.map"));
    setMinimumHeight(340);
}

// Colour goes by position in the list, so a root keeps its tint through a rebuild as long as the
// order holds. From the fourth root on they share one tint.
QColor OverviewStorageLandscape::regionTint(std::size_t index, const QWidget* widget) {
    switch (index) {
        case 0:
            return Palette::accent(widget);
        case 1:
            return Palette::teal(widget);
        case 2:
            return Palette::success(widget);
        default:
            return Palette::warning(widget);
    }
}

void OverviewStorageLandscape::setRoots(const std::vector<AnalyzeViewModel::OverviewRoot>& roots,
                                        const QHash<QString, double>& fractions) {
    // Urls are compared in order, so a reordered list counts as different. The size check comes
    // first because std::equal with one end iterator expects the second range to be at least as
    // long.
    const bool sameRoots = roots.size() == roots_.size() &&
                           std::equal(roots.begin(), roots.end(), roots_.begin(),
                                      [](const auto& a, const auto& b) { return a.url == b.url; });
    roots_ = roots;
    fractions_ = fractions;
    // The same condition stands in rebuild() and resizeEvent(). If one of them differed, hero_
    // would disagree with it and regions would be rebuilt again and again.
    const bool hero = width() >= 820 && roots_.size() > 3;
    if (!sameRoots || hero != hero_ || regions_.empty()) {
        rebuild();
        return;
    }
    // Here regions_ and roots_ match index by index, since rebuild() made one region per root and
    // the urls have not changed. A root without a fraction gets an empty bar.
    for (std::size_t i = 0; i < regions_.size(); ++i)
        regions_[i]->setRoot(roots_[i], fractions_.value(QString::fromStdString(roots_[i].url), 0));
}

void OverviewStorageLandscape::rebuild() {
    // Deletion is deferred because a rebuild can start while a region's own signal handler is
    // still running, for instance from the open callback.
    for (OverviewStorageRegion* region : regions_) region->deleteLater();
    regions_.clear();
    hero_ = width() >= 820 && roots_.size() > 3;
    // Every root gets a region: a root measured and counted is one the user can see and open.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        // With the hero layout, five roots give one hero, one wide and three standard regions;
        // otherwise the first is wide and the rest are standard.
        const Prominence prominence = hero_ ? (i == 0   ? Prominence::hero
                                               : i == 1 ? Prominence::wide
                                                        : Prominence::standard)
                                            : (i == 0 ? Prominence::wide : Prominence::standard);
        const AnalyzeViewModel::OverviewRoot& root = roots_[i];
        auto* region = new OverviewStorageRegion(root, fractions_.value(QString::fromStdString(root.url), 0),
                                                 prominence, regionTint(i, this), this);
        region->setObjectName(regionIdentifier(i));
        // The handlers keep the url instead of the root, as setRoots() replaces roots_ while the
        // region lives on. Looking it up at the click hands over the latest measurement, and a url
        // no longer listed does nothing.
        const std::string url = root.url;
        connect(region, &QAbstractButton::clicked, this, [this, url] {
            for (const auto& candidate : roots_)
                if (candidate.url == url && onOpen_) onOpen_(candidate);
        });
        region->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(region, &QWidget::customContextMenuRequested, this, [this, region, url](const QPoint& at) {
            QMenu menu(region);
            menu.addAction(localizedText("Reveal in Finder"), this, [this, url] {
                for (const auto& candidate : roots_)
                    if (candidate.url == url && onReveal_) onReveal_(candidate);
            });
            // The signal reports a point in the region's coordinates, while the menu wants a place
            // on the screen.
            menu.exec(region->mapToGlobal(at));
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        region->show();
        regions_.push_back(region);
    }
    placeRegions();
}

// The suffix is the place among all roots counted from one, not the count of namesakes: if the
// first and third roots both end in "Library", they become "analyze.region.Library" and
// "analyze.region.Library.3".
QString OverviewStorageLandscape::regionIdentifier(std::size_t index) const {
    // By the folder's name; a second root of the same name gets its place after it, so no two regions
    // share one.
    const auto nameOf = [this](std::size_t i) {
        return QString::fromStdString(fs::lastPathComponent(roots_[i].url));
    };
    const QString name = nameOf(index);
    QString identifier = QStringLiteral("analyze.region.") + name;
    for (std::size_t i = 0; i < index; ++i) {
        if (nameOf(i) == name) return identifier + QLatin1Char('.') + QString::number(index + 1);
    }
    return identifier;
}

// Works in left-to-right coordinates throughout and leaves mirroring to the place helper. It reads
// hero_ as set by rebuild(), so the layout agrees with the prominence the regions were built with.
void OverviewStorageLandscape::placeRegions() {
    const int w = width();
    const int h = height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto place = [&](std::size_t index, QRect box) {
        if (index >= regions_.size()) return;
        // QRect::right() is one less than x plus width, hence the extra 1: in a width of 1000, a
        // box 400 wide at 0 moves to 600.
        if (rtl) box.moveLeft(w - box.right() - 1);
        regions_[index]->setGeometry(box);
    };
    if (hero_) {
        // The hero takes 39 percent of the width. At 1000 with a seam of 2 it is 390 wide and the
        // rest starts at 392, leaving 608.
        const int heroWidth = std::min(w - seam_ - 100, std::max(static_cast<int>(0.39 * w), 300));
        const int restX = heroWidth + seam_;
        const int restWidth = w - restX;
        // The wide region takes 54 percent of the height: at 340 that is 183, and with a seam of 2
        // the strip below gets 155.
        const int wideHeight = std::min(h - seam_ - 80, std::max(static_cast<int>(0.54 * h), 150));
        place(0, QRect(0, 0, heroWidth, h));
        place(1, QRect(restX, 0, restWidth, wideHeight));
        // The other regions share the strip below the wide one.
        const int lowerY = wideHeight + seam_;
        const int lower = static_cast<int>(regions_.size()) - 2;
        const int lowerWidth = (restWidth - seam_ * (lower - 1)) / std::max(lower, 1);
        for (int i = 0; i < lower; ++i) {
            const int x = restX + i * (lowerWidth + seam_);
            // The last region takes what integer division left over. Three regions in 608 with
            // seams of 2 are 201 wide, and the last, at 798 of 1000, gets 202.
            const int width = i == lower - 1 ? w - x : lowerWidth;
            place(static_cast<std::size_t>(i + 2), QRect(x, lowerY, width, h - lowerY));
        }
        return;
    }
    // Two columns. Two rows keep their least height; more rows share the height there is, so that every
    // region stays inside the panel.
    const int columnWidth = (w - seam_) / 2;
    // Rounded up, so five regions make three rows and the ground shows in the empty last cell.
    const int rows = static_cast<int>((regions_.size() + 1) / 2);
    // At a height of 340 with a seam of 2, two rows are 169 high and four rows 83.
    const int rowHeight =
        rows <= 2 ? std::max((h - seam_) / 2, 150) : std::max((h - seam_ * (rows - 1)) / rows, 60);
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const int column = static_cast<int>(i % 2);
        const int row = static_cast<int>(i / 2);
        place(i, QRect(column * (columnWidth + seam_), row * (rowHeight + seam_),
                       column == 0 ? columnWidth : w - columnWidth - seam_, rowHeight));
    }
}

void OverviewStorageLandscape::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The regions are cut to the map's rounded outline.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 24, 24);
    // The mask clips the child regions as well, which fill their rectangles with square corners.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    const bool hero = width() >= 820 && roots_.size() > 3;
    // Crossing the width of 820 changes the prominence of regions, which is fixed when they are
    // constructed, so they are made anew. Any other resize just moves them.
    if (hero != hero_)
        rebuild();
    else
        placeRegions();
}

void OverviewStorageLandscape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset puts the 1 pixel outline on whole pixels instead of across two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 24, 24);
    // The regions paint translucent fills over this ground, so its colour shows through them as
    // well as in the seams.
    painter.fillPath(shape, groundColor(this));
    QColor edge = Palette::primaryText(this);
    edge.setAlphaF(0.14);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}

}  // namespace novra
