/*
 * Shows the onboarding steps in a centred panel with a header, a scrolling page and a footer of
 * buttons. The model knows the current step and what is granted; clicks call the model, and its
 * `changed` signal runs refresh(), which builds the page and the footer anew from the model's
 * answers. Because the widgets are replaced and not updated, the scroll position and the keyboard
 * focus are read before the rebuild and put back after it. The `finished` signal reaches the
 * application's callback through the event loop.
 */
#include "app/shell/onboarding/onboarding_flow_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/language/text_format.h"
#include "app/shell/onboarding/onboarding_components.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/promise_row.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr int kPanelSize = 620;  // the panel's width at most, and its height unless a step needs more

// A column whose texts are centred (or leading-aligned) with `spacing` between its elements.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    // The side margins equal those of the header and the footer, so all three share the same left
    // and right edges.
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* stepTitle(const QString& text, Qt::Alignment alignment = Qt::AlignHCenter) {
    auto* title = new TextLabel(text, {.style = TextStyle::title,
                                       .weight = QFont::DemiBold,
                                       .wrap = true,
                                       .alignment = alignment | Qt::AlignVCenter});
    title->setObjectName("onboarding.title");
    return title;
}

QLabel* stepBody(const QString& text, Qt::Alignment alignment = Qt::AlignHCenter) {
    return new TextLabel(text, {.style = TextStyle::body,
                                .tone = TextTone::secondary,
                                .wrap = true,
                                .alignment = alignment | Qt::AlignVCenter});
}

// A card of promise rows, `spacing` apart.
GlassCard* promiseCard(const std::vector<std::pair<QString, QString>>& rows, int spacing) {
    auto* card = new GlassCard(20, 16);
    card->contentLayout()->setSpacing(spacing);
    for (const auto& [symbol, text] : rows) {
        card->contentLayout()->addLayout(promiseRow(symbol, text, TextStyle::body));
    }
    return card;
}

// A label with a leading symbol, both in `tint`.
QWidget* statusLabel(const QString& symbol, const QString& text, PaletteColor tint, TextStyle style,
                     QFont::Weight weight) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new TextLabel(text, {.style = style, .weight = weight, .tint = tint});
    // The symbol is sized from the text's font: an ascent of 12 gives a symbol of 14.
    row->addWidget(new SymbolLabel(symbol, QFontMetrics(label->font()).ascent() + 2, tint));
    row->addWidget(label);
    return box;
}

// The name depends on the permission alone, so it is the same after each rebuild and placeFocus()
// can find the button again. The raw value's length is passed along with its data, so no
// terminating zero is needed.
QString permissionButtonName(PermissionID id) {
    return QStringLiteral("onboarding.permission.") +
           QString::fromUtf8(rawValue(id).data(), static_cast<int>(rawValue(id).size()));
}

// "home", "applications", "homebrew", "externalVolumes", "fullDisk".
QString summaryRowName(const Capability& capability) {
    if (const auto root = capability.grantedRoot()) return QString::fromUtf8(rawValue(*root).data());
    return capability.kind() == Capability::Kind::home ? QStringLiteral("home") : QStringLiteral("fullDisk");
}

}  // namespace

OnboardingProgressBar::OnboardingProgressBar(QWidget* parent) : QWidget(parent) {
    // paintEvent() rounds the corners by half the height, so 4 gives round ends with a radius of
    // 2.
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingProgressBar::setProgress(int stepIndex, int stepCount) {
    index_ = stepIndex;
    // At least 1, because paintEvent() divides by the count; an empty list of steps then draws one
    // capsule over the full width.
    count_ = std::max(1, stepCount);
    // The index counts from 0 and the spoken text from 1: index 2 of 7 reads "Step 3 of 7".
    setAccessibleName(localizedText("Step %lld of %lld", {index_ + 1, count_}));
    update();
}

void OnboardingProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr qreal kGap = 6;
    // The gaps are taken off first and the rest is shared equally: 564 points and 4 steps leave
    // 564 - 18 = 546, so each capsule is 136.5 wide.
    const qreal width = (this->width() - kGap * (count_ - 1)) / count_;
    QColor rest = secondaryTextColor(this);
    // Scales the alpha the colour already has, so a text colour that is itself translucent gets
    // fainter still.
    rest.setAlphaF(rest.alphaF() * 0.25f);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int index = 0; index < count_; ++index) {
        // Counted from the leading edge. Painter coordinates do not mirror with the layout
        // direction, so right-to-left is worked out by hand: in the 564-point bar the first
        // capsule starts at 564 - 0 - 136.5 = 427.5.
        const qreal offset = index * (width + kGap);
        const QRectF capsule(rtl ? this->width() - offset - width : offset, 0, width, height());
        // The current step counts as reached, so the first step already shows one filled capsule.
        painter.setBrush(index <= index_ ? Palette::accent(this) : rest);
        painter.drawRoundedRect(capsule, height() / 2.0, height() / 2.0);
    }
}

// Builds the frame that stays for the view's whole life; later only the page inside `scroll_` and
// the button row in the footer are exchanged. The widgets are made without a parent and get one
// when a layout or the scroll area takes them in.
OnboardingFlowView::OnboardingFlowView(OnboardingFlowViewModel::Services services,
                                       std::function<void()> onFinish, QWidget* parent)
    : WindowBackground(parent),
      model_(new OnboardingFlowViewModel(std::move(services), this)),
      onFinish_(std::move(onFinish)),
      back_(new QPushButton(localizedText("Back"))),
      progress_(new OnboardingProgressBar),
      scroll_(new QScrollArea),
      footer_(new QHBoxLayout) {
    setObjectName("onboarding");

    back_->setObjectName("onboarding.back");
    back_->setFont(textStyleFont(TextStyle::body));
    progress_->setObjectName("onboarding.progress");

    auto* header = new QWidget;
    header_ = header;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(28, 20, 28, 14);
    headerLayout->setSpacing(10);
    auto* backRow = new QHBoxLayout;
    backRow->setContentsMargins(0, 0, 0, 0);
    backRow->addWidget(back_);
    backRow->addStretch(1);
    auto* backHolder = new QWidget;
    // The Back button is hidden when there is no way back; the fixed height keeps the progress bar
    // from jumping when it comes and goes.
    backHolder->setFixedHeight(24);
    backHolder->setLayout(backRow);
    headerLayout->addWidget(backHolder);
    headerLayout->addWidget(progress_);

    scroll_->setObjectName("onboarding.scroll");
    // The page follows the width of the viewport, so its texts wrap, which fits with the
    // horizontal scroll bar being switched off below.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* footer = new QWidget;
    footerBar_ = footer;
    footer->setLayout(footer_);
    footer_->setContentsMargins(28, 16, 28, 16);
    footer_->setSpacing(0);
    // This stretch stays the first item of the footer and pushes the button row, which
    // rebuildFooter() appends after it, to the trailing edge.
    footer_->addStretch(1);

    auto* panel = new QWidget;
    panel->setObjectName("onboarding.panel");
    // The height is only a first value: fitPanelHeight() raises it for a step that needs more.
    panel->setMaximumSize(kPanelSize, kPanelSize);
    panel_ = panel;
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(header);
    panelLayout->addWidget(hairlineDivider());
    panelLayout->addWidget(scroll_, 1);
    panelLayout->addWidget(hairlineDivider());
    panelLayout->addWidget(footer);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(panel, 100);
    row->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    // The panel gets nearly all the height up to its maximum; what is left over is split evenly
    // above and below it.
    outer->addLayout(row, 100);
    outer->addStretch(1);

    connect(back_, &QPushButton::clicked, model_, &OnboardingFlowViewModel::goBack);
    connect(model_, &OnboardingFlowViewModel::changed, this, &OnboardingFlowView::refresh);
    connect(model_, &OnboardingFlowViewModel::finished, this, [this] {
        // Queued, so the application may replace (and delete) this view when it is told.
        QTimer::singleShot(0, this, [this] {
            if (onFinish_) onFinish_();
        });
    });
    // `shownIndex_` is still empty here, so the first page is put in place without a cross-fade.
    refresh();
}

// The result becomes part of the page's object name, "onboarding.step.home" for example, so a
// changed string also changes how the page is found.
const char* OnboardingFlowView::stepName(Step step) {
    switch (step) {
        case Step::welcome:
            return "welcome";
        case Step::home:
            return "home";
        case Step::applications:
            return "applications";
        case Step::homebrew:
            return "homebrew";
        case Step::volumes:
            return "volumes";
        case Step::systemPermissions:
            return "systemPermissions";
        case Step::summary:
            return "summary";
    }
    // Reached only by a value that is none of the enumerators above.
    return "welcome";
}

// Runs each time the view is shown, also when a minimised window comes back, so the list of steps
// is checked again then. The page itself is redrawn only if the model reports a change.
void OnboardingFlowView::showEvent(QShowEvent* event) {
    WindowBackground::showEvent(event);
    model_->redetectSteps();
}

void OnboardingFlowView::changeEvent(QEvent* event) {
    WindowBackground::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) {
        // Colours and mirrored symbols are baked into the step's labels.
        if (!refreshQueued_) {
            // Several such events before the event loop runs again lead to a single rebuild.
            refreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                // An empty index differs from every real one, so refresh() takes the step as new,
                // but it skips the cross-fade, which needs a former index. The page therefore
                // starts at the top again, and focus inside the view moves to the footer.
                shownIndex_.reset();
                refresh();
            });
        }
    }
}

// The order of the steps matters. Focus and scroll position come from the old widgets, so they are
// read first; the height is measured on the new page, so it is fitted after the exchange; and the
// focus is set last, because its target may be a button that was only just made.
void OnboardingFlowView::refresh() {
    const int index = model_->stepIndex();
    const bool stepChanged = shownIndex_ != index;
    // Where the keyboard was: the step and its buttons are built anew below.
    const QWidget* focus = window()->focusWidget();
    // No focus at all counts as inside, so the keyboard gets a starting point. Focus elsewhere in
    // the window is left where it is.
    const bool focusInside = !focus || isAncestorOf(focus);
    // Kept as a name and not as a pointer, because the widget itself is about to be replaced by a
    // new one of the same name.
    const QString focusName = focus ? focus->objectName() : QString();
    back_->setVisible(model_->canGoBack());
    // Colours are baked into the style sheets, so they are set again with each refresh.
    makePlainButton(back_, "2px 4px");
    makeQuietScrollArea(scroll_);
    // The chevron points against the reading direction, so it is chosen here with each refresh,
    // and a change of direction turns it round.
    back_->setIcon(tintedSymbolIcon(layoutDirection() == Qt::RightToLeft ? "chevron.right" : "chevron.left",
                                    secondaryTextColor(back_)));
    progress_->setProgress(index, static_cast<int>(model_->steps().size()));

    // The old content may hold the button whose click led here, so it goes once the click is done.
    const int keptScroll = stepChanged ? 0 : scroll_->verticalScrollBar()->value();
    const auto replaceStep = [this] {
        // takeWidget() hands the page over to the caller, so it would leak without deleteLater().
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        QWidget* page = buildStep(model_->currentStep());
        page->setObjectName(QStringLiteral("onboarding.step.") + stepName(model_->currentStep()));
        page->setAutoFillBackground(false);
        scroll_->setWidget(page);
        page->show();  // a widget added to a shown parent would otherwise only show from the event loop
    };
    // A new step cross-fades in along the phase spring; the same step is redrawn in place.
    if (stepChanged && shownIndex_)
        crossFade(scroll_, replaceStep, Spring::phaseChange());
    else
        replaceStep();
    if (keptScroll > 0) {
        // setValue() clamps to the bar's range, and the range fits the new page only once that
        // page has been laid out. Set right here, a position of 120 could be cut to a smaller one,
        // so it waits for the event loop.
        QTimer::singleShot(0, scroll_,
                           [bar = QPointer<QScrollBar>(scroll_->verticalScrollBar()), keptScroll] {
                               if (bar) bar->setValue(keptScroll);
                           });
    }
    // Set only now, since the choice between fading and redrawing above still needed the former
    // value.
    shownIndex_ = index;
    rebuildFooter();
    fitPanelHeight();
    // An empty name sends placeFocus() straight to the footer, which is what a new step wants.
    if (focusInside) placeFocus(stepChanged ? QString() : focusName);
}

// Tries the control named `kept`, then the first usable button of the page, then the footer. When
// "Set up" has turned into "Granted", the status carries another name, so the first search finds
// nothing and the next usable button on the page, counted from its top, gets the focus.
void OnboardingFlowView::placeFocus(const QString& kept) {
    // Accepts null, so a failed search can be passed in directly. A button disabled during a
    // running request is passed over too.
    const auto usable = [](QWidget* widget) {
        return widget && widget->isVisibleTo(widget->window()) && widget->isEnabled() &&
               (widget->focusPolicy() & Qt::TabFocus);
    };
    // The same control again when it is still there; where it became a status ("Set up" turned
    // "Granted"), the step's next control; on a new step, the button that goes on.
    QWidget* target = nullptr;
    if (!kept.isEmpty()) {
        if (auto* same = findChild<QWidget*>(kept); usable(same)) target = same;
        if (!target && scroll_->widget()) {
            for (auto* control : scroll_->widget()->findChildren<QAbstractButton*>()) {
                if (usable(control)) {
                    target = control;
                    break;
                }
            }
        }
    }
    if (!target && footerButtons_) {
        const auto buttons = footerButtons_->findChildren<QPushButton*>();
        // Goes backwards because rebuildFooter() adds Skip before the primary button. On a step
        // with no usable primary button, Skip is what remains.
        for (auto it = buttons.rbegin(); it != buttons.rend() && !target; ++it) {
            if (usable(*it)) target = *it;  // the last one: the step's primary button
        }
    }
    // With no usable control at all the focus is left as it is.
    if (target) target->setFocus(Qt::OtherFocusReason);
}

// Lets the panel grow beyond its usual height so that a long page need not scroll. With a header
// of 100, a footer of 70, a page of 500 and no frame, 672 are needed and become the maximum; a
// page of 400 needs 572 and the maximum stays 620. In a smaller window the page scrolls.
void OnboardingFlowView::fitPanelHeight() {
    QWidget* page = scroll_->widget();
    if (!page) return;
    // The panel's widest size less a vertical scroll bar. Texts wrap a little earlier at this
    // width, so the measured height is sooner too large than too small.
    const int width = kPanelSize - scroll_->verticalScrollBar()->sizeHint().width();
    // The wrapped labels make a page's height depend on its width, and sizeHint() alone would not
    // answer for the width chosen above.
    const int pageHeight =
        page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    const int needed = header_->sizeHint().height() + footerBar_->sizeHint().height() + pageHeight +
                       2 * scroll_->frameWidth() + 2;  // and the two dividers
    panel_->setMaximumHeight(std::max(kPanelSize, needed));
}

// The buttons sit in a widget of their own, so one call hides or deletes them all and the footer's
// leading stretch stays. The old row is deleted later because the click being handled may come
// from one of its buttons.
void OnboardingFlowView::rebuildFooter() {
    if (footerButtons_) {
        footerButtons_->hide();
        footerButtons_->deleteLater();
    }
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (model_->showsSkip()) {
        auto* skip = new QPushButton(localizedText("Skip"));
        skip->setObjectName("onboarding.skip");
        skip->setFont(textStyleFont(TextStyle::callout, QFont::Medium));
        makePlainButton(skip, "9px 16px 9px 16px");
        // Skip makes the same call as Continue: the model moves on and is told nothing about the
        // skipped permission.
        connect(skip, &QPushButton::clicked, model_, &OnboardingFlowViewModel::advance);
        row->addWidget(skip);
    }
    // Stays null for `none`, and the footer then holds Skip or nothing.
    GradientButtonStyle* primary = nullptr;
    switch (model_->primaryAction()) {
        case OnboardingFlowViewModel::PrimaryAction::none:
            break;
        case OnboardingFlowViewModel::PrimaryAction::advance:
            primary = new GradientButtonStyle(localizedText("Continue"));
            primary->setObjectName("onboarding.continue");
            connect(primary, &QPushButton::clicked, model_, &OnboardingFlowViewModel::advance);
            break;
        case OnboardingFlowViewModel::PrimaryAction::finish:
            primary = new GradientButtonStyle(localizedText("Start Using Novra"));
            primary->setObjectName("onboarding.start");
            connect(primary, &QPushButton::clicked, model_, &OnboardingFlowViewModel::finish);
            break;
        case OnboardingFlowViewModel::PrimaryAction::chooseFolder: {
            const Step step = model_->currentStep();
            primary =
                new GradientButtonStyle(localizedText(step == Step::home ? "Choose Home Folder…" : "Choose"));
            primary->setObjectName("onboarding.choose");
            primary->setIcon(QIcon(symbolPixmap("folder", 16, Palette::onGradient(), devicePixelRatioF())));
            primary->setIconSize(QSize(16, 16));
            // Dereferenced without a check, so the model may report `chooseFolder` only for a step
            // that has a capability. The copy is captured by value, because the button lives on
            // after this function returns.
            const Capability capability = *OnboardingFlowViewModel::capabilityOf(step);
            connect(primary, &QPushButton::clicked, model_,
                    [this, capability] { model_->requestAccess(capability); });
            break;
        }
    }
    if (primary) {
        // The large control size.
        primary->setFont(textStyleFont(TextStyle::headline, QFont::DemiBold));
        primary->setDefault(true);
        row->addWidget(primary);
    }
    footer_->addWidget(buttons);
    // Shown here and not left to the event loop, because placeFocus() follows in the same refresh
    // and passes over hidden buttons.
    buttons->show();
    footerButtons_ = buttons;
}

QWidget* OnboardingFlowView::buildStep(Step step) {
    // Every step with a capability shares one page layout, so this test comes before the switch. A
    // step with neither a capability nor a case below gets the welcome page.
    if (const auto capability = OnboardingFlowViewModel::capabilityOf(step))
        return buildFolderStep(*capability);
    switch (step) {
        case Step::systemPermissions:
            return buildSystemPermissions();
        case Step::summary:
            return buildSummary();
        default:
            return buildWelcome();
    }
}

QWidget* OnboardingFlowView::buildWelcome() {
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page, 16);
    // The colour is painted into the pixmap when the page is built, so a change of appearance
    // shows only because changeEvent() has the page built again.
    layout->addWidget(sparklesLabel(44, Palette::accent(Palette::applicationAppearance())), 0,
                      Qt::AlignHCenter);
    layout->addWidget(stepTitle(localizedText("Before Novra can help, macOS needs your permission")));
    layout->addWidget(
        stepBody(localizedText("macOS keeps apps away from your files until you allow it. The next steps ask "
                               "for what Novra needs — one "
                               "at a time, with the reason for each.")));
    layout->addWidget(promiseCard(
        {{"eye", localizedText("Granting access lets Novra look. It never removes anything on its own.")},
         {"list.bullet.rectangle", localizedText("Review the selected items before Novra removes anything.")},
         {"arrow.uturn.backward",
          localizedText("You can revoke any permission later in Settings ▸ Permissions.")},
         {"lock.shield", localizedText("You stay in control of which access you grant.")}},
        10));
    // Takes up the spare height, which keeps the content together at the top of a page taller than
    // its texts.
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingFlowView::buildFolderStep(const Capability& capability) {
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page, 16);
    // Read once, so the symbol's colour and the lower part of the page agree. A granted folder
    // ends in a status; one that is not granted may show the wrong-folder warning and, for home, a
    // note on what is lost without it.
    const bool granted = model_->hasAccess(capability);
    layout->addWidget(new SymbolLabel(OnboardingFlowViewModel::stepSymbol(capability), 40,
                                      granted ? PaletteColor::success : PaletteColor::accent),
                      0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(stepTitle(QString::fromStdString(capability.title())));
    texts->addWidget(stepBody(QString::fromStdString(capability.explanation())));
    layout->addLayout(texts);
    std::vector<std::pair<QString, QString>> lines;
    // The feature lines are keys for the translation, so they pass through localizedText(), while
    // the capability's title and explanation above are used as they come.
    for (std::string_view line : OnboardingFlowViewModel::featureLines(capability)) {
        lines.emplace_back("checkmark", localizedText(line));
    }
    layout->addWidget(promiseCard(lines, 10));
    if (granted) {
        QWidget* status = statusLabel("checkmark.circle.fill", localizedText("Granted"),
                                      PaletteColor::success, TextStyle::callout, QFont::Medium);
        status->setObjectName("onboarding.granted");
        layout->addWidget(status, 0, Qt::AlignHCenter);
    } else {
        if (model_->showsWrongFolder(capability)) layout->addWidget(wrongFolderWarning(TextStyle::callout));
        if (capability.kind() == Capability::Kind::home) {
            QLabel* note =
                stepBody(localizedText("Without this, every screen will correctly show as empty — Novra "
                                       "would not be able to read anything."));
            note->setFont(textStyleFont(TextStyle::callout));
            note->setObjectName("onboarding.homeNote");
            layout->addWidget(note);
        }
    }
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingFlowView::buildSystemPermissions() {
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page, 14);
    layout->addWidget(stepTitle(localizedText("Choose additional access"), Qt::AlignLeading));
    layout->addWidget(
        stepBody(localizedText("Each permission unlocks a specific feature. Choose only what you need "
                               "now; you can change it later in Settings."),
                 Qt::AlignLeading));
    // One row for each permission, built from what the model answers now. A grant that arrives
    // later shows once `changed` leads to the next rebuild.
    for (const PermissionItem& item : model_->permissionItems()) {
        auto* rowWidget = new InsetPanel;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(new TextLabel(QString::fromStdString(item.title),
                                       {.style = TextStyle::body, .weight = QFont::DemiBold, .wrap = true}));
        texts->addWidget(
            new TextLabel(QString::fromStdString(item.unlockedFeature),
                          {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));
        row->addLayout(texts, 1);
        row->addSpacing(8);
        if (model_->isPermissionGranted(item.id)) {
            // Nothing is left to set up: a status, not a button that would do nothing.
            QWidget* status = statusLabel("checkmark.circle.fill", localizedText("Granted"),
                                          PaletteColor::success, TextStyle::callout, QFont::Medium);
            // The suffix keeps the status apart from the button it replaces, so a search for the
            // button's name does not end at a label.
            status->setObjectName(permissionButtonName(item.id) + QStringLiteral(".granted"));
            status->setToolTip(QString::fromStdString(item.justification));
            row->addWidget(status, 0, Qt::AlignVCenter);
        } else {
            auto* button = new GradientButtonStyle(localizedText("Set up"));
            button->setObjectName(permissionButtonName(item.id));
            // The visible text is the same in each row; the permission's title in the accessible
            // name tells the buttons apart for a screen reader.
            button->setAccessibleName(localizedFilled("Set up %@", QString::fromStdString(item.title)));
            button->setFont(textStyleFont(TextStyle::callout, QFont::DemiBold));  // the small control size
            button->setToolTip(QString::fromStdString(item.justification));
            // While one request runs, the buttons of all rows are disabled, so a second one cannot
            // be started from this page. They come back with the rebuild after it.
            button->setEnabled(!model_->isRequestingSystemPermissions());
            // Captures a copy of the item, because the loop's reference is gone by the time the
            // button is clicked.
            connect(button, &QPushButton::clicked, model_, [this, item] { model_->requestPermission(item); });
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
        layout->addWidget(rowWidget);
    }
    // The note on where Full Disk Access is granted matters only while it is not.
    if (!model_->isPermissionGranted(PermissionID::fullDiskAccess)) {
        QLabel* footnote = stepBody(
            localizedText(
                "For Full Disk Access, macOS opens System Settings. Check that Novra is enabled there."),
            Qt::AlignLeading);
        footnote->setFont(textStyleFont(TextStyle::callout));
        footnote->setObjectName("onboarding.fullDiskNote");
        layout->addWidget(footnote);
    }
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingFlowView::buildSummary() {
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page, 16);
    layout->addWidget(new SymbolLabel("checkmark.seal", 44, PaletteColor::success), 0, Qt::AlignHCenter);
    layout->addWidget(stepTitle(localizedText("You’re set")));
    layout->addWidget(
        stepBody(localizedText("Here is what Novra can do right now. Anything you skipped can be granted "
                               "later in Settings ▸ Permissions.")));
    auto* card = new GlassCard(20, 16);
    card->contentLayout()->setSpacing(8);
    // Access is asked for again here for each capability, so the list shows what holds now and not
    // which buttons were pressed on the way.
    for (const Capability& capability : model_->summaryCapabilities()) {
        const bool granted = model_->hasAccess(capability);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* title = new TextLabel(QString::fromStdString(capability.title()),
                                    {.style = TextStyle::body, .wrap = true});
        // Sized from the title's font so that symbol and text match: an ascent of 13 gives 16.
        const int size = QFontMetrics(title->font()).ascent() + 3;
        row->addWidget(granted ? new SymbolLabel("checkmark.circle.fill", size, PaletteColor::success)
                               : new SymbolLabel("circle.dashed", size));
        row->addWidget(title, 1);
        row->addSpacing(8);
        // "Skipped" stands for anything without access, also for a folder that was asked for and
        // not granted.
        auto* status = new TextLabel(localizedText(granted ? "Granted" : "Skipped"),
                                     {.style = TextStyle::callout,
                                      .tone = TextTone::secondary,
                                      .alignment = Qt::AlignTrailing | Qt::AlignVCenter});
        // The name is tied to the capability and not to the row's position, so it stays the same
        // when the list gets longer or shorter.
        status->setObjectName(QStringLiteral("onboarding.summary.") + summaryRowName(capability));
        row->addWidget(status);
        card->contentLayout()->addLayout(row);
    }
    layout->addWidget(card);
    layout->addStretch(1);
    return page;
}

}  // namespace novra
