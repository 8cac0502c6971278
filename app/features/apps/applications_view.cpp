/*
 * Shows the installed applications and leads from a click on one of them to its uninstall preview.
 * User actions go to the view model; its change signal, like a change of folder access, queues a
 * refresh() that rewrites the widgets from the model's state. refresh() picks the gate or the
 * inventory, fills the header, banners and list, and last opens or closes the sheet to match the
 * model's preview. A listing starts by itself when the page is shown and access allows it,
 * otherwise through listApps(). buildInventory() has to run before the first refresh(), which
 * writes to the widgets it makes.
 */
#include "app/features/apps/applications_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/localization_manager.h"
#include "app/features/apps/application_rows.h"
#include "app/features/apps/model/apps_texts.h"
#include "app/features/apps/uninstall_preview_sheet.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The number leads the key by which refreshEmptyState() recognises the state it already shows: a
// search for "abc" without matches gives "0abc", an empty inventory without a search gives "1".
enum AppsEmptyKind { kNoMatches = 0, kNoApps = 1 };

// An expired grant counts like a missing one. The automatic scan, listApps() and the gate's label
// all ask here, so a button reading "Continue" is one that will request access.
bool appsNeedGrant(const SandboxApplicationsAccess& access) {
    return access.state() == FolderGrantState::needsGrant || access.state() == FolderGrantState::expired;
}

}  // namespace

// The initialisers read context_, not the parameter, which has been moved from by then. This
// relies on context_ being declared before model_ and reviewPrompt_ in the class, since members
// are initialised in declaration order.
ApplicationsView::ApplicationsView(ApplicationsViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      model_(std::make_unique<ApplicationsViewModel>(context_.services, context_.sources)),
      reviewPrompt_(context_.services.preferences, context_.version) {
    setObjectName(QStringLiteral("page.apps"));
    // Children inherit this direction, so the rows below are filled in reading order and Qt
    // mirrors them for a right-to-left language.
    setLayoutDirection(context_.loc.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    // The search field and Refresh, over both the gate and the inventory.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    // The stretch takes the spare width and pushes the field and Refresh to the trailing edge.
    toolbar->addStretch(1);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("apps.search"));
    search_->setPlaceholderText(localizedText("Search by name or identifier"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    // The magnifier inside the field is a button for assistive technologies: named apart from the field.
    QAction* magnifier =
        search_->addAction(symbolIcon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    magnifier->setText(localizedText("Search"));
    magnifier->setObjectName(QStringLiteral("apps.search.icon"));
    search_->setMinimumWidth(240);
    search_->setMaximumWidth(320);
    // The view does no filtering itself: the text is handed to the model, and refresh() reads the
    // result back through filteredApplications().
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_->setSearchText(text); });
    toolbar->addWidget(search_);
    refresh_ = borderedButton(localizedText(BuiltInStringKey::actionRefresh), QStringLiteral("apps.refresh"),
                              QStringLiteral("arrow.clockwise"));
    connect(refresh_, &QPushButton::clicked, this, [this] { listApps(); });
    toolbar->addWidget(refresh_);
    column->addLayout(toolbar);

    pages_ = new QStackedWidget;
    gatePage_ = new QWidget;
    gatePage_->setObjectName(QStringLiteral("apps.gatePage"));
    auto* gateLayout = new QVBoxLayout(gatePage_);
    gateLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(gatePage_);
    // The inventory's pointers have no value until this call returns, so it must come before
    // anything that can reach refresh().
    inventory_ = buildInventory();
    pages_->addWidget(inventory_);
    column->addWidget(pages_, 1);

    connect(model_.get(), &ApplicationsViewModel::changed, this, &ApplicationsView::scheduleRefresh);
    // The observer captures this view, so its token is kept for the destructor to end the
    // observation; otherwise a later change of access would call into a destroyed view.
    accessToken_ = context_.access.observers().observe([this] { scheduleRefresh(); });
    // Called directly rather than queued, so the right page is already in place when the
    // constructor returns.
    refresh();
}

// The sheet works on a reference to *model_ and is created for the window, not for this view. It
// is deleted in the body because the members, the model among them, are destroyed only after the
// body ends. With no sheet open the pointer is null and the delete does nothing.
ApplicationsView::~ApplicationsView() {
    context_.access.observers().stopObserving(accessToken_);
    delete sheet_.data();
}

// Builds the inventory's widgets once and connects them. Which of them show, and with what
// content, is left to refresh(), so a card added here needs its visibility set there as well.
QWidget* ApplicationsView::buildInventory() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("apps.inventory"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The zero and the empty detail are placeholders that refresh() overwrites with the model's
    // count and summary.
    header_ = new HeroMetric(QStringLiteral("0"), std::nullopt, localizedText("Installed apps"), QString());
    header_->setObjectName(QStringLiteral("apps.header"));
    header_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(header_);

    // The focus switch: two segments.
    auto* focus = new QWidget;
    focus->setObjectName(QStringLiteral("apps.focus"));
    focus->setAccessibleName(localizedText("Installed apps"));
    auto* segments = new QHBoxLayout(focus);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    focusInstalled_ = borderedButton(localizedText("Installed"), QStringLiteral("apps.focus.installed"));
    focusLeftovers_ = borderedButton(localizedText("Leftovers"), QStringLiteral("apps.focus.leftovers"));
    for (QPushButton* segment : {focusInstalled_, focusLeftovers_}) {
        segment->setCheckable(true);
        // Auto-exclusive buttons exclude those with the same parent, which is why the two segments
        // sit in a widget of their own. A click on the checked segment leaves it checked.
        segment->setAutoExclusive(true);
        segments->addWidget(segment);
    }
    focusInstalled_->setChecked(true);
    // Connected to clicked, which setChecked() does not emit. The setChecked() above therefore
    // starts no refresh() while the page is half built, and those in setFocus() do not call back
    // into it.
    connect(focusInstalled_, &QPushButton::clicked, this, [this] { setFocus(Focus::installed); });
    connect(focusLeftovers_, &QPushButton::clicked, this, [this] { setFocus(Focus::leftovers); });
    segments->addStretch(1);
    column->addWidget(focus);

    leftovers_ = new GlassCard(20, 16);
    leftovers_->setObjectName(QStringLiteral("apps.leftovers"));
    leftovers_->contentLayout()->setSpacing(12);
    leftovers_->contentLayout()->addWidget(new TextLabel(
        localizedText(
            "Installed apps are removed from this list, after a preview. Files left behind by apps you "
            "already removed stay in Clean, as their own category. This switch does not delete anything."),
        {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));
    auto* openClean = borderedButton(localizedText("Open Clean"), QStringLiteral("apps.openClean"),
                                     QStringLiteral("arrow.up.forward.app"));
    connect(openClean, &QPushButton::clicked, this, [this] {
        // The callback may be left empty in the context, and calling an empty std::function
        // throws.
        if (context_.openUrl) context_.openUrl(QStringLiteral("novra://clean"));
    });
    leftovers_->contentLayout()->addWidget(openClean, 0, Qt::AlignLeading);
    column->addWidget(leftovers_);

    success_ = new GlassCard(20, 16);
    success_->setObjectName(QStringLiteral("apps.success"));
    auto* successRow = new QHBoxLayout;
    successRow->setSpacing(8);
    // The mark and the two lines are read as one element; Dismiss stays a button of its own.
    successSummary_ = new AccessibleSummary;
    successSummary_->setObjectName(QStringLiteral("apps.successSummary"));
    auto* summaryRow = new QHBoxLayout(successSummary_);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    summaryRow->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 20, PaletteColor::success),
                          0, Qt::AlignTop);
    auto* successTexts = new QVBoxLayout;
    successTexts->setSpacing(2);
    successText_ =
        new TextLabel(QString(), {.style = TextStyle::callout, .weight = QFont::Medium, .wrap = true});
    successText_->setObjectName(QStringLiteral("apps.successText"));
    successTexts->addWidget(successText_);
    auto* undo = new QHBoxLayout;
    undo->setSpacing(4);
    undo->addWidget(new SymbolLabel(QStringLiteral("arrow.uturn.backward"), 11, PaletteColor::neutral));
    const QString undoText = localizedText("It's in the Trash — you can put it back until you empty it.");
    undo->addWidget(
        new TextLabel(undoText, {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true}),
        1);
    successTexts->addLayout(undo);
    summaryRow->addLayout(successTexts, 1);
    // The line about the Trash is fixed, so it is set once as the value; the accessible name
    // follows the message and is set in refresh().
    successSummary_->setAccessibleValue(undoText);
    successRow->addWidget(successSummary_, 1);
    successRow->addSpacing(8);
    auto* dismiss = new QPushButton;
    dismiss->setObjectName(QStringLiteral("apps.dismissSuccess"));
    dismiss->setIcon(symbolIcon(QStringLiteral("xmark")));
    dismiss->setAccessibleName(localizedText("Dismiss"));
    dismiss->setToolTip(localizedText("Dismiss"));
    makePlainButton(dismiss, QStringLiteral("2px 2px 2px 2px"));
    // The banner is not hidden here: the model drops its message, and refresh() takes the banner
    // away once it finds none.
    connect(dismiss, &QPushButton::clicked, this, [this] { model_->dismissSuccessMessage(); });
    successRow->addWidget(dismiss, 0, Qt::AlignTop);
    success_->contentLayout()->addLayout(successRow);
    column->addWidget(success_);

    error_ = new InlineNotice(NoticeLook::warning());
    error_->setObjectName(QStringLiteral("apps.error"));
    column->addWidget(error_);

    scanning_ = new GlassCard(20, 16);
    scanning_->setObjectName(QStringLiteral("apps.scanning"));
    auto* scanRow = new QHBoxLayout;
    scanRow->setSpacing(12);
    scanRow->addWidget(new NovraSpinner(28, 3), 0, Qt::AlignVCenter);
    auto* scanTexts = new QVBoxLayout;
    scanTexts->setSpacing(2);
    scanTexts->addWidget(new CardLabel(localizedText("Scanning"), QStringLiteral("magnifyingglass")));
    scanTexts->addWidget(
        new TextLabel(localizedText("Reading installed apps…"), {.style = TextStyle::callout}));
    scanRow->addLayout(scanTexts, 1);
    scanRow->addSpacing(8);
    auto* stop = borderedButton(localizedText(BuiltInStringKey::actionStop), QStringLiteral("apps.stop"));
    connect(stop, &QPushButton::clicked, this, [this] { model_->stopScan(); });
    scanRow->addWidget(stop, 0, Qt::AlignVCenter);
    scanning_->contentLayout()->addLayout(scanRow);
    column->addWidget(scanning_);

    // The list and the empty state share this holder with equal stretch. refresh() shows one of
    // them at a time, so the visible one gets the whole room.
    listHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(listHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    listModel_ = new ApplicationListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("apps.list"));
    list_->setAccessibleName(localizedText("Installed apps"));
    // A new listing draws the apps it found arriving and the apps gone leaving, each app known by its
    // path.
    rowMotion_ = new RowMotion(list_, listModel_);
    list_->setModel(listModel_);
    list_->setItemDelegate(new AppsRowDelegate(list_));
    // Lets the view measure one row and use its size for the rest, which holds as long as the
    // delegate gives every row the same height.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Shared by click, activation and context menu. While a preview is being prepared a further
    // request is dropped, so the path and row remembered here stay those of the preview under way.
    // They are stored before preparePreview() because refreshSheet() needs them to return the
    // keyboard when the sheet closes. The row is checked against the model's vector before it is
    // used as an index.
    auto previewRow = [this](const QModelIndex& index) {
        if (!index.isValid() || model_->isPreparingPreview()) return;
        const auto& shown = listModel_->applications();
        const auto row = static_cast<std::size_t>(index.row());
        if (row >= shown.size()) return;
        previewedPath_ = index.data(AppsRowRole::path).toString();
        previewedRow_ = index.row();
        model_->preparePreview(shown[row]);
    };
    connect(list_, &QListView::clicked, this, previewRow);
    // Activation brings the keyboard's Enter to the same preview as the mouse click above.
    connect(list_, &QListView::activated, this, previewRow);
    // For a scroll area the position arrives in viewport coordinates, so indexAt() takes it as it
    // is, and the viewport, not the list, maps it to the screen.
    connect(list_, &QListView::customContextMenuRequested, this, [this, previewRow](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) return;
        QMenu menu(this);
        QAction* preview = menu.addAction(localizedText("Preview Uninstall"));
        preview->setEnabled(!model_->isPreparingPreview());
        // exec() returns null when the menu is dismissed, which never equals the action, so
        // nothing is previewed then.
        if (menu.exec(list_->viewport()->mapToGlobal(at)) == preview) previewRow(index);
    });
    holder->addWidget(list_, 1);
    // Stays empty until refreshEmptyState() first has something to put in it.
    emptyHolder_ = new QVBoxLayout;
    holder->addLayout(emptyHolder_, 1);
    column->addWidget(listHolder_, 1);

    caption_ = new TextLabel(localizedText("Select an app to review its bundle and the leftovers linked by "
                                           "bundle identifier before any removal."),
                             {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
    caption_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(caption_);
    // Takes no room while the list holder, with its stretch of 1, is visible. Under Leftovers the
    // holder is hidden, and this spacer absorbs the height so that the cards stay at the top.
    column->addStretch(0);
    return page;
}

// The history is handed over before a scan may start, and again on each later showing; the scan
// itself is skipped once a listing exists.
void ApplicationsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->configure(context_.history);
    scanIfAllowed();
    // The rows say which apps run: an app may have started or quit while the screen was away.
    if (model_->hasScanned()) model_->readRunning();
}

// The automatic start. Unlike listApps() it never requests a grant, so merely opening the page
// raises no question; without access the gate stays until its button is pressed.
void ApplicationsView::scanIfAllowed() {
    if (appsNeedGrant(context_.access) || model_->hasScanned() || model_->isScanning()) return;
    model_->scanApplications(context_.access.applicationsURL());
}

// Lists again even when a listing exists, which is what Refresh needs. The grant is requested only
// if one is missing, and a refusal ends the call with the present listing untouched. The folder is
// read after the request, so a grant just given is taken into account.
void ApplicationsView::listApps() {
    if (appsNeedGrant(context_.access) && !context_.access.requestGrant()) return;
    model_->scanApplications(context_.access.applicationsURL());
}

// Sets both segments because code may call this without a click. On a switch to Leftovers, Qt
// ignores the first call, as the checked button of an exclusive pair cannot be unchecked; checking
// the second then unchecks the first.
void ApplicationsView::setFocus(Focus focus) {
    focus_ = focus;
    focusInstalled_->setChecked(focus == Focus::installed);
    focusLeftovers_->setChecked(focus == Focus::leftovers);
    refresh();
}

UninstallPreviewSheet* ApplicationsView::previewSheet() const { return sheet_.data(); }

bool ApplicationsView::showsGate() const { return pages_->currentWidget() == gatePage_; }

// A hidden empty state is kept for reuse, so the pointer alone does not tell whether it shows.
// Visibility is judged relative to the inventory, so the answer does not depend on the window
// being on screen.
HeroState* ApplicationsView::emptyState() const {
    return empty_ && empty_->isVisibleTo(inventory_) ? empty_ : nullptr;
}

// The wrong-folder case is tested first, because the access state may still ask for a grant then
// and its general text would hide the more specific one. The last text serves every state that
// needs no grant.
QString ApplicationsView::accessMessage() const {
    if (context_.access.deniedWrongFolder())
        return localizedText(
            "That isn’t the folder Novra asked for. Please select the folder shown in the panel.");
    if (context_.access.state() == FolderGrantState::needsGrant)
        return localizedText(
            "Novra needs permission to see /Applications before it can list what's installed. Nothing is "
            "removed by "
            "granting this.");
    if (context_.access.state() == FolderGrantState::expired)
        return localizedText(
            "Access to /Applications is no longer valid — grant it again to keep listing installed apps.");
    return localizedText(
        "See the apps in /Applications and in your Applications folder. This step is read-only: nothing will "
        "be "
        "removed.");
}

// Merges bursts: three changes within one turn of the event loop lead to one refresh(). With this
// view as the timer's context, a queued call is dropped if the view is destroyed first.
void ApplicationsView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh() runs, so a change raised during it queues another pass instead
        // of being lost.
        refreshQueued_ = false;
        refresh();
    });
}

// Brings every widget in line with the model and may run at any time, also when nothing changed;
// steps with a visible effect, such as banners and row motion, therefore compare with what is
// already shown.
void ApplicationsView::refresh() {
    const ApplicationsViewModel& model = *model_;
    // A running first listing already counts as inventory, where its progress card shows. A
    // repeated listing does not bring the gate back, since hasScanned() holds.
    const bool gate = !model.hasScanned() && !model.isScanning();
    QWidget* page = gate ? gatePage_ : inventory_;
    // The listing's start is a phase change: the gate gives way to the inventory with a cross-fade.
    if (pages_->currentWidget() != page) crossFadeTo(pages_, page);
    refresh_->setEnabled(!model.isScanning());
    if (gate) {
        refreshGate();
    } else if (gate_) {
        // A hidden gate would still ask the stack for its height.
        delete gate_;
        gate_ = nullptr;
    }

    const bool installed = focus_ == Focus::installed;
    const std::vector<InstalledApplication> filtered = model.filteredApplications();
    // The figure counts what the list shows when nothing is searched.
    const QString installedCount = QString::number(model.removableApplications().size());
    header_->setValue(installedCount, std::nullopt);
    // Built from the filtered rows, unlike the figure: with 40 removable apps and a search
    // matching 2, the header keeps 40 and the summary is given 2.
    const QString summary = inventorySummary(!model.searchText().isEmpty(), std::int64_t(filtered.size()));
    header_->setDetail(summary);
    header_->setAccessibleName(localizedText("Installed apps"));
    header_->setAccessibleDescription(installedCount + QStringLiteral(", ") + summary);
    leftovers_->setVisible(!installed);
    // refresh() runs for many reasons, so the prompt is told only when the message differs from
    // the last one seen. A message that goes away is passed on too, as false.
    if (model.successMessage() != shownSuccess_) {
        shownSuccess_ = model.successMessage();
        reviewPrompt_.valueChanged(shownSuccess_.has_value());
    }
    // The success banner comes in from the top edge and leaves by it, fading.
    const bool successShown = model.successMessage().has_value();
    // isHidden() reads the banner's own flag. isVisible() would also be false while the page is
    // off screen, and the banner would then be brought in again at each refresh.
    if (successShown && success_->isHidden()) {
        bannerIn(success_, Qt::TopEdge);
    } else if (!successShown && !success_->isHidden()) {
        bannerOut(success_, Qt::TopEdge);
    }
    successText_->setText(model.successMessage().value_or(QString()));
    successSummary_->setAccessibleName(successText_->text());
    error_->setNotice(model.errorMessage());
    scanning_->setVisible(installed && model.isScanning());
    // Only a change of the listing moves the rows; a search filters them without moving, and rows that
    // come while the page itself fades in (the first listing) come with it.
    const bool listed = model.applications() != listedApplications_;
    if (listed) listedApplications_ = model.applications();
    // Chosen before setApplications() below, so it is in force when the rows change.
    rowMotion_->setKeyRole(listed && !isCrossFading(pages_) ? AppsRowRole::path : -1);
    // The current row stays on its application when the rows change (a new listing, a search), or on
    // the row that took its place.
    const QModelIndex current = list_->currentIndex();
    // Read now because the index looks its data up in the model: after setApplications() the same
    // row may hold another application. The row number is stored in the index itself and can still
    // be read later.
    const QString currentPath = current.data(AppsRowRole::path).toString();
    listModel_->setApplications(filtered);
    listModel_->setRunning(model.runningBundleIDs());
    if (current.isValid() && !list_->currentIndex().isValid()) restoreCurrentRow(currentPath, current.row());
    list_->setEnabled(!model.isPreparingPreview());
    // A listing under way does not count as empty, so "No apps found" does not flash up before the
    // first results.
    const bool empty = filtered.empty() && !model.isScanning();
    listHolder_->setVisible(installed);
    list_->setVisible(!empty);
    if (installed && empty) {
        refreshEmptyState();
    } else if (empty_) {
        empty_->hide();
    }
    // With no app to select, the line about selecting one gives its room to the empty state.
    caption_->setVisible(installed && !empty);
    // Comes last because closing the sheet puts the current row and the focus back on the list,
    // which needs the new rows and the list's final visibility and enabled state.
    refreshSheet();
}

// Replaces the gate only when its message or label changed. Otherwise each refresh would destroy
// the button, and with it the keyboard focus it may hold.
void ApplicationsView::refreshGate() {
    const bool grant = appsNeedGrant(context_.access);
    const QString message = accessMessage();
    const QString label = grant ? localizedText("Continue") : localizedText("List Apps");
    if (gate_ && gate_->messageLabel()->text() == message && gate_->property("label").toString() == label)
        return;
    delete gate_;
    gate_ = new HeroState(QStringLiteral("square.grid.2x2"), PaletteColor::accent, true,
                          localizedText("App Inventory"), message);
    gate_->setObjectName(QStringLiteral("apps.gate"));
    // The card centres itself in what it gets; its wrapped message must not set the window's height.
    gate_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Kept on the widget for the comparison at the next call.
    gate_->setProperty("label", label);
    auto* button = new GradientButtonStyle(label);
    button->setObjectName(QStringLiteral("apps.listApps"));
    button->setIcon(
        symbolIcon(grant ? QStringLiteral("folder.badge.plus") : QStringLiteral("magnifyingglass")));
    connect(button, &QPushButton::clicked, this, [this] { listApps(); });
    gate_->addAction(button);
    gatePage_->layout()->addWidget(gate_);
    gate_->show();
}

// Reuses the widget while its key matches. The search text is part of the key because the title
// quotes it: going from "abc" to "abcd" without a match builds a new one, while a repeated refresh
// shows the old one again.
void ApplicationsView::refreshEmptyState() {
    const ApplicationsViewModel& model = *model_;
    const int kind = !model.searchText().isEmpty() ? kNoMatches : kNoApps;
    const QString key = QString::number(kind) + model.searchText();
    if (empty_ && empty_->property("key").toString() == key) {
        empty_->show();
        return;
    }
    delete empty_;
    if (kind == kNoMatches) {
        empty_ = new HeroState(QStringLiteral("magnifyingglass"), PaletteColor::neutral, false,
                               localizedFilled("No Results for “%@”", model.searchText()),
                               localizedText("Check the spelling or try a new search."));
    } else {
        empty_ = new HeroState(QStringLiteral("square.grid.2x2"), PaletteColor::accent, true,
                               localizedText("No apps found"),
                               localizedText("No applications were found among the desktop's entries, in "
                                             "~/Applications or in ~/.local/bin."));
        auto* again = new GradientButtonStyle(localizedText("List Again"));
        again->setObjectName(QStringLiteral("apps.listAgain"));
        again->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
        connect(again, &QPushButton::clicked, this, [this] { listApps(); });
        empty_->addAction(again);
    }
    empty_->setObjectName(QStringLiteral("apps.empty"));
    empty_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    empty_->setProperty("key", key);
    emptyHolder_->addWidget(empty_);
    empty_->show();
}

// Acts only when the model and the screen disagree: a preview without a sheet opens one, a sheet
// without a preview is closed. In the other two cases nothing happens, so an open sheet survives
// repeated refreshes.
void ApplicationsView::refreshSheet() {
    const bool wanted = model_->preview().has_value();
    if (wanted && !sheet_) {
        sheet_ = new UninstallPreviewSheet(*model_, context_.loc, window());
        sheet_->open();
    } else if (!wanted && sheet_) {
        UninstallPreviewSheet* sheet = sheet_;
        // The pointer is cleared before hide(), so code reached from there already finds no sheet.
        // deleteLater() leaves the deletion to the event loop, which lets a handler of the sheet
        // that is still running finish.
        sheet_.clear();
        sheet->hide();
        sheet->deleteLater();
        // The keyboard goes back to the row the preview was opened from (the window gives it to its
        // focus widget once it is active again), or to the row in its place once the app is gone.
        if (list_->isVisible() && list_->isEnabled()) {
            restoreCurrentRow(previewedPath_, previewedRow_);
            list_->setFocus(Qt::OtherFocusReason);
        }
    }
}

// The path wins over the row number. If the application is gone, the row is capped to the list:
// after the last of five rows (row 4) is removed, min(4, 3) gives row 3, while for a removed row 2
// the following application has moved up into its place.
void ApplicationsView::restoreCurrentRow(const QString& path, int row) {
    const int count = listModel_->rowCount();
    // A negative row means that no row was remembered, and an empty list has nothing to select.
    if (count == 0 || row < 0) return;
    QModelIndex place = listModel_->index(std::min(row, count - 1), 0);
    for (int at = 0; at < count; ++at) {
        const QModelIndex index = listModel_->index(at, 0);
        if (index.data(AppsRowRole::path).toString() == path) {
            place = index;
            break;
        }
    }
    // Moves the current row without emitting clicked or activated, so no new preview is prepared.
    list_->setCurrentIndex(place);
}

}  // namespace novra
