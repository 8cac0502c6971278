/*
 * Shows live reading cards and the list of open applications from two models, and lets the user
 * quit an application. A `changed` signal from either model goes to scheduleRefresh(), which folds
 * a burst of signals into one refresh() on a later turn of the event loop. refresh() then updates
 * the cards, the feedback line and the rows. The show and hide events start and stop both models.
 * Quit clicks go to the confirmations object, and the outcome is read back from the monitor model.
 * shownApplications_ keeps the list the rows were built from, for comparison with the next one.
 */
#include "app/features/monitoring/direct_monitor_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <set>

#include "app/features/monitoring/quit_confirmations.h"
#include "app/features/monitoring/reading_card.h"
#include "app/features/monitoring/tray_panel_view.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// About three rows of applications stay in view; a lower window scrolls the page instead.
constexpr int kMinimumListHeight = 150;
// The process identifier of the application a row shows.
constexpr const char* kRowPidProperty = "novraRowPid";

// No list yet and an empty list both give an empty set, so refreshApplications() tests separately
// whether this is the first list.
std::set<std::int32_t> shownPids(const std::optional<std::vector<OpenAppInfo>>& apps) {
    std::set<std::int32_t> pids;
    if (apps)
        for (const OpenAppInfo& app : *apps) pids.insert(app.pid);
    return pids;
}

// The icon at the start of an application's row.
constexpr int kRowIconSize = 28;

// The screen's title is read as a heading, named by its text.
constexpr const char* kHeadingProperty = "novraReadAsHeading";

// Reports a TextLabel with the heading role. The constructor takes nothing but a TextLabel, which
// is what makes the cast of widget() in text() valid.
class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(TextLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

    // A name set on the label wins. Without one the name is the label's text, read at the time of
    // the call, so a later setText() is picked up.
    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty()) return static_cast<TextLabel*>(widget())->text();
        return own;
    }
};

// Qt asks a factory about objects of the whole application. Null for an unmarked object leaves it
// to the other factories and to Qt's own elements.
QAccessibleInterface* monitorAccessibleFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<TextLabel*>(object);
    if (label && label->property(kHeadingProperty).toBool()) return new HeadingAccessible(label);
    return nullptr;
}

void installMonitorAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(monitorAccessibleFactory); });
}

}  // namespace

// Both models must be non-null. Several members have no value until the page is built below, so
// refresh() has to stay the last step: it uses the cards, the feedback row and the row layout.
DirectMonitorView::DirectMonitorView(TrayPanelViewModel* metrics, MonitorViewModel* monitor,
                                     std::function<QWidget*()> makePurgeControl, QWidget* parent)
    : QWidget(parent), metrics_(metrics), monitor_(monitor) {
    setObjectName(QStringLiteral("monitor.screen"));
    // As children the models are deleted by the QObject base, after the view's own members.
    // confirmations_, which is built on *monitor_, is therefore gone before the model is.
    metrics_->setParent(this);
    monitor_->setParent(this);

    // A window too low for the readings, the memory card and a few applications scrolls the page.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pageScroll = new QScrollArea;
    pageScroll->setObjectName(QStringLiteral("monitor.page"));
    pageScroll->setWidgetResizable(true);
    pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setFocusPolicy(Qt::NoFocus);
    pageScroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    pageScroll->setWidget(page);
    outer->addWidget(pageScroll);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    // Marked as a heading before it gets its text: the text's first change may already ask for the
    // label's accessible element, which is then kept.
    installMonitorAccessibility();
    auto* title = new TextLabel({}, TextLook{.style = TextStyle::title, .weight = QFont::Bold});
    title->setProperty(kHeadingProperty, true);
    title->setText(localizedText("Monitor"));
    title->setObjectName(QStringLiteral("monitor.title"));
    layout->addWidget(title);
    layout->addWidget(
        new TextLabel(localizedText("Live readings from your Mac"),
                      TextLook{.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));

    // Kept as a member because refreshReadings() adds the GPU card to its end later.
    cardRow_ = new QHBoxLayout;
    cardRow_->setSpacing(12);
    cpuCard_ = new ReadingCard("CPU", QStringLiteral("cpu"), PaletteColor::accent,
                               QStringLiteral("monitor.card.cpu"));
    memoryCard_ = new ReadingCard("Memory", QStringLiteral("memorychip"), PaletteColor::warning,
                                  QStringLiteral("monitor.card.memory"));
    cardRow_->addWidget(cpuCard_);
    cardRow_->addWidget(memoryCard_);
    layout->addLayout(cardRow_);

    // An empty function and a null control both leave the card out.
    if (makePurgeControl) {
        if (QWidget* control = makePurgeControl()) layout->addWidget(glassCard(control, 20, 16));
    }

    auto* panel = appsPanel_ = new GlassCard(20, 16);
    panel->setObjectName(QStringLiteral("monitor.openApps"));
    panel->setAccessibleName(localizedText("Open apps"));
    // It holds the keyboard when the Quit button that had it goes with the last row that had one; no stop
    // of its own on the way through with Tab. Its edge is its focus mark.
    panel->setFocusPolicy(Qt::ClickFocus);
    panel->installEventFilter(this);
    QVBoxLayout* panelLayout = panel->contentLayout();
    panelLayout->setSpacing(10);
    panelLayout->addWidget(new TextLabel(localizedText("Open apps"), TextLook{.style = TextStyle::headline}));

    feedbackRow_ = new QWidget;
    auto* feedbackLayout = new QHBoxLayout(feedbackRow_);
    feedbackLayout->setContentsMargins(0, 0, 0, 0);
    feedbackLayout->setSpacing(8);
    feedbackText_ = new TextLabel(
        {}, TextLook{.style = TextStyle::callout, .tint = Tint(PaletteColor::warning), .wrap = true});
    // A wrapped line beside a button is given one line's height by the layout; it asks for its lines here.
    feedbackText_->installEventFilter(this);
    feedbackText_->setObjectName(QStringLiteral("monitor.feedback"));
    feedbackLayout->addWidget(feedbackText_, 1);
    forceQuitButton_ = borderedButton(localizedText("Force Quit…"), QStringLiteral("monitor.forceQuit"));
    // The whole label always shows; the message beside it wraps.
    forceQuitButton_->setMinimumWidth(forceQuitButton_->sizeHint().width());
    feedbackLayout->addWidget(forceQuitButton_);
    // confirmations_ is read at the click, not here, so connecting before it is created further
    // down is fine.
    connect(forceQuitButton_, &QPushButton::clicked, this,
            [this] { confirmations_->askToForceQuitFromFeedback(); });
    feedbackRow_->hide();
    panelLayout->addWidget(feedbackRow_);

    noApps_ = new TextLabel(localizedText("No apps are open."),
                            TextLook{.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true});
    noApps_->setObjectName(QStringLiteral("monitor.noApps"));
    noApps_->hide();
    panelLayout->addWidget(noApps_);

    auto* scroll = new QScrollArea;
    appList_ = scroll;
    scroll->setObjectName(QStringLiteral("monitor.appList"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeQuietScrollArea(scroll);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    // The stretch holds the rows at the top and must stay the last item: with two applications
    // rows_->count() is 3. Loops over the rows therefore end at count() - 1, and new rows go in
    // before it.
    rows_->addStretch(1);
    scroll->setWidget(list);
    scroll->setMinimumHeight(kMinimumListHeight);
    panelLayout->addWidget(scroll, 1);
    layout->addWidget(panel, 1);

    confirmations_ = std::make_unique<QuitConfirmations>(*monitor_, this, QStringLiteral("monitor"));

    connect(metrics_, &TrayPanelViewModel::changed, this, &DirectMonitorView::scheduleRefresh);
    connect(monitor_, &MonitorViewModel::changed, this, &DirectMonitorView::scheduleRefresh);
    // Fills the page from what the models already hold, before the first show event starts them.
    refresh();
}

// Defined here because the header merely declares QuitConfirmations, and unique_ptr needs the
// complete type to delete it.
DirectMonitorView::~DirectMonitorView() = default;

const std::optional<OpenAppInfo>& DirectMonitorView::quitCandidate() const {
    return confirmations_->quitCandidate();
}

const std::optional<OpenAppInfo>& DirectMonitorView::forceCandidate() const {
    return confirmations_->forceCandidate();
}

// Don't keep these pointers across a refresh: the GPU card is deleted when its reading goes away.
std::vector<ReadingCard*> DirectMonitorView::cards() const {
    std::vector<ReadingCard*> cards{cpuCard_, memoryCard_};
    if (gpuCard_) cards.push_back(gpuCard_);
    return cards;
}

// Reacts to events of the card and the feedback text without consuming them; they go on to the
// base class.
bool DirectMonitorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == appsPanel_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        appsPanel_->setEdgeTint(event->type() == QEvent::FocusIn
                                    ? std::optional<Tint>(Tint(palette().color(QPalette::Highlight)))
                                    : std::nullopt,
                                1.0);
    }
    if (watched == feedbackText_ && event->type() == QEvent::Resize) {
        // heightForWidth() can answer -1, hence the test for a positive height. The comparison
        // with the present minimum ends the cycle: setting the minimum may resize the label again,
        // and that second pass finds nothing to change.
        const int needed = feedbackText_->heightForWidth(feedbackText_->width());
        if (needed > 0 && needed != feedbackText_->minimumHeight()) {
            feedbackText_->setMinimumHeight(needed);
            // The row takes the taller of the two: a message of 18 beside a button of 28 gives 28,
            // a wrapped one of 54 gives 54.
            feedbackRow_->setMinimumHeight(std::max(needed, forceQuitButton_->sizeHint().height()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DirectMonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    metrics_->start();
    monitor_->start();
}

// A refresh queued before the page was hidden may still run; it just draws what the models last
// held.
void DirectMonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    metrics_->stop();
    monitor_->stop();
}

// Three signals in one turn give one refresh: the first sets the flag and queues the timer, the
// other two return. The rows are thus rebuilt from the event loop and not inside a model's signal.
void DirectMonitorView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change signalled while it runs queues another one
        // instead of being lost.
        refreshQueued_ = false;
        refresh();
    });
}

void DirectMonitorView::refresh() {
    refreshReadings();
    refreshFeedback();
    refreshApplications();
}

void DirectMonitorView::refreshReadings() {
    std::vector<std::pair<double, double>> cpu, ram, gpu;
    for (const MetricSample& sample : metrics_->samples()) {
        // The sample's id is the point's position, so the series stay aligned when some samples
        // lack a GPU value: GPU points from samples 1 and 3 stay at 1 and 3.
        const auto step = static_cast<double>(sample.id);
        cpu.emplace_back(step, sample.cpu);
        ram.emplace_back(step, sample.ram);
        if (sample.gpu) gpu.emplace_back(step, *sample.gpu);
    }
    cpuCard_->setReading(metrics_->currentCPU(), std::move(cpu));
    memoryCard_->setReading(metrics_->currentRAM(), std::move(ram));
    // The current reading decides whether the card exists, not the history: without one the card
    // goes even if older samples hold GPU values.
    if (metrics_->currentGPU()) {
        if (!gpuCard_) {
            gpuCard_ = new ReadingCard("GPU", QStringLiteral("gpu"), PaletteColor::teal,
                                       QStringLiteral("monitor.card.gpu"));
            cardRow_->addWidget(gpuCard_);
        }
        gpuCard_->setReading(metrics_->currentGPU(), std::move(gpu));
    } else if (gpuCard_) {
        // Deleting the widget also takes it out of cardRow_. The pointer must be cleared, as
        // cards() and the next refresh test it.
        delete gpuCard_;
        gpuCard_ = nullptr;
    }
}

void DirectMonitorView::refreshFeedback() {
    const auto& feedback = monitor_->quitFeedback();
    feedbackRow_->setVisible(feedback.has_value());
    if (!feedback) return;
    if (feedbackText_->text() != feedback->message) {
        feedbackText_->setText(feedback->message);
        // The width may date from before the label was laid out, so this height can be
        // provisional; eventFilter() measures again at the next resize.
        const int needed = feedbackText_->heightForWidth(std::max(feedbackText_->width(), 1));
        feedbackText_->setMinimumHeight(needed);
        feedbackRow_->setMinimumHeight(std::max(needed, forceQuitButton_->sizeHint().height()));
    }
    forceQuitButton_->setVisible(feedback->canForceQuit);
}

// Replaces the whole list of rows on a difference, because a row's name and key depend on the
// other applications too. The order counts: note the old pids and the focus, replace the rows,
// then give the focus back.
void DirectMonitorView::refreshApplications() {
    const std::vector<OpenAppInfo>& apps = monitor_->openApplications();
    // An optional without a value equals no vector, so the first call gets past this even with an
    // empty list and can show the line for no applications.
    if (shownApplications_ == apps) return;
    const std::set<std::int32_t> before = shownPids(shownApplications_);
    const std::set<std::int32_t> after = shownPids(apps);
    const bool firstList = !shownApplications_.has_value();
    // Where the keyboard was in the list: the row of which application, at which place.
    const QWidget* focus = window()->focusWidget();
    const bool listHadFocus = focus && (focus == appsPanel_ || appList_->isAncestorOf(focus));
    std::optional<std::int32_t> focusedPid;
    int focusedIndex = 0;
    // The focus sits on a button inside a row, so the row is found as its ancestor. The bound
    // leaves out the stretch, which has no widget.
    for (int index = 0; focus && index < rows_->count() - 1; ++index) {
        QWidget* row = rows_->itemAt(index)->widget();
        if (row->isAncestorOf(focus)) {
            focusedPid = row->property(kRowPidProperty).toInt();
            focusedIndex = index;
        }
    }
    shownApplications_ = apps;
    while (rows_->count() > 1) {
        // takeAt() hands over the layout item. Deleting the item does not delete its widget, so
        // the row is fetched first and disposed of separately.
        QLayoutItem* item = rows_->takeAt(0);
        QWidget* row = item->widget();
        delete item;
        // An application that quit leaves by shrinking away; the others are rebuilt in place.
        if (!after.contains(row->property(kRowPidProperty).toInt())) {
            shrinkOut(row);
            row->deleteLater();
        } else {
            // Deleted at once, before the new rows are made, so an old and a new row with the same
            // object name don't exist together.
            delete row;
        }
    }
    int index = 0;
    for (const OpenAppInfo& app : apps) {
        QWidget* row = makeRow(app, apps);
        row->setProperty(kRowPidProperty, app.pid);
        rows_->insertWidget(index++, row);
        // A newly opened application's row comes up from 8 points below.
        if (!firstList && !before.contains(app.pid)) slideIn(row);
    }
    noApps_->setVisible(apps.empty());
    // Without a focused row, as when the card itself had the focus, there is nothing to move.
    if (!listHadFocus || !focusedPid) return;
    // The same application's Quit button, else the nearest row's after it, then before it, else the card.
    QWidget* next = nullptr;
    const auto same = std::find_if(apps.begin(), apps.end(),
                                   [&](const OpenAppInfo& app) { return app.pid == *focusedPid; });
    // Rows were inserted in list order, so the application's index is its row's index. A row
    // without a Quit button gives null, and the search goes on below.
    if (same != apps.end()) next = quitButtonAt(static_cast<int>(same - apps.begin()));
    const int count = static_cast<int>(apps.size());
    for (int index = focusedIndex; !next && index < count; ++index) next = quitButtonAt(index);
    // With the focus on the last of three rows and that application gone, focusedIndex and count
    // are both 2: the loop above finds nothing and this one starts at 1. The min() also covers
    // several rows leaving at once.
    for (int index = std::min(focusedIndex, count) - 1; !next && index >= 0; --index)
        next = quitButtonAt(index);
    (next ? next : appsPanel_)->setFocus(Qt::OtherFocusReason);
}

// The index of the stretch counts as out of range, since its item has no widget to search.
QWidget* DirectMonitorView::quitButtonAt(int index) const {
    if (index < 0 || index >= rows_->count() - 1) return nullptr;
    return rows_->itemAt(index)->widget()->findChild<QPushButton*>();
}

// Returns a row without a parent; insertWidget() in the caller gives it one.
QWidget* DirectMonitorView::makeRow(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    // Two copies of one application are two rows a person and a driver can tell apart.
    const QString shown = QString::fromStdString(distinctApplicationName(app, apps));
    const QString key = QString::fromStdString(applicationRowKey(app, apps));
    auto* row = new InsetPanel;
    row->setObjectName(QStringLiteral("monitor.app.") + key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    const QIcon icon = runningApplicationIcon(app);
    if (icon.isNull()) {
        layout->addWidget(new SymbolLabel(QStringLiteral("app"), kRowIconSize));
    } else {
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("monitor.appIcon"));
        picture->setFixedSize(kRowIconSize, kRowIconSize);
        // Asks for the icon at the screen's pixel density: 28 points at a ratio of 2 are 56
        // pixels.
        picture->setPixmap(icon.pixmap(QSize(kRowIconSize, kRowIconSize), devicePixelRatioF()));
        layout->addWidget(picture);
    }
    auto* name = new TextLabel(shown, TextLook{.style = TextStyle::body, .weight = QFont::Medium});
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(name, 1);
    // A reason against quitting leaves out the button but not the row.
    if (!monitor_->quitBlockReason(app, true)) {
        QPushButton* quit = borderedButton(localizedText("Quit"), QStringLiteral("monitor.quit.") + key,
                                           QStringLiteral("xmark.circle"));
        // The visible label is the same in each row, so the accessible name carries the
        // application's name.
        quit->setAccessibleName(localizedFilled("Quit %@", shown));
        // `app` is captured by value, because the list it refers to may have been replaced by the
        // time of the click.
        connect(quit, &QPushButton::clicked, this, [this, app] { confirmations_->askToQuit(app); });
        layout->addWidget(quit);
    }
    return row;
}

}  // namespace novra
