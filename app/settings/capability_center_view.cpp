/*
 * Builds two pages in one stacked layout: a scrolling first page made whole in the constructor,
 * and a permissions page made when its link is pressed and destroyed on the way back. Clicks call
 * the view model, and the model's change signals run refresh methods that read its state again and
 * show, hide or redraw widgets. The access rows keep their widgets for the life of the view, while
 * the diagnostics rows are thrown away and made anew. The refresh methods also run during
 * construction, before `pageFit_` exists, so they test it before each use.
 */
#include "app/settings/capability_center_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/home/real_home.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/localization_manager.h"
#include "app/settings/permission_cards.h"
#include "app/settings/permission_center_view.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/scroll_page_fit.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/dbus_notification_authorization.h"

namespace novra {

namespace {

// Gives an untranslated name for building object names, so they stay the same in every interface
// language. `Kind::home` gives "home", and its row becomes "capabilities.access.home" with
// children such as "capabilities.access.home.revoke".
QString capabilityName(const Capability& capability) {
    switch (capability.kind()) {
        case Capability::Kind::container:
            return QStringLiteral("container");
        case Capability::Kind::home:
            return QStringLiteral("home");
        case Capability::Kind::fullDisk:
            return QStringLiteral("fullDisk");
        case Capability::Kind::root:
            break;
    }
    // Reached through the `break` of `Kind::root`: a root is named after the folder it grants. The
    // `value_or` fallback keeps the expression defined when no root is set.
    return QString::fromUtf8(rawValue(capability.grantedRoot().value_or(GrantedRoot::applications)));
}

// A section: a title over a caption, then its glass card.
GlassCard* capabilitySection(QVBoxLayout* page, const QString& title, const QString& subtitle) {
    // The layouts start without a parent. Qt hands them and their widgets to the page's widget
    // when `page->addLayout` joins the block to the page, so nothing here is deleted by hand.
    auto* block = new QVBoxLayout;
    block->setSpacing(12);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(
        new TextLabel(title, {.style = TextStyle::title3, .weight = QFont::DemiBold, .wrap = true}));
    header->addWidget(
        new TextLabel(subtitle, {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
    block->addLayout(header);
    auto* card = new GlassCard(20, 16);
    block->addWidget(card);
    page->addLayout(block);
    return card;
}

// The switch has no `default`, so a compiler that warns about unhandled enum values can point out
// a new outcome. The empty string after it serves only a value outside the enum.
QString outcomeSymbol(CapabilityProbe::Outcome outcome) {
    switch (outcome) {
        case CapabilityProbe::Outcome::works:
            return QStringLiteral("checkmark.circle.fill");
        case CapabilityProbe::Outcome::degraded:
            return QStringLiteral("exclamationmark.triangle.fill");
        case CapabilityProbe::Outcome::blocked:
            return QStringLiteral("xmark.octagon.fill");
        case CapabilityProbe::Outcome::notApplicable:
            return QStringLiteral("minus.circle.fill");
    }
    return {};
}

// Must cover the same outcomes as `outcomeSymbol`, since a result row combines both. `nullopt`
// means that no tint is asked for, which sets a reading that does not apply apart from the three
// coloured verdicts.
std::optional<Tint> outcomeTint(CapabilityProbe::Outcome outcome) {
    switch (outcome) {
        case CapabilityProbe::Outcome::works:
            return PaletteColor::success;
        case CapabilityProbe::Outcome::degraded:
            return PaletteColor::warning;
        case CapabilityProbe::Outcome::blocked:
            return PaletteColor::danger;
        case CapabilityProbe::Outcome::notApplicable:
            return std::nullopt;
    }
    return std::nullopt;
}

// `Maximum` makes the width hint the upper limit, so the button stays as wide as its text needs
// while the wrapping texts beside it take the spare room.
QPushButton* smallButton(const QString& text, const QString& objectName, const QString& symbol = {}) {
    QPushButton* button = borderedButton(text, objectName, symbol);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// The closures hold references to the settings opener and the permission requester, so both must
// outlive the returned services. `announcer` is left out and stays null, which makes the
// constructor create one of its own.
CapabilityCenterView::Services CapabilityCenterView::standardServices(const SettingsContext& context) {
    SettingsOpener& opener = context.settingsOpener;
    return {
        .capabilities = {
            .probe = [] { return CapabilityProbe::run({realHomeDirectoryURL()}); },
            .copyText =
                [](const QString& text) {
                    QClipboard* clipboard = QGuiApplication::clipboard();
                    clipboard->clear();
                    clipboard->setText(text);
                },
            .openAddress = [&opener](const std::string& address) { opener.openSettings(address, {}); },
        },
        .permissions =
            [&requester = context.permissionRequester] {
                // Runs at each opening of the permissions page: every opening gets a new
                // notification authorization object, while the requester is shared between them.
                return PermissionCenterViewModel::standardServices(
                    requester, std::make_shared<DBusNotificationAuthorization>());
            },
    };
}

CapabilityCenterView::CapabilityCenterView(const SettingsContext& context, QWidget* parent)
    : CapabilityCenterView(context, standardServices(context), parent) {}

// The order matters: the announcer and the model come first because the sections read the model
// while they are built, and `pageFit_` comes last because it needs the finished page. `services`
// has been moved from by the time the body runs, so the body uses `services_`.
CapabilityCenterView::CapabilityCenterView(const SettingsContext& context, Services services, QWidget* parent)
    : QWidget(parent), context_(context), services_(std::move(services)) {
    setObjectName("settings.permissions");
    // An announcer that was passed in is not owned and must outlive the view. `ownAnnouncer_` is
    // filled only when none was given, and `announcer_` points to whichever applies, so later code
    // needs no test.
    if (!services_.announcer) ownAnnouncer_ = std::make_unique<AccessibleAnnouncer>(this);
    announcer_ = services_.announcer ? services_.announcer : ownAnnouncer_.get();
    // Owned by the smart pointer and given no Qt parent. It is destroyed with the members, before
    // the QWidget base deletes the buttons; Qt drops the signal connections when either end goes.
    model_ = std::make_unique<CapabilityCenterViewModel>(
        CapabilityCenterViewModel::Access{context.homeAccess, context.applicationsAccess,
                                          context.grantedRoots, context.capabilities,
                                          context.permissionRequester},
        services_.capabilities);

    // Installed as this widget's own layout, so the pages added to it become children of the view
    // and are freed with it.
    stack_ = new QStackedLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("capabilities.page");
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    capabilitiesPage_ = scroll;
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(18);

    // What Novra can reach.
    GlassCard* access = capabilitySection(
        layout, localizedText(BuiltInStringKey::settingsPermissions),
        localizedText(
            "What Novra can reach on this Mac. Everything here is optional except your Home folder."));
    // Kept as a member because `makeAccessRow` and `rebuildAccessRows` add the rows and dividers
    // to it.
    accessLayout_ = access->contentLayout();
    accessLayout_->setSpacing(10);
    rebuildAccessRows();

    // What this computer allows.
    GlassCard* diagnostics = capabilitySection(
        layout, localizedText("What this Mac allows"),
        localizedText(
            "Measures which system readings work inside the sandbox, right here, instead of guessing."));
    diagnostics->contentLayout()->setSpacing(12);
    diagnosticsCard_ = diagnostics;
    auto* runRow = new QHBoxLayout;
    runRow->setSpacing(8);
    run_ = borderedButton(localizedText("Run diagnostics"), "capabilities.runDiagnostics", "stethoscope");
    runRow->addWidget(run_);
    counts_ = new TextLabel({}, {.style = TextStyle::caption, .tone = TextTone::secondary});
    counts_->setObjectName("capabilities.counts");
    runRow->addWidget(counts_);
    runRow->addStretch();
    copyReport_ = smallButton(localizedText("Copy report"), "capabilities.copyReport", "doc.on.doc");
    runRow->addWidget(copyReport_);
    diagnostics->contentLayout()->addLayout(runRow);
    // The rows get a container of their own, so the whole block can be hidden while there is no
    // report and emptied without touching the button row above it.
    results_ = new QWidget;
    results_->setObjectName("capabilities.results");
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    resultsLayout_->setSpacing(6);
    diagnostics->contentLayout()->addWidget(results_);
    connect(run_, &QPushButton::clicked, model_.get(), &CapabilityCenterViewModel::runDiagnostics);
    connect(copyReport_, &QPushButton::clicked, model_.get(), &CapabilityCenterViewModel::copyReport);
    connect(model_.get(), &CapabilityCenterViewModel::reportChanged, this,
            &CapabilityCenterView::refreshDiagnostics);
    // The button is disabled for as long as a probe runs, so a click cannot ask for a second run
    // on top of the first.
    connect(model_.get(), &CapabilityCenterViewModel::isProbingChanged, this,
            [this] { run_->setEnabled(!model_->isProbing()); });
    // Brings the card to its state before any signal has come. The view is not visible yet, so
    // this takes the direct path without a fade; with no report it hides the counts, the copy
    // button and the results.
    refreshDiagnostics();

    // What Novra leaves to the user.
    GlassCard* limitations = capabilitySection(
        layout, localizedText("What Novra cannot do"),
        localizedText(
            "These need administrator rights, which an App Store app cannot ask for. Listed with what "
            "they fix and where to do them."));
    limitations->contentLayout()->setSpacing(10);
    const std::vector<GuidedAction>& actions = model_->actions();
    for (std::size_t index = 0; index < actions.size(); ++index) {
        const GuidedAction& action = actions[index];
        const QString id = QString::fromStdString(action.id);
        auto* entry = new QWidget;
        // The action's id ends the object names of the entry, its buttons and its hint lines, so
        // ids must be unique for a lookup by name to find the right one.
        entry->setObjectName("capabilities.action." + id);
        auto* entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(0, 4, 0, 4);
        entryLayout->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        auto* icon = new SymbolLabel("info.circle", 20);
        icon->setFixedWidth(26);
        top->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(new TextLabel(QString::fromStdString(action.title),
                                       {.style = TextStyle::callout, .weight = QFont::Medium, .wrap = true}));
        texts->addWidget(
            new TextLabel(QString::fromStdString(action.explanation),
                          {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
        texts->addWidget(
            new TextLabel(CapabilityCenterViewModel::reasonText(action.reason),
                          {.style = TextStyle::caption2, .tone = TextTone::tertiary, .wrap = true}));
        // Made for every action, also for one without a command, and remembered with the action's
        // id so that `refreshCopiedHints` can find the line to show.
        auto* copied =
            new TextLabel(localizedText("Copied — paste it in Terminal to run it yourself."),
                          {.style = TextStyle::caption2, .tint = PaletteColor::success, .wrap = true});
        copied->setObjectName("capabilities.copied." + id);
        copiedLines_.emplace_back(action.id, copied);
        texts->addWidget(copied);
        // The same test decides on the "Open Settings" button below. The two must stay in step, or
        // a button could ask for a guide line that was never made.
        if (CapabilityCenterViewModel::offersSettings(action)) {
            auto* guide =
                new TextLabel(CapabilityCenterViewModel::settingsGuide(action),
                              {.style = TextStyle::caption2, .tint = PaletteColor::accent, .wrap = true});
            guide->setObjectName("capabilities.guide." + id);
            guideLines_.emplace_back(action.id, guide);
            texts->addWidget(guide);
        }
        top->addLayout(texts, 1);
        // The buttons beside the texts, one over the other at the trailing edge.
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(6);
        if (CapabilityCenterViewModel::offersSettings(action)) {
            QPushButton* open =
                smallButton(localizedText("Open Settings"), "capabilities.openSettings." + id, "gearshape");
            // The lambda copies the action, because `action` is a reference into the model's list
            // and the click comes long after this loop has ended.
            connect(open, &QPushButton::clicked, this, [this, action] { model_->openSettings(action); });
            buttons->addWidget(open);
        }
        // The hint is optional, and this test guards the dereference below. The tooltip lets the
        // user read the exact command before copying it.
        if (action.terminalHint) {
            QPushButton* copy =
                smallButton(localizedText("Copy command"), "capabilities.copyCommand." + id, "doc.on.doc");
            copy->setToolTip(QString::fromStdString(*action.terminalHint));
            // Each copy button shows the same text, so the accessible name adds the action's title
            // to tell them apart in a screen reader.
            copy->setAccessibleName(
                localizedFilled("Copy command for %@", QString::fromStdString(action.title)));
            connect(copy, &QPushButton::clicked, this, [this, action] { model_->copyCommand(action); });
            buttons->addWidget(copy);
        }
        // The stretch takes up the height left over, which keeps the buttons at the top when the
        // texts are taller.
        buttons->addStretch();
        top->addLayout(buttons);
        entryLayout->addLayout(top);
        limitations->contentLayout()->addWidget(entry);
        // A divider goes between entries and not after the last: with three actions, indexes 0 and
        // 1 get one and index 2 does not. Adding to the index instead of subtracting from the size
        // also avoids wrapping below zero.
        if (index + 1 < actions.size()) limitations->contentLayout()->addWidget(hairlineDivider(0.3));
    }
    // Both signals lead to the same slot, which sets the copied lines and the guide lines together
    // from the model's current state.
    connect(model_.get(), &CapabilityCenterViewModel::copiedHintChanged, this,
            &CapabilityCenterView::refreshCopiedHints);
    connect(model_.get(), &CapabilityCenterViewModel::guideShownChanged, this,
            &CapabilityCenterView::refreshCopiedHints);
    // Sets the first visibility of the hint lines. Without it, each "Copied" line would appear
    // with the page before anything had been copied.
    refreshCopiedHints();

    // The link to the permissions page.
    auto* link = new GlassCard(20, 16);
    link->setObjectName("capabilities.detailsCard");
    auto* linkRow = new QHBoxLayout;
    auto* details =
        new QPushButton(symbolIcon("list.bullet.rectangle"), localizedText("System permission details"));
    details->setObjectName("capabilities.details");
    makePlainButton(details, "2px 0px 2px 0px");
    details->setFont(textStyleFont(TextStyle::callout));
    linkRow->addWidget(details);
    linkRow->addStretch();
    // The chevron points forward in reading direction. The direction is read once here, so a later
    // change of it does not turn the symbol.
    linkRow->addWidget(
        new SymbolLabel(layoutDirection() == Qt::RightToLeft ? "chevron.left" : "chevron.right", 14));
    link->contentLayout()->addLayout(linkRow);
    layout->addWidget(link);
    layout->addStretch();
    connect(details, &QPushButton::clicked, this, &CapabilityCenterView::openPermissionCenter);
    scroll->setWidget(page);
    // From here on the refresh methods can fit the page. The calls made earlier in this
    // constructor found the pointer null and skipped that step.
    pageFit_ = new ScrollPageFit(scroll);
    stack_->addWidget(scroll);

    // Queued, so the rows change only after control is back in the event loop and not in the
    // middle of the code that emitted the signal. Several queued calls do no harm, since each
    // reads the current state.
    connect(model_.get(), &CapabilityCenterViewModel::accessChanged, this,
            &CapabilityCenterView::rebuildAccessRows, Qt::QueuedConnection);
    connect(model_.get(), &CapabilityCenterViewModel::unrevokableChanged, this,
            &CapabilityCenterView::rebuildAccessRows);
    connect(model_.get(), &CapabilityCenterViewModel::announced, this,
            [this](const QString& text) { announcer_->announce(text); });
}

// Defined here because the header only forward-declares `Announcer`, and destroying the
// `unique_ptr` to it needs the complete type.
CapabilityCenterView::~CapabilityCenterView() = default;

// Qt sends a show event each time the tab appears again, so the flag limits the full disk check to
// the first one. It is set before the call, so a nested show event would not start a second check.
void CapabilityCenterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    model_->refreshFullDiskStatus();
}

// Makes the rows on the first call that gets any, and afterwards only updates them. Rows are
// matched by position, so the model must keep giving the same capabilities in the same order.
void CapabilityCenterView::rebuildAccessRows() {
    const std::vector<CapabilityCenterViewModel::AccessRow> rows = model_->accessRows();
    if (accessRows_.empty()) {
        for (std::size_t index = 0; index < rows.size(); ++index) {
            accessRows_.push_back(makeAccessRow(rows[index]));
            if (index + 1 < rows.size()) accessLayout_->addWidget(hairlineDivider(0.3));
        }
    }
    // Also runs straight after the rows are made, because `makeAccessRow` leaves the visibility of
    // the controls unset. Checking both sizes keeps the index valid in either list if the counts
    // differ.
    for (std::size_t index = 0; index < rows.size() && index < accessRows_.size(); ++index)
        updateAccessRow(accessRows_[index], rows[index]);
    if (pageFit_) pageFit_->fit();
}

// Uses only the fixed parts of `state`, namely the capability and its symbol; whether access
// exists is left to `updateAccessRow`. The returned struct holds plain pointers to widgets that
// belong to the widget tree, so copying or dropping it frees nothing.
CapabilityCenterView::AccessRowWidgets CapabilityCenterView::makeAccessRow(
    const CapabilityCenterViewModel::AccessRow& state) {
    const Capability capability = state.capability;
    const QString name = "capabilities.access." + capabilityName(capability);
    AccessRowWidgets row;
    row.capability = capability;
    row.widget = new QWidget;
    row.widget->setObjectName(name);
    auto* column = new QVBoxLayout(row.widget);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    column->addLayout(line);
    row.icon = new SymbolLabel(QString::fromUtf8(state.symbol), 20);
    row.icon->setFixedWidth(26);
    line->addWidget(row.icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextLabel(QString::fromStdString(capability.title()),
                                   {.style = TextStyle::callout, .weight = QFont::Medium, .wrap = true}));
    texts->addWidget(new TextLabel(QString::fromStdString(capability.explanation()),
                                   {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
    line->addLayout(texts, 1);
    row.granted = new SymbolLabel("checkmark.circle.fill", 16, PaletteColor::success);
    row.granted->setObjectName(name + ".granted");
    row.granted->setAccessibleName(localizedText("Granted"));
    row.granted->setToolTip(localizedText("Granted"));
    line->addWidget(row.granted, 0, Qt::AlignVCenter);
    // Every control is made once and shown by state, so a grant or revoke never drops the focus.
    row.revoke = smallButton(localizedText("Revoke"), name + ".revoke");
    row.revoke->setAccessibleName(localizedFilled("Revoke %@", QString::fromStdString(capability.title())));
    // Captures the local copy of the capability. `state` refers to an element of a list that is
    // gone once `rebuildAccessRows` returns, long before a click.
    connect(row.revoke, &QPushButton::clicked, this, [this, capability] { model_->revoke(capability); });
    line->addWidget(row.revoke, 0, Qt::AlignVCenter);
    // Only the label depends on this: full disk access is turned on in the system's settings, so
    // its button says so. Both kinds of row call the same `grant` of the model.
    const bool settings = capability.kind() == Capability::Kind::fullDisk;
    row.grant = smallButton(localizedText(settings ? "Open Settings" : "Continue"), name + ".grant");
    connect(row.grant, &QPushButton::clicked, this, [this, capability] { model_->grant(capability); });
    line->addWidget(row.grant, 0, Qt::AlignVCenter);
    row.note = new TextLabel(CapabilityCenterViewModel::unrevokableNote(),
                             {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true});
    row.note->setObjectName(name + ".note");
    // The 38 pixels are the icon's 26 plus the 12 of spacing, so the note starts under the texts
    // and not under the icon. Change it together with those two values.
    row.note->setContentsMargins(38, 0, 0, 0);
    column->addWidget(row.note);
    accessLayout_->addWidget(row.widget);
    return row;
}

// Sets everything that varies in a row. With access, the check mark shows, and "Revoke" too if it
// is offered; without access, the grant button shows unless the control is `none`. "Revoke" and
// the grant button are therefore never shown together.
void CapabilityCenterView::updateAccessRow(AccessRowWidgets& row,
                                           const CapabilityCenterViewModel::AccessRow& state) {
    // Read before anything is hidden, because Qt moves the focus away from a widget that gets
    // hidden, and afterwards it would be too late to tell that this row had it.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == row.revoke || focused == row.grant);
    // Passes the present symbol back unchanged, so only the tint follows the access state.
    row.icon->setSymbol(row.icon->symbol(),
                        state.hasAccess ? std::optional<Tint>(PaletteColor::success) : std::nullopt);
    row.granted->setVisible(state.hasAccess);
    row.revoke->setVisible(state.hasAccess && state.offersRevoke);
    row.grant->setVisible(!state.hasAccess && state.control != CapabilityCenterViewModel::Control::none);
    row.note->setVisible(model_->unrevokable() == row.capability);
    // The control that replaced the pressed one takes the focus over.
    if (hadFocus && !focused->isVisibleTo(this)) {
        // `isVisibleTo` looks only at hiding below this view, so the choice is right even when the
        // tab itself is not on screen. After a successful "Revoke" that button is hidden and the
        // grant button, if shown, gets the focus; if neither shows, the focus stays where Qt put
        // it.
        if (row.revoke->isVisibleTo(this)) {
            row.revoke->setFocus(Qt::OtherFocusReason);
        } else if (row.grant->isVisibleTo(this)) {
            row.grant->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Chooses between a fade and a direct redraw. A missing report counts as 0 results: a first report
// with 12 results goes from 0 to 12 and fades if the view is visible, while a second run that
// again gives 12 is redrawn directly.
void CapabilityCenterView::refreshDiagnostics() {
    const auto& report = model_->report();
    const std::size_t count = report ? report->results.size() : 0;
    // A new number of results is drawn along the list spring; the rows are in place at once.
    if (count != shownResults_ && isVisible()) {
        // Stored before the fade starts, so another refresh with the same number goes the direct
        // way instead of starting a second fade.
        shownResults_ = count;
        crossFade(
            diagnosticsCard_, [this] { refreshDiagnosticsNow(); }, Spring::listChange());
        return;
    }
    shownResults_ = count;
    refreshDiagnosticsNow();
}

// Redraws the card from the model's report as it is when this runs, not as it was when a fade was
// asked for.
void CapabilityCenterView::refreshDiagnosticsNow() {
    const auto& report = model_->report();
    counts_->setVisible(report.has_value());
    counts_->setText(model_->countText());
    copyReport_->setVisible(report.has_value());
    results_->setVisible(report.has_value());
    // `takeAt` gives null once the layout is empty, which ends the loop. It only detaches the
    // item, so the row's widget and the item are deleted separately; deleting at once keeps old
    // rows from sitting beside new ones with the same object names.
    while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Without a report there are no rows to make, but the page still has to be fitted, since the
    // parts hidden above change its height.
    if (!report) {
        if (pageFit_) pageFit_->fit();
        return;
    }
    // The system's fixed-width font at the caption size, built once per redraw and shared by all
    // rows.
    const QFont mono = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(textStyleFont(TextStyle::caption2).pointSizeF());
        return font;
    }();
    for (const CapabilityProbe::Result& result : report->results) {
        auto* row = new QWidget;
        row->setObjectName("capabilities.result." + QString::fromStdString(result.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* icon = new SymbolLabel(outcomeSymbol(result.outcome), 14, outcomeTint(result.outcome));
        icon->setFixedWidth(18);
        line->addWidget(icon);
        const QString title = QString::fromStdString(result.title);
        const QString outcome = QString::fromStdString(CapabilityProbe::localizedTitle(result.outcome));
        line->addWidget(new TextLabel(title, {.style = TextStyle::caption, .wrap = true}), 1);
        line->addSpacing(8);
        // Shows the measured sample, or the outcome's title if there is none. `AlignAbsolute`
        // stops Qt from mirroring the side, so the code picks the trailing edge itself: right in a
        // left-to-right layout, left in a right-to-left one.
        auto* sample = new MiddleElidedLabel(
            result.sample ? QString::fromStdString(*result.sample) : outcome,
            {.style = TextStyle::caption2,
             .tone = TextTone::secondary,
             .alignment = Qt::AlignAbsolute | Qt::AlignVCenter |
                          (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight)});
        sample->setFont(mono);
        // The text is set again after the font change, because the place where a text must be
        // elided depends on the font's widths.
        sample->setWholeText(sample->wholeText());
        line->addWidget(sample, 1);
        // Names the outcome in words, since the icon tells it by shape and colour only and a
        // sample takes the place of its title.
        row->setAccessibleName(title + ": " + outcome);
        resultsLayout_->addWidget(row);
    }
    if (pageFit_) pageFit_->fit();
}

// Shows a line only if its action's id equals the one the model holds, so a new copied hint hides
// the line of the action before it. Fitting follows because shown and hidden lines change the
// page's height.
void CapabilityCenterView::refreshCopiedHints() {
    for (const auto& [id, line] : copiedLines_) line->setVisible(model_->copiedHint() == id);
    for (const auto& [id, line] : guideLines_) line->setVisible(model_->guideShown() == id);
    if (pageFit_) pageFit_->fit();
}

// The pointer is tested first, as it is null whenever the permissions page is closed.
bool CapabilityCenterView::showsPermissionCenter() const {
    return centerPage_ && stack_->currentWidget() == centerPage_;
}

// Does nothing while the page is open, so a repeated call cannot stack a second one. Otherwise the
// page is built from scratch and keeps nothing from an earlier opening.
void CapabilityCenterView::openPermissionCenter() {
    if (centerPage_) return;
    centerPage_ = new QWidget;
    centerPage_->setObjectName("permissions.page");
    auto* layout = new QVBoxLayout(centerPage_);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    auto* back = new AccentLinkButton(
        localizedText("Back"), layoutDirection() == Qt::RightToLeft ? "chevron.right" : "chevron.left");
    back->setObjectName("permissions.back");
    layout->addWidget(back, 0, Qt::AlignLeading);
    // `services_.permissions` must hold a function: calling an empty `std::function` throws. The
    // page takes its access objects from `context_`, the view's own copy of the context.
    center_ =
        new PermissionCenterView(context_.homeAccess, context_.applicationsAccess, services_.permissions());
    layout->addWidget(center_, 1);
    connect(back, &QPushButton::clicked, this, &CapabilityCenterView::closePermissionCenter);
    stack_->addWidget(centerPage_);
    stack_->setCurrentWidget(centerPage_);
}

void CapabilityCenterView::closePermissionCenter() {
    if (!centerPage_) return;
    // The first page is made current before the other leaves the stack, so the stack does not have
    // to choose a page itself.
    stack_->setCurrentWidget(capabilitiesPage_);
    stack_->removeWidget(centerPage_);
    // Deleted later and not at once, because this slot can run from the click of the back button,
    // which is a child of this page and must survive until its signal has been handled.
    centerPage_->deleteLater();
    // Cleared right away, although the widgets live until the event loop deletes them, so the page
    // can be opened again at once and `permissionCenter` does not return a page that is about to
    // go.
    centerPage_ = nullptr;
    center_ = nullptr;
}

}  // namespace novra
