/*
 * Runs the Homebrew sheet, from the access gate through scan and review to the outcome. The
 * constructor builds all the pages and the footer once; after that update() derives what is shown
 * from the grant state, the model's phase and its selection. It runs whenever the model reports a
 * change or the root store notifies its observers. Button handlers do not touch other widgets:
 * they call the model or the store, or close the dialog, and the display follows from those
 * notifications.
 */
#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/access/roots/granted_root_store.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/maintenance/model/candidate_selection.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

using HomebrewPhase = HomebrewViewModel::Phase;
using GrantedRootStoreState = GrantedRootStore::State;

// The button has no parent yet; the caller hands it to a HeroState. The identifier becomes the
// object name.
GradientButtonStyle* largeButton(const QString& text, const QString& identifier) {
    auto* button = new GradientButtonStyle(text);
    button->setObjectName(identifier);
    button->setMinimumHeight(36);
    return button;
}

// An expired grant counts like one never given: both lead to the gate, while any other state lets
// the phase decide the page.
bool needsGrant(GrantedRootStoreState state) {
    return state == GrantedRootStoreState::needsGrant || state == GrantedRootStoreState::expired;
}

}  // namespace

// The base class is built first and reads `environment.loc` before the environment is moved into
// the member. The confirmation callback uses environment_ and model_, so it must not run until
// both exist. model_ is built from environment_, which therefore has to be declared ahead of it in
// the class.
HomebrewReclaimView::HomebrewReclaimView(HomebrewSheetEnvironment environment, QWidget* parent)
    : ReviewSheet(
          QStringLiteral("homebrew"), localizedText("Homebrew space"), QSize(kWidth, kHeight),
          environment.loc.isRightToLeft(), [this] { return makeConfirmation(); }, parent),
      environment_(std::move(environment)),
      model_(new HomebrewViewModel(environment_.services, {}, this)) {
    QVBoxLayout* column = this->column();

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    header->addWidget(
        new SymbolLabel(QStringLiteral("shippingbox"),
                        QFontMetrics(textStyleFont(TextStyle::title2)).height(), PaletteColor::accent),
        0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new TextLabel(localizedText("Homebrew space"),
                                    {.style = TextStyle::title3, .weight = QFont::DemiBold}));
    titles->addWidget(new TextLabel(
        localizedText(
            "Novra reads the Homebrew folder directly. No command is run and nothing is uninstalled."),
        {.style = TextStyle::caption, .tone = TextTone::dimmed, .wrap = true}));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(hairlineDivider(0.4));
    addPages();

    // Access gate.
    gate_ = new HeroState(QStringLiteral("lock.open"), PaletteColor::accent, true,
                          localizedText("Homebrew folder access"),
                          localizedText("Homebrew lives outside your Home folder, so macOS needs a separate "
                                        "permission. Nothing is removed by granting it."));
    gate_->setObjectName(QStringLiteral("homebrew.gate"));
    auto* grant = largeButton(localizedText("Continue"), QStringLiteral("homebrew.grant"));
    // Only asks for access. The gate goes away when the store notifies its observers and update()
    // finds that the state no longer needs a grant.
    connect(grant, &QPushButton::clicked, this,
            [this] { environment_.roots.requestGrant(GrantedRoot::homebrew); });
    gate_->addAction(grant);
    pages()->addWidget(gate_);

    // Idle.
    idle_ = new HeroState(
        QStringLiteral("shippingbox"), PaletteColor::accent, true,
        localizedText("Look for reclaimable space"),
        localizedText("Finds cached downloads, versions superseded by the one you have installed, "
                      "and formulae installed as dependencies that nothing needs anymore."));
    idle_->setObjectName(QStringLiteral("homebrew.idle"));
    scan_ = largeButton(localizedText("Scan Homebrew"), QStringLiteral("homebrew.scan"));
    connect(scan_, &QPushButton::clicked, this, &HomebrewReclaimView::startScan);
    idle_->addAction(scan_);
    pages()->addWidget(idle_);

    // Scanning.
    scanning_ = addScanningPage(localizedText("Reading the Homebrew folder…"));
    scanning_->setObjectName(QStringLiteral("homebrew.scanning"));

    // Done.
    reclaimed_ = new HeroState(QStringLiteral("sparkles"), PaletteColor::accent, true,
                               localizedText("Space reclaimed"), QString());
    reclaimed_->setObjectName(QStringLiteral("homebrew.reclaimed"));
    nothing_ = new HeroState(
        QStringLiteral("checkmark.circle"), PaletteColor::accent, true, localizedText("Nothing to reclaim"),
        localizedText("Your Homebrew folder has no cached downloads or superseded versions right now."));
    nothing_->setObjectName(QStringLiteral("homebrew.nothing"));
    // A widget can sit in only one place, so each outcome page gets a Done button of its own. Both
    // carry the same object name, and update() shows one of the two pages at a time.
    for (HeroState* done : {reclaimed_, nothing_}) {
        auto* finish = largeButton(localizedText("Done"), QStringLiteral("homebrew.done"));
        connect(finish, &QPushButton::clicked, this, &QDialog::accept);
        done->addAction(finish);
        pages()->addWidget(done);
    }

    // Review and executing.
    addReviewPage(20);
    selectAllButton()->setTitles("Select All", "Deselect All");
    connect(selectAllButton(), &QAbstractButton::clicked, model_, &HomebrewViewModel::toggleSelectAll);
    // The list is given a lookup into the model instead of a copy of the selection, so there is
    // one selection to keep right. The price is that the list cannot notice a change by itself;
    // update() has to announce it.
    listModel()->setSelection([this](const Uuid& id) { return model_->selection().contains(id); });
    connect(listModel(), &CandidateListModel::itemToggled, model_, &HomebrewViewModel::setSelected);

    errorNotice()->setContentsMargins(20, 0, 20, 8);
    // Placed in the column and not on a page, so a notice stays visible whichever page is showing.
    column->addWidget(errorNotice());

    footerDivider_ = hairlineDivider(0.4);
    column->addWidget(footerDivider_);

    // Footer.
    footer_ = new QWidget;
    auto* footer = new QHBoxLayout(footer_);
    footer->setContentsMargins(16, 16, 16, 16);
    selected_ = new TextLabel(QString(), {.style = TextStyle::callout, .tone = TextTone::dimmed});
    selected_->setFont(systemFont(textStyleFont(TextStyle::callout).pointSizeF()));
    selected_->setObjectName(QStringLiteral("homebrew.selected"));
    footer->addWidget(selected_);
    footer->addStretch();
    close_ = new QPushButton(localizedText("Close"));
    close_->setObjectName(QStringLiteral("homebrew.close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close_);
    // Built without a title, since the title carries the count and size of the selection; update()
    // fills it in.
    move_ = new DestructiveGradientButtonStyle(QString());
    move_->setObjectName(QStringLiteral("homebrew.moveToTrash"));
    // Only raises the flag in the model. The sheet itself is opened by the handler of `changed`
    // below, which keeps the model's flag and the visible sheet in step.
    connect(move_, &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    footer->addWidget(move_);
    column->addWidget(footer_);

    // One signal stands for any change in the model, so the whole view is derived again each time
    // and the confirmation is then opened or closed to match its flag.
    connect(model_, &HomebrewViewModel::changed, this, [this] {
        update();
        showConfirmation(model_->showConfirmation());
    });
    // Access can change without any change in the model, so the store needs an observer of its
    // own. The token is kept for the destructor.
    rootsToken_ = environment_.roots.observers().observe([this] { update(); });
    // No notification has come yet, so this first call picks the starting page and fills in the
    // texts left empty above.
    update();
}

// The observer captures `this`. Left registered, it would call update() on a destroyed view at the
// next change of access.
HomebrewReclaimView::~HomebrewReclaimView() { environment_.roots.observers().stopObserving(rootsToken_); }

QWidget* HomebrewReclaimView::accessGate() const { return gate_; }

// Hands over the history before the base class handles the event, and does so again at each
// showing, not just the first.
void HomebrewReclaimView::showEvent(QShowEvent* event) {
    model_->configure(environment_.history);
    QDialog::showEvent(event);
}

// Done, Close and Escape all end in hiding the dialog, so cancelling here covers every one of them
// without a call in each handler.
void HomebrewReclaimView::hideEvent(QHideEvent* event) {
    model_->cancel();
    QDialog::hideEvent(event);
}

void HomebrewReclaimView::startScan() { model_->startScan(environment_.roots); }

// Hides QWidget::update(), so a call inside this class rebuilds the displayed state and does not
// merely ask for a repaint. It can be called at any time and as often as needed. The page is
// chosen first because the footer's visibility further down depends on it.
void HomebrewReclaimView::update() {
    const HomebrewPhase phase = model_->phase();
    const AppLanguage language = environment_.loc.effectiveLanguage();
    // A new phase cross-fades in along the phase spring.
    const auto show = [this](QWidget* page) {
        // update() also runs for changes that keep the page, such as ticking a row; without this
        // test each of them would start the fade again. The footer code reads currentWidget()
        // right afterwards, so crossFadeTo() has to switch the page at once, not when the fade
        // ends.
        if (pages()->currentWidget() != page) crossFadeTo(pages(), page, Spring::phaseChange());
    };
    // Missing access outranks the phase: if the grant expires during review, the gate replaces the
    // list although the phase is still review.
    if (needsGrant(environment_.roots.state(GrantedRoot::homebrew))) {
        show(gate_);
    } else if (phase == HomebrewPhase::idle) {
        show(idle_);
    } else if (phase == HomebrewPhase::scanning) {
        show(scanning_);
    } else if (phase == HomebrewPhase::done) {
        // The done phase has two faces: without results there is nothing to report, otherwise the
        // freed size is shown. The message is set before the page is shown, so the fade never
        // starts with an old figure.
        if (model_->results().empty()) {
            show(nothing_);
        } else {
            reclaimed_->messageLabel()->setText(
                localizedText("%@ moved to the Trash.", {byteCountInSentence(model_->freedBytes())}));
            show(reclaimed_);
        }
    } else {
        // Review and executing share this page, so the list stays in view while the items are
        // being moved.
        show(reviewPage());
    }

    // Moving the items out is right only as long as buildSections() returns a fresh vector; if it
    // came to return a reference to stored sections, this loop would empty them.
    std::vector<CandidateListModel::Group> groups;
    for (HomebrewViewModel::Section& section : model_->buildSections())
        groups.push_back({section.title, std::move(section.items)});
    listModel()->setGroups(std::move(groups));
    // Needed even when the groups are unchanged, because the list reads the selection through its
    // lookup and has to be told to ask again.
    listModel()->selectionChanged();
    // Locks the list during the move, so the ticks cannot drift from what is being moved.
    listModel()->setInteractive(phase != HomebrewPhase::executing);
    // The empty selection is tested first. If nothing is selectable both sets are empty and would
    // compare equal, giving `all` for a list with no ticks. With three selectable items, none
    // ticked gives none, two give partial and three give all.
    selectAllButton()->setState(model_->selection().empty() ? BulkSelectionState::none
                                : model_->selection() == model_->selectableIDs()
                                    ? BulkSelectionState::all
                                    : BulkSelectionState::partial);
    // The outcome's Done is its one way out; the footer makes way for it.
    const bool outcome = pages()->currentWidget() == reclaimed_ || pages()->currentWidget() == nothing_;
    // The outcome is told from the page and not the phase. If access is lost after the move, the
    // gate covers the outcome page, and the footer with Close has to stay because the Done button
    // is out of view.
    close_->setVisible(!outcome);
    footer_->setVisible(!outcome);
    footerDivider_->setVisible(!outcome);

    // The selected size stays visible during the move, while the move button shows in review only,
    // so a second move cannot be started from it.
    const bool listing = phase == HomebrewPhase::review || phase == HomebrewPhase::executing;
    const std::int64_t count = static_cast<std::int64_t>(model_->selectedCandidates().size());
    selected_->setText(localizedText("%@ selected", {byteCountInSentence(model_->selectedBytes())}));
    selected_->setVisible(listing);
    move_->setText(QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language)));
    move_->setVisible(phase == HomebrewPhase::review);
    // With nothing selected the button stays in place but cannot open a confirmation for zero
    // items.
    move_->setEnabled(count > 0);
    // A list of a scan that came back stopped says so, unless there is an error to tell.
    const bool partial = listing && model_->isPartialScan();
    // An error wins over the partial list text, and when neither applies the empty value clears an
    // earlier notice.
    errorNotice()->setNotice(model_->errorMessage() ? model_->errorMessage()
                             : partial              ? std::optional(localizedText(kPartialListText))
                                                    : std::nullopt);
}

// Called back by ReviewSheet when a confirmation is wanted. Count and size are read at that moment
// and stay fixed in the sheet's texts. This is the one place in the view that starts the move;
// cancelling just lowers the flag that the move button raised.
DestructiveConfirmationSheet* HomebrewReclaimView::makeConfirmation() {
    const AppLanguage language = environment_.loc.effectiveLanguage();
    const std::int64_t count = static_cast<std::int64_t>(model_->selectedCandidates().size());
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(
            "Everything goes to the Trash — nothing is deleted permanently. Homebrew downloads what it "
            "needs again."),
        QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language)),
        QStringLiteral("homebrew.confirmMove"), [this] { model_->execute(); },
        [this] { model_->setShowConfirmation(false); }, this);
    sheet->setObjectName(QStringLiteral("homebrew.confirmation"));
    return sheet;
}

}  // namespace novra
