/*
 * Builds a page of cards whose controls write straight to the preferences or to a service of the
 * settings context. The switches are read once, while the page is built, and write back when
 * toggled. The schedule is different: refreshSchedule() reads it again after a choice, on the
 * cleanup's watch callback and once a second while the page is shown. The uninstall button leads
 * to openUninstallSheet(), which makes one uninstaller for the page and lends it to each sheet, so
 * the sheet has to go before the uninstaller does.
 */
#include "app/settings/general_preferences_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>

#include "app/access/feedback/feedback_sounds.h"
#include "app/core/language/localization_manager.h"
#include "app/settings/critical_button.h"
#include "app/settings/model/app_version_text.h"
#include "app/settings/model/schedule_status_text.h"
#include "app/settings/model/self_uninstaller.h"
#include "app/settings/self_uninstall_dependencies.h"
#include "app/settings/self_uninstall_sheet.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The card is made without a parent. It gets one when the constructor's closing loop adds it to
// the page's layout, so a card left out of that loop would neither show nor be deleted.
GlassCard* settingsCard(const QString& title, const QString& symbol) {
    auto* card = new GlassCard(20, 16);
    card->setAccessibleName(title);
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(new CardLabel(title, symbol));
    return card;
}

TextLabel* caption(const QString& text) {
    return new TextLabel(text, {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
}

// A switch with its title and, under it, a help text in the caption style.
QCheckBox* addSwitch(GlassCard* card, const char* objectName, const QString& title, const QString& help,
                     bool on) {
    auto* box = new QCheckBox(title);
    box->setObjectName(objectName);
    // Set before the caller connects to toggled, so building the page writes nothing back to the
    // preferences.
    box->setChecked(on);
    box->setAccessibleDescription(help);
    // The help text starts under the title, beside the box: on the right in a right-to-left window.
    auto* helpRow = new QHBoxLayout;
    // The indent is the style's own box width plus 6: a box 14 pixels wide moves the help text in
    // by 20.
    helpRow->addSpacing(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6);
    helpRow->addWidget(caption(help), 1);
    auto* pair = new QVBoxLayout;
    pair->setSpacing(2);
    pair->addWidget(box);
    pair->addLayout(helpRow);
    card->contentLayout()->addLayout(pair);
    return box;
}

}  // namespace

GeneralPreferencesView::GeneralPreferencesView(const SettingsContext& context, std::function<void()> quit,
                                               QWidget* parent)
    : QScrollArea(parent), context_(context), quit_(std::move(quit)) {
    setObjectName("settings.general");
    setFocusPolicy(Qt::NoFocus);  // a page: the first Tab goes to its first control
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(520, 300);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* heading =
        new TextLabel(localizedText("General"), {.style = TextStyle::title3, .weight = QFont::DemiBold});
    heading->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(heading);
    // This refers to the store itself and not to `context`, so the handler below can hold on to it
    // after the constructor returns. The store has to outlive the page.
    PreferenceStore& defaults = context.defaults;

    // Feedback.
    GlassCard* feedback = settingsCard(localizedText("Feedback"), "speaker.wave.2");
    QCheckBox* sounds = addSwitch(feedback, kSoundsName, localizedText("Feedback Sounds"),
                                  localizedText("Plays subtle system sounds when tasks start and finish."),
                                  isSoundEnabled(defaults));
    QPushButton* testSound =
        borderedButton(localizedText("Play Test Sound"), kTestSoundName, "speaker.wave.2");
    // The test button can be pressed only while the sounds are on. This sets its first state, and
    // the toggled handler keeps it in step afterwards.
    testSound->setEnabled(sounds->isChecked());
    feedback->contentLayout()->addWidget(testSound, 0, Qt::AlignLeading);
    QCheckBox* notify =
        addSwitch(feedback, kNotifyName, localizedText("Notify When Background Cleanup Finishes"),
                  localizedText("Shows a notification when a scheduled cleanup finishes in the background."),
                  context.notifiesAfterBackgroundCleanup.isOn());
    connect(sounds, &QCheckBox::toggled, this, [&defaults, testSound](bool on) {
        defaults.set(kSoundEnabledKey, on);
        testSound->setEnabled(on);
    });
    connect(testSound, &QPushButton::clicked, this,
            [this] { playFeedbackSound(SystemSound::succeeded, context_.sounds, context_.defaults); });
    // The connection keeps its own copy of the setter, so later toggles do not depend on the
    // `context` argument. The same holds for the menu bar switch below.
    connect(notify, &QCheckBox::toggled, this, context.notifiesAfterBackgroundCleanup.set);

    // Background.
    GlassCard* background = settingsCard(localizedText("Background"), "menubar.arrow.up.rectangle");
    QCheckBox* keepRunning = addSwitch(
        background, kKeepRunningName, localizedText("Keep running in the menu bar when the app is closed"),
        localizedText(
            "Closing the window or quitting (⌘Q) only hides Novra: it keeps monitoring from the icon "
            "next to the battery. To quit for real, use Quit in that menu. When off, closing quits the "
            "app."),
        context.keepsRunning.isOn());
    connect(keepRunning, &QCheckBox::toggled, this, context.keepsRunning.set);

    // Automatic cleanup.
    GlassCard* automatic = settingsCard(localizedText("Automatic cleanup"), "clock.arrow.2.circlepath");
    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new TextLabel(localizedText("Clean automatically"));
    frequency_ = new QComboBox;
    frequency_->setObjectName(kFrequencyName);
    frequency_->setAccessibleName(pickerLabel->text());
    // The entries must stand in the order of kAllCleanFrequencies: the handler below turns a row
    // number into a frequency by position, and refreshSchedule() turns a frequency back into a row
    // the same way.
    frequency_->addItems({localizedText("Off"), localizedText("Daily"), localizedText("Weekly")});
    frequency_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(frequency_);
    pickerRow->addStretch();
    automatic->contentLayout()->addLayout(pickerRow);
    automatic->contentLayout()->addWidget(
        caption(localizedText("Only low-risk items from the catalog (caches and logs), always to the Trash. "
                              "Uninstalls, leftovers and emptying the Trash always ask first.")));
    // The text and the spinner share one widget, so refreshSchedule() can hide both with a single
    // call when the cleanup is off.
    statusRow_ = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    status_ = caption({});
    status_->setObjectName(kStatusName);
    spinner_ = new NovraSpinner(18, 2);
    statusLayout->addWidget(status_, 1);
    statusLayout->addSpacing(8);
    statusLayout->addWidget(spinner_);
    automatic->contentLayout()->addWidget(statusRow_);
    // The activated signal comes from the user's choice only, not from setCurrentIndex(). That
    // lets refreshSchedule() move the box without storing the frequency again.
    connect(frequency_, &QComboBox::activated, this, [this](int index) {
        // The range is checked before the cast, because a negative index would turn into a huge
        // unsigned position.
        if (index < 0 || index >= static_cast<int>(kAllCleanFrequencies.size())) return;
        context_.automaticCleanup.setFrequency(kAllCleanFrequencies[static_cast<std::size_t>(index)],
                                               std::chrono::system_clock::now());
        refreshSchedule();
    });
    context.automaticCleanup.watch(this, [this] { refreshSchedule(); });
    // Only the interval is set here. The timer is started by showEvent() and stopped by
    // hideEvent(), so a hidden page does not poll.
    statusTimer_.setInterval(1000);
    connect(&statusTimer_, &QTimer::timeout, this, &GeneralPreferencesView::refreshSchedule);

    // Version.
    GlassCard* version = settingsCard(localizedText("Version"), "info.circle");
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(8);
    versionRow->addWidget(new TextLabel(localizedText("Installed version")));
    versionRow->addStretch();
    auto* versionText =
        new TextLabel(appVersionText(),
                      {.style = TextStyle::callout, .weight = QFont::Medium, .tone = TextTone::secondary});
    versionText->setObjectName(kVersionName);
    versionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionRow->addWidget(versionText);
    version->contentLayout()->addLayout(versionRow);
    // Read once for the texts of this page: its kind picks the help text of the update switch, and
    // movesProgram() picks the uninstall note. The uninstall sheet gets a function instead and so
    // can read the state afresh.
    const SelfInstallation installation = currentSelfInstallation(context.defaults);
    QCheckBox* automaticChecks =
        addSwitch(version, kAutomaticChecksName, localizedText("Check for updates automatically"),
                  updatesHelpText(installation.kind), context.updates.checksAutomatically());
    connect(automaticChecks, &QCheckBox::toggled, this,
            [this](bool on) { context_.updates.setChecksAutomatically(on); });
    QPushButton* checkNow = borderedButton(localizedText("Check now"), kCheckNowName, "arrow.clockwise");
    checkNow->setEnabled(context.updates.canCheck());
    connect(checkNow, &QPushButton::clicked, this, [this] { context_.updates.checkNow(); });
    version->contentLayout()->addWidget(checkNow, 0, Qt::AlignLeading);

    // Uninstall.
    GlassCard* uninstall = settingsCard(localizedText("Uninstall"), "trash");
    // The same truth as the uninstall sheet: the app itself goes only when the run will move it.
    TextLabel* uninstallNote = caption(
        installation.movesProgram()
            ? localizedText("Removes everything Novra created — data, preferences and widget data — and then "
                            "moves the app itself to the Trash.")
            : localizedText("Removes everything Novra created — data, preferences and widget data. The app "
                            "itself stays installed."));
    uninstallNote->setObjectName(kUninstallNoteName);
    uninstall->contentLayout()->addWidget(uninstallNote);
    QPushButton* uninstallButton = borderedButton(localizedText("Uninstall Novra…"), kUninstallName, "trash");
    // Sets the trash symbol a second time, now in the critical colour, in place of the plain one
    // the button was made with.
    tintCritical(uninstallButton, "trash");
    connect(uninstallButton, &QPushButton::clicked, this, &GeneralPreferencesView::openUninstallSheet);
    uninstall->contentLayout()->addWidget(uninstallButton, 0, Qt::AlignLeading);

    // The order in the braces is the order of the cards on the page. The stretch after them takes
    // up spare height, so the cards stay together at the top.
    for (GlassCard* card : {feedback, background, automatic, version, uninstall}) layout->addWidget(card);
    layout->addStretch();
    setWidget(page);
    // Selects the stored frequency and fills the status row before the page is first shown.
    refreshSchedule();
}

GeneralPreferencesView::~GeneralPreferencesView() {
    // The sheet's parent is the window, so it would not go with this view by itself. It holds a
    // reference to the uninstaller, a child of this view that the base class destroys later, and
    // therefore must be deleted first. With no sheet open the pointer is null and the delete does
    // nothing.
    delete uninstallSheet_.data();
    // A run under way finishes (and quits Novra) even when the settings window goes first.
    if (uninstaller_ && uninstaller_->phase().kind == SelfUninstaller::Phase::Kind::running)
        uninstaller_->setParent(QCoreApplication::instance());
}

SelfUninstallSheet* GeneralPreferencesView::uninstallSheet() const { return uninstallSheet_.data(); }

void GeneralPreferencesView::openUninstallSheet() {
    // A second click brings the open sheet to the front instead of making another. The guarded
    // pointer turns null by itself once a closed sheet is deleted, and the next click then makes a
    // new one.
    if (uninstallSheet_) {
        uninstallSheet_->raise();
        uninstallSheet_->activateWindow();
        return;
    }
    // Made at the first opening and used again by later sheets, so its phase carries over from one
    // sheet to the next.
    if (!uninstaller_) uninstaller_ = new SelfUninstaller(this);
    // The installation, the dependencies and the busy state are passed as functions, so each is
    // worked out when the sheet asks and not when it is opened. They refer to this view or to its
    // context, one more reason why the sheet may not outlive the view.
    SelfUninstallSheet::Services services{
        .installation = [&defaults = context_.defaults] { return currentSelfInstallation(defaults); },
        .dependencies = [this] { return standardSelfUninstallDependencies(context_, uninstaller_, quit_); },
        .removalBusy = [&runs = context_.removalRuns] { return runs.isBusy(); },
        .quit = quit_,
        .announcer = nullptr,
    };
    auto* sheet = new SelfUninstallSheet(*uninstaller_, std::move(services), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    uninstallSheet_ = sheet;
    sheet->open();
}

void GeneralPreferencesView::refreshSchedule() {
    const CleanFrequency frequency = context_.automaticCleanup.frequency();
    // The distance from the start of the list is the row number: the second frequency gives 1,
    // which is the second entry of the box.
    const auto index =
        static_cast<int>(std::find(kAllCleanFrequencies.begin(), kAllCleanFrequencies.end(), frequency) -
                         kAllCleanFrequencies.begin());
    // The box is touched only when the row differs, as this runs every second while the page is
    // shown.
    if (frequency_->currentIndex() != index) frequency_->setCurrentIndex(index);
    const bool off = frequency == CleanFrequency::off;
    statusRow_->setVisible(!off);
    // With the cleanup off the row is hidden, so its text and spinner may keep their old values
    // until a frequency is chosen again.
    if (off) return;
    const Date now = std::chrono::system_clock::now();
    // The text is built anew on each call, with the next date worked out from the current time and
    // the language in effect.
    status_->setText(scheduleStatusText(context_.automaticCleanup.lastRun(),
                                        context_.automaticCleanup.nextRunDate(now),
                                        dateTextLocale(context_.localization.effectiveLanguage())));
    spinner_->setVisible(context_.automaticCleanup.isRunning());
}

void GeneralPreferencesView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The timer's first tick comes a full second after its start, so the row is brought up to date
    // here first.
    refreshSchedule();
    statusTimer_.start();
}

void GeneralPreferencesView::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    statusTimer_.stop();
}

}  // namespace novra
