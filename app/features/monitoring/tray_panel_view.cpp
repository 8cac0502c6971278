/*
 * Builds the tray panel and keeps it in step with its two view models and the trash task. Their
 * change signals end in scheduleRefresh, which gathers them into one refresh on the next turn of
 * the event loop; refresh then compares each part with what is shown before rebuilding it. Showing
 * the panel starts the view models and hiding it stops them. Quits and the emptying of the Trash
 * go through confirmation objects created near the end of the constructor. The accessibility
 * classes present tiles and footer rows to screen readers as single elements, through a factory
 * installed once.
 */
#include "app/features/monitoring/tray_panel_view.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <mutex>
#include <set>

#include "app/features/monitoring/model/monitor_texts.h"
#include "app/features/monitoring/quit_confirmations.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/novra_brand_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/tasks/trash_task.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The primary tint leaves the switch and takes the last return, so the switch needs no default and
// a compiler can warn when a new tint is not handled.
QColor tileColour(TileTint tint, const QWidget* widget) {
    switch (tint) {
        case TileTint::danger:
            return Palette::danger(widget);
        case TileTint::warning:
            return Palette::warning(widget);
        case TileTint::primary:
            break;
    }
    return Palette::primaryText(widget);
}

QString appName(const OpenAppInfo& app) { return QString::fromStdString(app.localizedName); }

// A tile is one element: its label and its reading; the card's texts and bar are not read one by one.
// The description is the reading, or the identifier where a test driver asks for identifiers.
class PanelTileAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PanelTileAccessible(MenuMetricTile* tile) : QAccessibleWidget(tile, QAccessible::StaticText) {}

    MenuMetricTile* tile() const { return static_cast<MenuMetricTile*>(widget()); }
    // These three answers must agree: a tile that reports no children may neither hand one out nor
    // give one an index.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text role) const override {
        switch (role) {
            case QAccessible::Name:
                return tile()->label();
            case QAccessible::Value:
                return tileAccessibleValue(tile()->percent());
            case QAccessible::Description:
                return identifiersExposed() ? tile()->objectName() : tileAccessibleValue(tile()->percent());
            default:
                return QAccessibleWidget::text(role);
        }
    }
    // The pointer is untyped, so it has to be cast to the value interface itself; the object's own
    // address would point at the other base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The rounded percentage; 0 without a reading (whose value text says "unavailable").
    QVariant currentValue() const override {
        return QVariant::fromValue<qlonglong>(roundedPercent(tile()->percent()).value_or(0));
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return QVariant::fromValue<qlonglong>(100); }
    QVariant minimumValue() const override { return QVariant::fromValue<qlonglong>(0); }
    QVariant minimumStepSize() const override { return QVariant::fromValue<qlonglong>(1); }
};

// A footer row holds only its button for a screen reader: the keys drawn beside it are not read as a
// text of their own.
class MenuRowAccessible : public QAccessibleWidget {
public:
    explicit MenuRowAccessible(MenuActionRow* row) : QAccessibleWidget(row) {}

    // The row's button while the row still holds it; null once either is gone or going (the row's
    // pointer is compared with its children, never followed, before the button is known to live).
    QPushButton* button() const {
        // The cast also fails while the row is being destroyed: by the time the QWidget destructor
        // runs, the object no longer counts as a MenuActionRow.
        auto* row = qobject_cast<MenuActionRow*>(widget());
        if (!row) return nullptr;
        QPushButton* button = row->button();
        return row->children().contains(button) ? button : nullptr;
    }
    int childCount() const override { return button() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && button() ? QAccessible::queryAccessibleInterface(button()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && button() && child->object() == button() ? 0 : -1;
    }
};

// A footer row's button: pressable, named by its title, with the row's keys as its key binding.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    MenuButtonAccessible(QPushButton* button, MenuActionRow* row)
        : QAccessibleWidget(button, QAccessible::Button), row_(row) {}

    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        // An accessible name set on the button wins; its visible text fills in when there is none.
        if (t == QAccessible::Name && own.isEmpty()) return button()->text();
        if (t == QAccessible::Accelerator) return shortcut();
        return own;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Press goes first, ahead of the focus action the base class may list. A disabled button
        // does not offer it, and doAction checks again because the state can change between the
        // two calls.
        if (widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled()) {
            // A click made in code emits the same signal as the mouse, so both take one path to
            // the row's action.
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {shortcut()};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // The row's keys; none once the row is gone (the button may outlive a row that let it go).
    QString shortcut() const {
        return row_ ? row_->shortcut().toString(QKeySequence::NativeText) : QString();
    }

    QPointer<MenuActionRow> row_;
};

// The panel gets the window role only as a top-level window; embedded in another widget it matches
// none of the cases and falls back to Qt's own element. A button is recognised by its direct
// parent, so other push buttons on the panel keep their usual element.
QAccessibleInterface* panelAccessibleFactory(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<TrayPanelView*>(object); panel && panel->isWindow())
        return new QAccessibleWidget(panel, QAccessible::Window);
    if (auto* tile = qobject_cast<MenuMetricTile*>(object)) return new PanelTileAccessible(tile);
    if (auto* row = qobject_cast<MenuActionRow*>(object)) return new MenuRowAccessible(row);
    auto* button = qobject_cast<QPushButton*>(object);
    if (auto* row = button ? qobject_cast<MenuActionRow*>(button->parent()) : nullptr)
        return new MenuButtonAccessible(button, row);
    return nullptr;
}

// Called by tiles and footer rows alike; whichever is built first installs the factory, and the
// flag keeps it from being added again.
void installPanelAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(panelAccessibleFactory); });
}

}  // namespace

// A leading slash marks a file path, anything else a theme icon name: "/opt/tool/icon.png" is
// loaded from disk, "text-editor" is looked up in the theme. The file is checked first because a
// QIcon made from a missing path is not null, and the row falls back to its symbol only for a null
// icon.
QIcon runningApplicationIcon(const OpenAppInfo& app) {
    if (app.icon.empty()) return {};
    const QString icon = QString::fromStdString(app.icon);
    if (icon.startsWith(QLatin1Char('/'))) return QFile::exists(icon) ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

MiniLevelBar::MiniLevelBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MiniLevelBar::setLevel(double fraction, TileTint tint) {
    if (fraction == fraction_ && tint == tint_) return;
    fraction_ = fraction;
    tint_ = tint;
    update();
}

void MiniLevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    QColor trackColour = Palette::secondaryText(this);
    trackColour.setAlphaF(0.18f);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, trackColour);
    QColor fill = tileColour(tint_, this);
    fill.setAlphaF(0.75f);
    // The fill is held to the track's width, so a level above full cannot paint outside the bar.
    const qreal width = std::min<qreal>(fillWidth(), track.width());
    QRectF filled(track.left(), track.top(), width, track.height());
    // In a right-to-left layout the fill keeps its width but grows from the right edge.
    if (layoutDirection() == Qt::RightToLeft) filled.moveRight(track.right());
    QPainterPath fillPath;
    fillPath.addRoundedRect(filled, radius, radius);
    painter.fillPath(fillPath, fill);
}

MenuMetricTile::MenuMetricTile(const char* label, const QString& symbol, const QString& identifier,
                               QWidget* parent)
    : GlassCard(20, 10, parent), symbol_(symbol), label_(localizedText(label)) {
    installPanelAccessibility();
    setObjectName(identifier);
    // The tiles share the panel's width equally, whatever their labels ask for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* layout = contentLayout();
    layout->setSpacing(6);
    auto* title = new CardLabel(label_, symbol);
    title->setShrinkToFit(0.7);
    layout->addWidget(title);
    valueHolder_ = new QVBoxLayout;
    valueHolder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(valueHolder_);
    // The holder keeps its 20 points when the bar inside is hidden, so a tile without a reading is
    // not shorter for it.
    auto* trend = new QWidget;
    trend->setFixedHeight(20);
    auto* trendLayout = new QVBoxLayout(trend);
    trendLayout->setContentsMargins(0, 0, 0, 0);
    bar_ = new MiniLevelBar;
    trendLayout->addWidget(bar_, 0, Qt::AlignVCenter);
    layout->addWidget(trend);
    setAccessibleName(label_);
    // Builds the dash that stands for no reading, so that the tile has a value widget from the
    // start.
    setPercent(std::nullopt);
}

// Takes the reading in one of three ways: nothing when reading and tint are unchanged, new text in
// the present value widget, or a new value widget. The text shows the rounded number while the bar
// uses the exact one.
void MenuMetricTile::setPercent(std::optional<double> percent) {
    const TileTint tint = tileTint(percent);
    // Without the shown_ test, the constructor's call with no reading could match the starting
    // state and return before a value widget exists.
    if (shown_ && percent == percent_ && tint == tint_) return;
    // The colour is given to the value widget when it is made, so another tint needs another
    // widget, and so does a reading that appears or goes. From 45 to 46 within one tint only the
    // text changes.
    const bool rebuild = !value_ || tint != tint_ || percent.has_value() != percent_.has_value();
    // The tile's first value is set while it is built: only later changes are news to a screen reader.
    const bool change = shown_;
    shown_ = true;
    percent_ = percent;
    tint_ = tint;
    const auto rounded = roundedPercent(percent);
    const QString value = rounded ? QString::number(*rounded) : QStringLiteral("—");
    const std::optional<QString> unit = rounded ? std::optional<QString>(QStringLiteral("%")) : std::nullopt;
    if (rebuild) {
        // Deleting a widget also takes it out of its layout, so the holder is empty when the new
        // value is added; on the first call the pointer is null and the delete does nothing.
        delete value_;
        const Tint colour = tint == TileTint::danger    ? Tint(PaletteColor::danger)
                            : tint == TileTint::warning ? Tint(PaletteColor::warning)
                                                        : Tint(Palette::primaryText(this));
        value_ = new CardValue(value, unit, colour);
        valueHolder_->addWidget(value_);
    } else {
        value_->setValue(value, unit);
    }
    bar_->setVisible(rounded.has_value());
    // 45 percent becomes a level of 0.45. Without a reading the bar keeps its old level, which
    // does not show because the bar is hidden.
    if (percent) bar_->setLevel(*percent / 100.0, tint);
    setAccessibleDescription(tileAccessibleValue(percent));
    if (change) {
        QAccessibleValueChangeEvent event(this, QVariant::fromValue<qlonglong>(rounded.value_or(0)));
        QAccessible::updateAccessibility(&event);
    }
}

QString MenuMetricTile::valueText() const { return value_ ? value_->value() : QString(); }

// Builds a row once for good: refresh replaces rows instead of updating them. When the application
// may not be quit the constructor stops before the button, so the methods below test quit_ before
// using it.
CockpitAppRow::CockpitAppRow(const OpenAppInfo& app, bool canQuit, const QIcon& icon, QWidget* parent)
    : InsetPanel(parent), pid_(app.pid), showsIcon_(!icon.isNull()) {
    setObjectName(QStringLiteral("panel.app.") + appName(app));
    setMinimumHeight(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(10);
    if (showsIcon_) {
        auto* picture = new QLabel;
        picture->setFixedSize(24, 24);
        // The pixmap is asked for at the screen's scale: at a ratio of 2, the 24 point icon has 48
        // pixels a side and stays sharp.
        picture->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
        picture->setAccessibleName(QString());
        layout->addWidget(picture);
    } else {
        layout->addWidget(new SymbolLabel(QStringLiteral("app"), 24));
    }
    layout->addWidget(new TextLabel(appName(app), TextLook{.style = TextStyle::callout}), 1);
    if (!canQuit) return;
    quit_ = new TranslucentButton(localizedText("Quit"));
    makeBorderedButton(quit_, QStringLiteral("panel.quit.") + appName(app), QStringLiteral("xmark"));
    // The visible text is the same in each row, so the accessible name adds the application to
    // tell the buttons apart.
    quit_->setAccessibleName(localizedFilled("Quit %@", appName(app)));
    // Focus events go to the button and not to the row, so the row has to listen in on them.
    quit_->installEventFilter(this);
    connect(quit_, &QPushButton::clicked, this, &CockpitAppRow::quitClicked);
    layout->addWidget(quit_);
    updateOpacity();
}

double CockpitAppRow::quitOpacity() const { return quit_ ? quit_->opacity() : 0.0; }

// The row counts as hovered while the pointer is over its button too, since Qt sends a parent no
// leave event when the pointer moves onto its child.
void CockpitAppRow::enterEvent(QEnterEvent* event) {
    InsetPanel::enterEvent(event);
    hovered_ = true;
    updateOpacity();
}

void CockpitAppRow::leaveEvent(QEvent* event) {
    InsetPanel::leaveEvent(event);
    hovered_ = false;
    updateOpacity();
}

bool CockpitAppRow::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the button handles the event, so the opacity is worked out on the
    // next turn of the event loop, once the focus has settled. The row is the timer's context,
    // which drops the call if the row is deleted first.
    if (watched == quit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, &CockpitAppRow::updateOpacity);
    return InsetPanel::eventFilter(watched, event);
}

void CockpitAppRow::updateOpacity() {
    // Without hover or focus the button is dimmed rather than hidden, so it can still be found and
    // reached with the keyboard.
    if (quit_) quit_->setOpacity(hovered_ || quit_->hasFocus() ? 1.0 : 0.55);
}

MenuActionRow::MenuActionRow(const QString& title, const QString& symbol, const QKeySequence& shortcut,
                             const QString& identifier, QWidget* parent)
    : QWidget(parent), shortcut_(shortcut), animation_(new QVariantAnimation(this)) {
    // Before the button exists: setting its text may already ask for its accessible element.
    installPanelAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(10);
    // The row is passed as parent right away: the accessibility factory recognises a footer button
    // by its parent, and may be asked while the text is being set.
    button_ = new QPushButton(symbolIcon(symbol), title, this);
    button_->setObjectName(identifier);
    makePlainButton(button_, QStringLiteral("7px 8px 7px 8px"));
    layout->addWidget(button_);
    layout->addStretch(1);
    auto* keys = new TextLabel(
        shortcut.toString(QKeySequence::NativeText),
        TextLook{.style = TextStyle::caption, .weight = QFont::Medium, .tone = TextTone::tertiary});
    layout->addWidget(keys);
    animation_->setDuration(140);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step is stored in highlight_, which paintEvent reads and from which an interrupted fade
    // goes on.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toDouble();
        update();
    });
}

void MenuActionRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    highlightTo(isEnabled() ? 1.0 : 0.0);
}

void MenuActionRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    highlightTo(0.0);
}

// A row disabled under the pointer loses its highlight and gets it back when enabled again,
// because hovered_ is kept even while the row is disabled.
void MenuActionRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) highlightTo(hovered_ && isEnabled() ? 1.0 : 0.0);
}

// A running fade is stopped and the new one starts from the strength reached: if the pointer
// leaves at 0.6, the highlight goes from 0.6 to 0 in 140 milliseconds without a jump. With reduced
// motion the target is set at once.
void MenuActionRow::highlightTo(double target) {
    animation_->stop();
    if (reduceMotion()) {
        highlight_ = target;
        update();
        return;
    }
    animation_->setStartValue(highlight_);
    animation_->setEndValue(target);
    animation_->start();
}

void MenuActionRow::paintEvent(QPaintEvent*) {
    if (highlight_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::accent(this);
    // Full highlight is a 12 percent tint of the accent colour; halfway through the fade it is 6
    // percent.
    fill.setAlphaF(static_cast<float>(0.12 * highlight_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

TrayPanelView::TrayPanelView(TrayPanelViewModel* metrics, MonitorViewModel* monitor, PanelContext context,
                             QWidget* parent)
    : CompactBackground(parent), metrics_(metrics), monitor_(monitor), context_(std::move(context)) {
    setObjectName(QStringLiteral("panel"));
    setWindowTitle(localizedText("Novra panel"));
    setFixedWidth(kWidth);
    // Escape closes the panel's window, as it would a popup.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (isWindow()) close();
    });
    // The panel takes ownership of both view models. As its children they are deleted in the base
    // destructor, after the panel's own members, so the monitor model outlives confirmations_,
    // which holds a reference to it.
    metrics_->setParent(this);
    monitor_->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->setContentsMargins(0, 0, 0, 14);
    header->addWidget(new NovraBrandMark(22));
    header->addWidget(new TextLabel(QStringLiteral("Novra"), TextLook{.style = TextStyle::headline}));
    header->addStretch(1);
    updated_ = new TextLabel({}, TextLook{.style = TextStyle::caption2, .tone = TextTone::tertiary});
    updated_->setObjectName(QStringLiteral("panel.updated"));
    header->addWidget(updated_);
    layout->addLayout(header);

    auto* scroll = scroll_ = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeQuietScrollArea(scroll);
    auto* content = content_ = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    cpuTile_ = new MenuMetricTile("CPU", QStringLiteral("cpu"), QStringLiteral("panel.tile.cpu"));
    ramTile_ = new MenuMetricTile("RAM", QStringLiteral("memorychip"), QStringLiteral("panel.tile.ram"));
    tiles->addWidget(cpuTile_, 1);
    tiles->addWidget(ramTile_, 1);
    // Kept because refresh adds the GPU tile to this row once there is a reading for it.
    tileRow_ = tiles;
    stack->addLayout(tiles);
    // Both steps are optional: there may be no factory, and the factory may return null. A
    // returned control becomes the content's child when the layout takes it.
    if (context_.makePurgeControl) {
        if (QWidget* control = context_.makePurgeControl()) stack->addWidget(control);
    }

    auto* apps = new QVBoxLayout;
    apps->setSpacing(6);
    apps->addWidget(new TextLabel(
        localizedText("Open apps"),
        TextLook{.style = TextStyle::caption, .weight = QFont::DemiBold, .tone = TextTone::secondary}));
    // The rows have a layout of their own, so refresh can empty it without touching the heading
    // above or the feedback below.
    appRows_ = new QVBoxLayout;
    appRows_->setSpacing(6);
    apps->addLayout(appRows_);
    feedbackRow_ = new QWidget;
    auto* feedbackLayout = new QVBoxLayout(feedbackRow_);
    feedbackLayout->setContentsMargins(0, 0, 0, 0);
    feedbackLayout->setSpacing(4);
    feedbackText_ = new TextLabel(
        {}, TextLook{.style = TextStyle::caption, .tint = Tint(PaletteColor::warning), .wrap = true});
    feedbackText_->setObjectName(QStringLiteral("panel.feedback"));
    feedbackLayout->addWidget(feedbackText_);
    forceQuitButton_ = borderedButton(localizedText("Force Quit…"), QStringLiteral("panel.forceQuit"));
    feedbackLayout->addWidget(forceQuitButton_, 0, Qt::AlignLeading);
    // confirmations_ is created further down; the lambda reaches it through the panel at the time
    // of the click, when the constructor has long finished.
    connect(forceQuitButton_, &QPushButton::clicked, this,
            [this] { confirmations_->askToForceQuitFromFeedback(); });
    feedbackRow_->hide();
    apps->addWidget(feedbackRow_);
    stack->addLayout(apps);

    auto* quick = new QVBoxLayout;
    quick->setSpacing(6);
    quickClean_ = new GradientButtonStyle(localizedText("Quick Clean — Empty Trash"));
    quickClean_->setObjectName(QStringLiteral("panel.quickClean"));
    // As wide as the panel: a long label is set smaller rather than the panel widened.
    quickClean_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    quickClean_->setIcon(symbolIcon(QStringLiteral("trash")));
    // The full-size font is remembered before any shrinking, and each later fit starts from it.
    quickCleanFont_ = quickClean_->font();
    quickClean_->installEventFilter(this);
    // The flag is set before the task starts, so that it already holds if the task asks for the
    // confirmation during the call.
    connect(quickClean_, &QPushButton::clicked, this, [this] {
        quickCleanStartedHere_ = true;
        context_.maintenance.startQuickClean();
    });
    quick->addWidget(quickClean_);
    auto* scanning = new AccessibleSummary;
    scanning->setObjectName(QStringLiteral("panel.scanning"));
    scanning->setAccessibleName(localizedText("Scanning"));
    auto* scanningLayout = new QHBoxLayout(scanning);
    scanningLayout->setContentsMargins(0, 0, 0, 0);
    scanningLayout->setSpacing(8);
    scanningLayout->addWidget(new NovraSpinner(14, 2), 0, Qt::AlignVCenter);
    scanningLayout->addWidget(new TextLabel(localizedText("Scanning"), TextLook{.style = TextStyle::caption,
                                                                                .tone = TextTone::secondary}),
                              1, Qt::AlignVCenter);
    scanning->hide();
    scanning_ = scanning;
    quick->addWidget(scanning_);
    auto* warning = new TextLabel(
        localizedText("Permanently deletes accessible items in this Mac's Trash after confirmation."),
        TextLook{.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
    warning->setObjectName(QStringLiteral("panel.quickCleanNote"));
    quick->addWidget(warning);
    toast_ =
        new TextLabel({}, TextLook{.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
    toast_->setObjectName(QStringLiteral("panel.toast"));
    toast_->hide();
    quick->addWidget(toast_);
    problems_ = new QVBoxLayout;
    problems_->setSpacing(2);
    quick->addLayout(problems_);
    stack->addLayout(quick);
    stack->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea requires for the widget
    // to be sized and shown properly.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // The footer is added to the outer layout, not to the scrolled content, so Open and Quit stay
    // in view on a small screen.
    auto* footer = new QVBoxLayout;
    footer->setSpacing(2);
    footer->setContentsMargins(0, 10, 0, 0);
    quitNotice_ = new InlineNotice(
        NoticeLook{.text = {.style = TextStyle::caption, .tint = Tint(PaletteColor::warning), .wrap = true}});
    quitNotice_->setObjectName(QStringLiteral("panel.quitNotice"));
    quitNotice_->setNotice(std::nullopt);
    footer->addWidget(quitNotice_);
    footer->addWidget(makeFooterRow(localizedText("Open Novra"), QStringLiteral("arrow.up.forward.app"),
                                    QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("panel.footer.open"),
                                    context_.openMainWindow));
    footer->addWidget(makeFooterRow(localizedText("Quit"), QStringLiteral("power"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("panel.footer.quit"),
                                    context_.quitApplication));
    layout->addLayout(footer);

    confirmations_ = std::make_unique<QuitConfirmations>(*monitor_, this, QStringLiteral("panel"));
    trashPresenter_ =
        std::make_unique<ConfirmationPresenter>([this] { return context_.makeTrashConfirmation(this); });

    connect(metrics_, &TrayPanelViewModel::changed, this, &TrayPanelView::scheduleRefresh);
    connect(monitor_, &MonitorViewModel::changed, this, &TrayPanelView::scheduleRefresh);
    connect(&context_.maintenance, &TrashTask::changed, this, &TrayPanelView::scheduleRefresh);
    // The confirmation opens here while the panel shows, or for the quick clean asked for here; the
    // Clean screen presents the confirmations of its own Trash card.
    connect(&context_.maintenance, &TrashTask::showEmptyTrashConfirmationChanged, this, [this](bool shown) {
        // Worked out before the flag is cleared on the next line. If the user starts a quick clean
        // here and closes the panel during the scan, isVisible() is false but the confirmation
        // still opens. Hiding is passed on in each case, so no confirmation is left open.
        const bool ours = quickCleanStartedHere_ && context_.maintenance.isQuickCleanFlow();
        if (shown) quickCleanStartedHere_ = false;
        if (!shown || isVisible() || ours) trashPresenter_->setShown(shown);
    });
    // Fills the panel directly, since the signals connected above report later changes and not the
    // present state.
    refresh();
}

bool TrayPanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == quickClean_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        fitQuickCleanLabel();
    return CompactBackground::eventFilter(watched, event);
}

// Tries the full size first, so the label grows back when there is room, then goes down by half a
// point while the text is cut, to no less than three quarters. From 13 points it tries 12.5, 12
// and so on to 10, then 9.75, and stops there even if the text is still cut. A font sized in
// pixels reports -1 and skips the loop.
void TrayPanelView::fitQuickCleanLabel() {
    QFont font = quickCleanFont_;
    const qreal full = font.pointSizeF();
    quickClean_->setFont(font);
    while (static_cast<GradientButtonStyle*>(quickClean_)->isElided() && font.pointSizeF() > full * 0.75) {
        font.setPointSizeF(std::max(full * 0.75, font.pointSizeF() - 0.5));
        quickClean_->setFont(font);
    }
}

// Defined here, where the types held by the unique pointers are complete, as deleting them
// requires.
TrayPanelView::~TrayPanelView() = default;

QSize TrayPanelView::sizeHint() const {
    // The scroll area asks for its content's whole height, so a panel given its size hint shows everything
    // (the Quick Clean section too) without scrolling; a smaller screen gives less and the content scrolls.
    QSize hint = CompactBackground::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    // Measured as wide as it is beside a scroll bar: the narrower width needs the taller content.
    const int width =
        kWidth - margins.left() - margins.right() - scroll_->verticalScrollBar()->sizeHint().width();
    QLayout* stack = content_->layout();
    // With wrapped labels the height depends on the width; without any, the plain size hint is
    // enough.
    const int content =
        stack->hasHeightForWidth() ? stack->heightForWidth(width) : stack->sizeHint().height();
    // The scroll area's own hint is swapped for the content's real height and its frame. With a
    // hint of 600, a scroll hint of 300, content of 520 and no frame, the panel asks for 820.
    hint.setHeight(hint.height() - scroll_->sizeHint().height() + content + 2 * scroll_->frameWidth());
    return hint;
}

void TrayPanelView::setQuitNotice(const std::optional<QString>& text) { quitNotice_->setNotice(text); }

std::vector<MenuMetricTile*> TrayPanelView::tiles() const {
    std::vector<MenuMetricTile*> tiles{cpuTile_, ramTile_};
    if (gpuTile_) tiles.push_back(gpuTile_);
    return tiles;
}

// Joins one action to two triggers, the row's button and a shortcut owned by the panel. The row
// itself only displays the keys. An empty action is accepted and does nothing.
QWidget* TrayPanelView::makeFooterRow(const QString& title, const QString& symbol,
                                      const QKeySequence& shortcut, const QString& identifier,
                                      std::function<void()> action) {
    auto* row = new MenuActionRow(title, symbol, shortcut, identifier);
    auto run = [action = std::move(action)] {
        if (action) action();
    };
    connect(row->button(), &QPushButton::clicked, this, run);
    // With the panel as parent and Qt's default context, the keys work wherever the focus is in
    // the panel's window, not just on the row.
    auto* key = new QShortcut(shortcut, this);
    connect(key, &QShortcut::activated, this, run);
    return row;
}

void TrayPanelView::showEvent(QShowEvent* event) {
    CompactBackground::showEvent(event);
    // The task is given its history before the view models start, so it is ready when the panel
    // can be used.
    context_.maintenance.configure(context_.history);
    metrics_->start();
    monitor_->start();
}

bool TrayPanelView::event(QEvent* event) {
    // Popups are left out because Qt closes them itself. The check waits for the next turn of the
    // event loop because the window that takes over may not be active yet when this event arrives.
    if (event->type() == QEvent::WindowDeactivate && isWindow() && windowType() != Qt::Popup) {
        // Closed once the focus has left the application (a click on the desktop or another program's
        // window); a window of Novra's that takes the focus (a confirmation) leaves it open.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !QApplication::activeWindow()) close();
        });
    }
    return CompactBackground::event(event);
}

// Closing a window hides it too, so Escape and the loss of focus also stop the view models here.
void TrayPanelView::hideEvent(QHideEvent* event) {
    CompactBackground::hideEvent(event);
    metrics_->stop();
    monitor_->stop();
}

// Several signals within one turn of the event loop lead to one refresh. The flag is cleared
// before refresh runs, so a change signalled during the refresh queues another instead of being
// lost.
void TrayPanelView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        refresh();
    });
}

// Brings the whole panel up to date from the current state, whichever source has changed. Lists
// are rebuilt only when they differ from what is shown, which keeps hover and focus in the rows
// and avoids needless layout work.
void TrayPanelView::refresh() {
    if (const auto& updated = metrics_->lastUpdated()) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(updated->time_since_epoch()).count());
        updated_->setText(
            localizedFilled("Updated %@", QLocale().toString(time.time(), QLocale::ShortFormat)));
    }
    updated_->setVisible(metrics_->lastUpdated().has_value());

    cpuTile_->setPercent(metrics_->currentCPU());
    ramTile_->setPercent(metrics_->currentRAM());
    if (metrics_->currentGPU()) {
        if (!gpuTile_) {
            gpuTile_ = new MenuMetricTile("GPU", QStringLiteral("gpu"), QStringLiteral("panel.tile.gpu"));
            static_cast<QHBoxLayout*>(tileRow_)->addWidget(gpuTile_, 1);
        }
        gpuTile_->setPercent(metrics_->currentGPU());
    } else if (gpuTile_) {
        // Deleting the tile takes it out of the row, and the other two share the width again. The
        // pointer has to be cleared because tiles() and the next refresh test it.
        delete gpuTile_;
        gpuTile_ = nullptr;
    }

    const std::vector<OpenAppInfo> apps = panelApplications(monitor_->openApplications());
    // Before the first refresh there is no shown list, which differs even from an empty one, so
    // the first pass goes through here as well.
    if (shownApplications_ != apps) {
        std::set<std::int32_t> before;
        if (shownApplications_)
            for (const OpenAppInfo& app : *shownApplications_) before.insert(app.pid);
        // Process ids decide how each row moves. If 10 and 20 were shown and the list is now 20
        // and 30, the row of 10 shrinks away, 20 is rebuilt without movement and 30 slides in. On
        // the first list nothing slides.
        std::set<std::int32_t> after;
        for (const OpenAppInfo& app : apps) after.insert(app.pid);
        const bool firstList = !shownApplications_.has_value();
        shownApplications_ = apps;
        // Taking an item out of the layout passes its ownership to this loop, and deleting the
        // item leaves its widget alive, so the two are dealt with separately.
        while (QLayoutItem* item = appRows_->takeAt(0)) {
            auto* row = static_cast<CockpitAppRow*>(item->widget());
            delete item;
            // An application that quit leaves by shrinking away; the others are rebuilt in place.
            if (!after.contains(row->pid())) {
                shrinkOut(row);
                row->deleteLater();
            } else {
                // Deleting at once relies on refresh running from its own timer and not inside a
                // row's click handler: the change signals only queue it.
                delete row;
            }
        }
        for (const OpenAppInfo& app : apps) {
            // The row gets a Quit button only if the monitor gives no reason against quitting this
            // application.
            auto* row =
                new CockpitAppRow(app, !monitor_->quitBlockReason(app, true), runningApplicationIcon(app));
            // The application is captured by value, because the list it comes from is gone when
            // the button is clicked.
            connect(row, &CockpitAppRow::quitClicked, this, [this, app] { confirmations_->askToQuit(app); });
            appRows_->addWidget(row);
            // A newly opened application's row comes up from 8 points below.
            if (!firstList && !before.contains(app.pid)) slideIn(row);
        }
    }

    const auto& feedback = monitor_->quitFeedback();
    feedbackRow_->setVisible(feedback.has_value());
    if (feedback) {
        if (feedbackText_->text() != feedback->message) feedbackText_->setText(feedback->message);
        // The button is offered just when the feedback allows a force quit; the message can also
        // stand alone.
        forceQuitButton_->setVisible(feedback->canForceQuit);
    }

    TrashTask& maintenance = context_.maintenance;
    // Any work on the Trash disables the button, while the scanning line is tied to the
    // preparation of a quick clean.
    quickClean_->setEnabled(!maintenance.isPreparingTrash() && !maintenance.isEmptyingTrash());
    scanning_->setVisible(maintenance.isPreparingQuickClean());
    // Once the quick clean has ended, even without a confirmation, the flag is dropped. Otherwise
    // the hidden panel could later claim a confirmation that was asked for elsewhere.
    if (!maintenance.isQuickCleanFlow()) quickCleanStartedHere_ = false;
    toast_->setVisible(maintenance.toast().has_value());
    if (maintenance.toast() && toast_->text() != *maintenance.toast()) toast_->setText(*maintenance.toast());
    // The problem lines are all replaced when the list differs. Here the widgets are deleted with
    // their layout items, as nothing is animated.
    if (shownProblems_ != maintenance.trashProblems()) {
        shownProblems_ = maintenance.trashProblems();
        while (QLayoutItem* item = problems_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& problem : shownProblems_)
            problems_->addWidget(new TextLabel(
                problem,
                TextLook{.style = TextStyle::caption, .tint = Tint(PaletteColor::danger), .wrap = true}));
    }
}

}  // namespace novra
