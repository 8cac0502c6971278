/*
 * Builds the page that asks for the home folder and keeps it in step with the access object. The
 * constructor starts observing that object and builds the column; each notification then runs
 * refresh(), which compares the state and the wrong-folder flag with the last shown values and
 * changes the message and the warning in place. A palette change goes the longer way and builds
 * the whole column again. The button starts a request and ignores its result, which reaches the
 * page through the observer.
 */
#include "app/shell/onboarding/home_access_gate_view.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/promise_row.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The width of the content without its margins: rebuild() adds 28 on both sides, so the column is
// at most 516 wide.
constexpr int kColumnWidth = 460;

}  // namespace

HomeAccessGateView::HomeAccessGateView(SandboxHomeAccess& access, QWidget* parent)
    : WindowBackground(parent), access_(access), shownState_(access.state()) {
    setObjectName("homeAccessGate");
    observation_ = access_.observers().observe([this] { refresh(); });
    rebuild();
}

// The observer's callback holds a bare `this`, so it is withdrawn before the members it uses go
// away.
HomeAccessGateView::~HomeAccessGateView() { access_.observers().stopObserving(observation_); }

// Only `expired` has the lost-grant text; any other state, even `granted`, gets the first-grant
// text. The strings are also the keys handed to localizedText(), so a changed word here needs the
// same change in the translation tables.
const char* HomeAccessGateView::messageFor(FolderGrantState state) {
    if (state == FolderGrantState::expired) {
        return "The access you granted before no longer works — this usually happens after the folder is "
               "moved or "
               "the permission is revoked by macOS. Granting it again takes one click.";
    }
    return "macOS keeps apps out of your files until you allow it. Pick your Home folder once and Novra can "
           "scan "
           "everything inside it, from now on.";
}

void HomeAccessGateView::rebuild() {
    if (content_) {
        // Hidden at once, or the old column would stay visible beside the new one until the event
        // loop deletes it.
        content_->hide();
        content_->deleteLater();
    }
    // A widget accepts a new layout only when it has none, so the old one goes before `outer` is
    // made below. Deleting a layout leaves its widgets alive, which is why `content_` is disposed
    // of separately.
    delete layout();

    auto* content = new QWidget;
    content->setMaximumWidth(kColumnWidth + 2 * 28);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    auto* icon = new SymbolLabel("folder.badge.questionmark", 46, PaletteColor::accent);
    icon->setContentsMargins(0, 8, 0, 0);
    // 8 of the 54 in height are the top margin, which leaves 46 for the symbol.
    icon->setFixedSize(46, 54);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* title = new TextLabel(localizedText("Novra needs to see your Home folder"),
                                {.style = TextStyle::title2,
                                 .weight = QFont::DemiBold,
                                 .wrap = true,
                                 .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    title->setObjectName("homeAccessGate.title");
    texts->addWidget(title);
    message_ = new TextLabel(localizedText(messageFor(access_.state())),
                             {.style = TextStyle::callout,
                              .tone = TextTone::secondary,
                              .wrap = true,
                              .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    message_->setObjectName("homeAccessGate.message");
    texts->addWidget(message_);
    column->addLayout(texts);

    auto* card = new GlassCard(20, 16);
    card->contentLayout()->setSpacing(8);
    const std::pair<const char*, const char*> rows[] = {
        {"eye",
         "Grants read access so scans can find caches, logs and leftovers — including hidden folders like "
         "~/.npm "
         "that you'd never pick one by one."},
        {"hand.raised",
         "Granting does not delete anything. Every removal still shows you a preview first and goes "
         "to the Trash."},
        {"arrow.uturn.backward", "You can revoke this at any time in Settings ▸ Permissions."}};
    for (const auto& [symbol, text] : rows) {
        card->contentLayout()->addLayout(promiseRow(symbol, localizedText(text), TextStyle::caption));
    }
    column->addWidget(card);

    auto* button = new GradientButtonStyle(localizedText("Continue"));
    button->setObjectName("homeAccessGate.continue");
    button->setIcon(QIcon(symbolPixmap("folder", 16, Palette::onGradient(), devicePixelRatioF())));
    button->setIconSize(QSize(16, 16));
    button->setFont(textStyleFont(TextStyle::headline, QFont::DemiBold));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this] { access_.requestGrant(); });
    column->addWidget(button);

    warning_ = wrongFolderWarning(TextStyle::caption);
    column->addWidget(warning_);

    auto* hint = new TextLabel(
        localizedText("In the panel that opens, your Home folder is already selected — just confirm."),
        {.style = TextStyle::caption2,
         .tone = TextTone::tertiary,
         .wrap = true,
         .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    hint->setObjectName("homeAccessGate.hint");
    column->addWidget(hint);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // With 100 parts against 1 and 1 the column takes nearly all the width until it reaches its
    // maximum. In a window 1020 wide it stops at 516 and about 252 stay free on each side.
    row->addWidget(content, 100);
    row->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    content_ = content;
    content->show();  // also when rebuilt while the gate shows
    column_ = column;

    // Records what was just built, since refresh() skips whatever equals these two values.
    shownState_ = access_.state();
    shownWarning_ = access_.deniedWrongFolder();
    warning_->setVisible(shownWarning_);
}

void HomeAccessGateView::refresh() {
    const FolderGrantState state = access_.state();
    const bool warning = access_.deniedWrongFolder();
    if (state == shownState_ && warning == shownWarning_) return;
    // Captures locals by reference, so it has to run before refresh() returns.
    const auto show = [&] {
        if (state != shownState_) message_->setText(localizedText(messageFor(state)));
        warning_->setVisible(warning);
    };
    // A new state cross-fades the column along the list spring; the warning alone changes at once.
    if (state != shownState_)
        crossFade(content_, show, Spring::listChange());
    else
        show();
    shownState_ = state;
    shownWarning_ = warning;
}

// The rebuild waits for the event loop, so the layout and its widgets are not replaced while Qt is
// still delivering the change to them. With the view as context, the timer is dropped if the view
// dies first.
void HomeAccessGateView::changeEvent(QEvent* event) {
    WindowBackground::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The symbols' colours are baked into their pixmaps.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }
}

}  // namespace novra
