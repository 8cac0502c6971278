/*
 * Keeps widgets on the desktop as frameless windows and can also draw one into an image. The host
 * fetches a timeline when its timer runs out or the reload counter changes, and hands the entry to
 * its windows. A window only stores the entry and asks for a repaint; painting then produces the
 * drawing, whose links, figures and spoken elements serve the mouse, the keyboard, screen readers
 * and the next fade. Until the first paint, a window therefore has no links to focus or press.
 */
#include "widgets/widget_host.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/core/language/app_language.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/ui/design/motion_preference.h"
#include "app/ui/design/spring.h"
#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"

namespace novra {

std::vector<WidgetSpec> defaultWidgetSpecs() {
    return {{WidgetKind::status, WidgetFamily::small}, {WidgetKind::space, WidgetFamily::medium}};
}

Qt::LayoutDirection widgetLayoutDirection() {
    return widgetInterfaceLocale() == "ar" ? Qt::RightToLeft : Qt::LeftToRight;
}

QImage renderWidgetImage(WidgetSpec spec, const NovraEntry& entry, const WidgetPalette& palette,
                         Qt::LayoutDirection direction, qreal devicePixelRatio, WidgetDrawing* drawing) {
    const QSize size = widgetFamilySize(spec.family);
    // The image has device pixels but is painted in logical ones: a side of 100 at ratio 2 takes
    // 200 pixels and is still addressed as 0 to 100.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new image holds undefined pixels, and those outside the rounded clip are not painted
    // later.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The widget's rounded outline, as the desktop shows it.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), 22, 22);
    painter.setClipPath(outline);
    WidgetDrawing drawn =
        paintWidget(painter, QRectF(QPointF(0, 0), size), spec.kind, spec.family, entry, palette, direction);
    if (drawing) *drawing = std::move(drawn);
    return image;
}

void applyNovraLanguage(const PreferenceStore& settings) {
    const auto chosen = settings.stringValue(LocalizationManager::kOverrideKey);
    applyLanguageBundle(chosen ? appLanguageFromRaw(*chosen) : std::nullopt);
}

QString novraProgram(const QString& directory) {
    const QFileInfo beside(QDir(directory).filePath(QStringLiteral("novra")));
    // Prefers the program in the given directory, so a build run from its folder starts its own
    // copy; otherwise the bare name is left for the starter to find.
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStringLiteral("novra");
}

WidgetActions desktopWidgetActions(ProgramStarter start) {
    if (!start) {
        start = [](const QString& program, const QStringList& arguments) {
            QProcess::startDetached(program, arguments);
        };
    }
    // No handler of novra: links need be registered with the desktop (a build run from its folder has
    // none): the program itself takes the link.
    return {[start](const QUrl& url) {
                if (url.scheme() != QLatin1String("novra")) return;
                // Fully encoded, the link travels as one plain ASCII argument, with spaces and
                // other letters percent-escaped.
                start(novraProgram(QCoreApplication::applicationDirPath()),
                      {url.toString(QUrl::FullyEncoded)});
            },
            [start] { start(novraProgram(QCoreApplication::applicationDirPath()), {}); }};
}

// Fills rows from the top left, tallest windows first, and returns the positions in the order of
// the input. In an area of 400 by 300 at the origin, sizes 100x50, 200x80 and 150x50 go as
// follows: the second takes (24, 24), the first (240, 24), and the third would end at 506, beyond
// 376, so it starts a row at (24, 120).
std::vector<QPoint> widgetPlacements(const std::vector<QSize>& sizes, const QRect& available) {
    constexpr int kMargin = 24;
    constexpr int kGap = 16;
    std::vector<std::size_t> order(sizes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so windows of equal height keep the order they were given in.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a].height() > sizes[b].height(); });
    std::vector<QPoint> placed(sizes.size());
    const int left = available.left() + kMargin;
    // The right edge of a QRect is its last pixel, one less than left plus width, hence the added
    // 1.
    const int right = available.right() + 1 - kMargin;
    int x = left;
    int y = available.top() + kMargin;
    int rowHeight = 0;
    for (std::size_t index : order) {
        const QSize size = sizes[index];
        // A window that would cross the right edge starts the next row, unless the row is empty.
        if (x > left && x + size.width() > right) {
            x = left;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        placed[index] = QPoint(x, y);
        x += size.width() + kGap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return placed;
}

namespace {

// One link of a widget window, for screen readers: its label, pressable.
class WidgetLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps just the window and an index, and looks the link up in the last drawing at every
    // query, so a link that moved is reported at its new place.
    WidgetLinkAccessible(WidgetWindow* window, int index) : window_(window), index_(index) {}

    bool isValid() const override {
        // A screen reader may hold this element after the window is gone or the links have become
        // fewer; it then answers as invalid.
        return window_ && index_ < static_cast<int>(window_->lastDrawing().links.size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override {
        return isValid() && link().url == QLatin1String(kPurgeMemoryAction) ? QAccessible::Button
                                                                            : QAccessible::Link;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return link().accessibleLabel;
        if (t == QAccessible::Description && link().url != QLatin1String(kPurgeMemoryAction))
            return link().url;
        return {};
    }
    QRect rect() const override {
        if (!isValid()) return {};
        // Rounded outwards to whole pixels, so the reported area covers the whole link.
        const QRect area = link().rect.toAlignedRect();
        return QRect(window_->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.focused = window_->hasFocus() && window_->focusedLink() == index_;
        if (role() == QAccessible::Link) state.linked = true;
        return state;
    }
    // Without this cast Qt would not find the action interface, and the link could be read but not
    // pressed.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (!isValid()) return;
        if (action == pressAction()) window_->pressLink(index_);
        if (action == setFocusAction()) window_->focusLink(index_);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    // Does not check the index: callers test isValid() first.
    const WidgetLinkArea& link() const { return window_->lastDrawing().links[std::size_t(index_)]; }

    QPointer<WidgetWindow> window_;
    int index_;
};

// The window: its links are its children.
class WidgetWindowAccessible : public QAccessibleWidget {
public:
    explicit WidgetWindowAccessible(WidgetWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
    WidgetWindow* widgetWindow() const { return static_cast<WidgetWindow*>(widget()); }
    int childCount() const override { return static_cast<int>(widgetWindow()->lastDrawing().links.size()); }
    QAccessibleInterface* child(int index) const override { return widgetWindow()->linkElement(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because linkElement() gives the same object for an index until
        // the elements are forgotten.
        for (int index = 0; index < childCount(); ++index)
            if (widgetWindow()->linkElement(index) == child) return index;
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        // With no link chosen the index is -1, for which linkElement() returns null.
        return widgetWindow()->hasFocus() ? widgetWindow()->linkElement(widgetWindow()->focusedLink())
                                          : nullptr;
    }
};

QAccessibleInterface* widgetAccessibleFactory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<WidgetWindow*>(object)) return new WidgetWindowAccessible(window);
    // Null lets Qt go on to its other factories for objects that are not widget windows.
    return nullptr;
}

}  // namespace

WidgetWindow::WidgetWindow(WidgetSpec spec, WidgetActions actions, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      spec_(spec),
      actions_(std::move(actions)),
      figureFade_(new QVariantAnimation(this)) {
    // Before the name is set: naming asks for the window's element, which is then kept.
    static std::once_flag once;
    // Factories are installed for the whole process, so one installation serves every window.
    std::call_once(once, [] { QAccessible::installFactory(widgetAccessibleFactory); });
    // Lets the desktop show through at the corners, outside the rounded outline that paintEvent()
    // clips to.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(widgetFamilySize(spec.family));
    setObjectName(QStringLiteral("widgets.") + QString::fromLatin1(widgetKindName(spec.kind).data()) + "." +
                  QString::fromLatin1(widgetFamilyName(spec.family).data()));
    setWindowTitle(widgetWindowTitle(spec.kind, spec.family));
    setAccessibleName(widgetWindowTitle(spec.kind, spec.family));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const Spring spring = Spring::listChange();
    figureFade_->setStartValue(0.0);
    figureFade_->setEndValue(1.0);
    figureFade_->setDuration(spring.durationMs());
    figureFade_->setEasingCurve(spring.easingCurve());
    connect(figureFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
        // Progress runs against opacity: at 0.25 the old figures are drawn at 0.75. At 0 or below,
        // the canvas draws the new ones alone.
        fade_.opacity = 1 - progress.toDouble();
        update();
    });
    connect(figureFade_, &QVariantAnimation::finished, this, [this] {
        // Once emptied, the fade is no longer passed to the painting, and this last repaint shows
        // the new figures alone.
        fade_ = {};
        update();
    });
}

// Creates the element of a link on first request and keeps its id, so a screen reader meets the
// same object each time. An index outside the last drawing gives null.
QAccessibleInterface* WidgetWindow::linkElement(int index) const {
    if (index < 0 || index >= static_cast<int>(drawing_.links.size())) return nullptr;
    // Another number of links makes the kept ids useless; the list starts again with 0, which
    // marks an element not yet created.
    if (linkElements_.size() != drawing_.links.size()) {
        forgetLinkElements();
        linkElements_.assign(drawing_.links.size(), 0);
    }
    unsigned& id = linkElements_[std::size_t(index)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(
            new WidgetLinkAccessible(const_cast<WidgetWindow*>(this), index));
    return QAccessible::accessibleInterface(id);
}

void WidgetWindow::forgetLinkElements() const {
    for (const unsigned id : linkElements_)
        if (id != 0) QAccessible::deleteAccessibleInterface(id);
    linkElements_.clear();
}

// Moves the choice and the keyboard focus together, since the ring is drawn just when the window
// has focus and a link is chosen.
void WidgetWindow::focusLink(int index) {
    if (index < 0 || index >= static_cast<int>(drawing_.links.size())) return;
    focusedLink_ = index;
    setFocus(Qt::OtherFocusReason);
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The event names the child as well as the window, so the reader announces the link and
        // not the whole widget.
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void WidgetWindow::pressLink(int index) {
    if (index < 0 || index >= static_cast<int>(drawing_.links.size())) return;
    // Acts as a click on the middle of the link, so keyboard, screen reader and mouse share one
    // path.
    activate(drawing_.links[std::size_t(index)].rect.center());
}

// Tab walks the links in a circle and stays in the window while there are any. Of three links,
// forward from 2 gives (2 + 1) % 3 = 0 and back from 0 gives (0 + 2) % 3 = 2; adding count - 1
// instead of subtracting 1 avoids a negative remainder. With nothing chosen yet, it enters at the
// first link, or at the last when going back.
bool WidgetWindow::focusNextPrevChild(bool next) {
    const int count = static_cast<int>(drawing_.links.size());
    if (count == 0) return false;
    focusLink(focusedLink_ < 0 ? (next ? 0 : count - 1) : (focusedLink_ + (next ? 1 : count - 1)) % count);
    return true;
}

void WidgetWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Without a chosen link, the point (-1, -1) lies outside the window, so the key acts
            // on the widget as a whole.
            if (focusedLink_ >= 0 && focusedLink_ < static_cast<int>(drawing_.links.size()))
                pressLink(focusedLink_);
            else
                activate(QPointF(-1, -1));
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void WidgetWindow::setEntry(NovraEntry entry) {
    entry_ = std::move(entry);
    ++entryCount_;
    // The figures drawn so far fade out over the new ones where they differ; a window off screen, or
    // with reduce motion on, simply shows the new ones.
    stopFadingFigures();
    // The figures are empty until the first paint, so a window's first entry appears without a
    // fade.
    if (isVisible() && !drawing_.figures.empty() && !reduceMotion()) {
        // Copies the figures, because the next paint replaces the drawing. An entry that arrives
        // in mid-fade starts over from the latest texts, not from the half-faded older ones.
        fade_ = {drawing_.figures, 1.0};
        // Whether a figure differs is known only after painting, so the animation is armed here
        // and started in paintEvent().
        fadeArmed_ = true;
    }
    update();
}

void WidgetWindow::stopFadingFigures() {
    // Stopping before the end does not emit finished(), so the fade has to be cleared by hand.
    figureFade_->stop();
    fade_ = {};
    fadeArmed_ = false;
}

void WidgetWindow::hideEvent(QHideEvent* event) {
    // Otherwise the animation would run on unseen and ask a hidden window for repaints.
    stopFadingFigures();
    QWidget::hideEvent(event);
}

// Paints the entry and then brings everything derived from the drawing up to date: the fade, the
// spoken text, the link elements and the focus ring. The order matters, as each of these reads the
// drawing just made.
void WidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 22, 22);
    painter.setClipPath(outline);
    // The appearance is read at each paint, so a switch between light and dark shows with the next
    // repaint.
    const WidgetPalette palette{WidgetRenderingMode::fullColor,
                                Palette::appearanceOf(QGuiApplication::palette())};
    drawing_ = paintWidget(painter, QRectF(rect()), spec_.kind, spec_.family, entry_, palette,
                           widgetLayoutDirection(), fade_.figures.empty() ? nullptr : &fade_);
    // The first drawing of a new entry tells whether any figure changed: only then does the fade run.
    if (fadeArmed_) {
        fadeArmed_ = false;
        if (drawing_.fadedAFigure) {
            figureFade_->start();
        } else {
            // No figure differed, so the copy is dropped without running an animation.
            fade_ = {};
        }
    }
    // What the figures say, for screen readers: one line per figure, its label and its spoken value.
    QStringList lines;
    for (const auto& element : drawing_.elements) {
        lines << (element.value.isEmpty() ? element.label
                                          : element.label + QStringLiteral(": ") + element.value);
    }
    const QString spoken = lines.join(QLatin1Char('\n'));
    // A fade repaints many times with the same texts; comparing first avoids announcing an
    // unchanged description on each frame.
    if (spoken != accessibleDescription()) setAccessibleDescription(spoken);
    // Links that changed are read anew; the chosen one keeps its place while it exists.
    QStringList labels;
    for (const auto& link : drawing_.links) labels << link.accessibleLabel + link.url;
    // Positions are left out of the comparison, as the elements look their rectangle up when
    // asked.
    if (labels != linkLabels_) {
        linkLabels_ = labels;
        forgetLinkElements();
        // Keeps the chosen index inside the list, which the ring below relies on. Equal labels
        // mean an equal count, so the check is needed just when they changed.
        if (focusedLink_ >= labels.size()) focusedLink_ = -1;
    }
    if (hasFocus() && focusedLink_ >= 0) {
        // The class name is needed because the local palette hides the widget's own.
        QPen ring(QWidget::palette().color(QPalette::Highlight), 2);
        // The ring reaches beyond the link by 2 pixels and more with its pen, so the rounded
        // outline must not cut it.
        painter.setClipping(false);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(drawing_.links[std::size_t(focusedLink_)].rect.adjusted(-2, -2, 2, 2), 8, 8);
    }
}

// The first link that contains the point wins, in the order they were drawn. Elsewhere the
// widget's own address applies, which may be empty.
QString WidgetWindow::urlAt(const QPointF& point) const {
    for (const auto& link : drawing_.links) {
        if (link.rect.contains(point)) return link.url;
    }
    return drawing_.widgetUrl;
}

void WidgetWindow::activate(const QPointF& point) {
    const QString url = urlAt(point);
    if (url.isEmpty()) {
        // Outside every link of a medium or large widget: the application opens.
        if (actions_.bringApplicationForward) actions_.bringApplicationForward();
        return;
    }
    // Must come before the opening of links: this address names an action and is not meant for
    // openUrl.
    if (url == QLatin1String(kPurgeMemoryAction)) {
        const WidgetIntentResult result = performWidgetPurgeMemoryIntent();
        if (actions_.bringApplicationForward) actions_.bringApplicationForward();
        // The answer appears at the point pressed, which is the middle of the button when it came
        // from the keyboard or a screen reader.
        if (result.dialog)
            QToolTip::showText(mapToGlobal(point.toPoint()), QString::fromStdString(*result.dialog), this);
        return;
    }
    // Either action may be left empty, as in a window made without any, and a press then does
    // nothing.
    if (actions_.openUrl) actions_.openUrl(QUrl(url));
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The point where the button is let go decides which link is taken.
    if (event->button() == Qt::LeftButton) activate(event->position());
}

WidgetHost::WidgetHost(std::string preferencesFolder, std::vector<WidgetSpec> specs, WidgetActions actions,
                       QObject* parent)
    : QObject(parent), folder_(std::move(preferencesFolder)), provider_(folder_) {
    for (const auto& spec : specs) windows_.push_back(std::make_unique<WidgetWindow>(spec, actions));
    // The writer replaces the file by a rename, so the folder is watched, not the file.
    QDir().mkpath(QString::fromStdString(folder_));
    watcher_.addPath(QString::fromStdString(folder_));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { groupFolderChanged(); });
    connect(&timer_, &QTimer::timeout, this, [this] { reload(); });
    // Each reload sets its own delay, so the timer must not repeat by itself.
    timer_.setSingleShot(true);
    // Read before the first reload: a request already in the file does not cause a second one,
    // while a request written during the reload still differs and is noticed.
    counter_ = readReloadCounter();
    reload();
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::show() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, a fixed area still gives every window a place.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    std::vector<QSize> sizes;
    for (const auto& window : windows_) sizes.push_back(window->size());
    const std::vector<QPoint> places = widgetPlacements(sizes, available);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // Sizes and places share the index of the windows, although the placing itself goes by
        // height.
        windows_[i]->move(places[i]);
        windows_[i]->show();
    }
}

void WidgetHost::reload() {
    const auto timeline = provider_.timeline(std::chrono::system_clock::now());
    // The windows get the same entry, so their figures agree with each other.
    for (auto& window : windows_) window->setEntry(timeline.entry);
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(timeline.reloadAfter - timeline.entry.date);
    // The wait counts from the entry's date and is at least a second: 15 minutes become 900000 ms,
    // while a moment already past becomes 1000 ms instead of a negative delay.
    timer_.start(static_cast<int>(std::max<std::int64_t>(1000, wait.count())));
}

// None stands for a file that could not be read, which differs from any number a counter can hold.
std::optional<std::int64_t> WidgetHost::readReloadCounter() const {
    const auto suite = readPreferenceFile(folder_ + "/" + NovraProvider::kGroupFileName);
    if (!suite) return std::nullopt;
    return suite->integerValue(kWidgetReloadRequestKey);
}

void WidgetHost::groupFolderChanged() {
    // A folder that was removed and made again is watched anew.
    if (!watcher_.directories().contains(QString::fromStdString(folder_)))
        watcher_.addPath(QString::fromStdString(folder_));
    const auto counter = readReloadCounter();
    // Any change in the folder arrives here; only a different counter reloads. Two missing
    // counters are equal, while one that appears or disappears counts as a change.
    if (counter == counter_) return;
    counter_ = counter;
    reload();
}

}  // namespace novra
