/*
 * Builds the row that starts the memory purge and keeps it in step with its view model. A press
 * goes to the model, which works on a separate thread and emits `changed` on the main thread;
 * update() then redraws the changing parts from the model. Whether the approval help was asked for
 * is the one piece of display state kept here rather than in the model. The helper's availability
 * is read when the control is shown and after a press that asks for approval, not continuously.
 */
#include "app/features/maintenance/admin/memory_purge_control.h"

#include <pwd.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/language/text_format.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {
namespace {

using Availability = AdminTasksViewModel::Availability;

// Caption 2 in the secondary style, in either appearance.
const TextLook kSecondaryLook{.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true};

// The label starts empty and without a parent; the layout it is placed in later gives it one. The
// object name is how findChild reaches it.
QLabel* secondaryLabel(const char* objectName) {
    auto* label = new TextLabel(QString(), kSecondaryLook);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// notInstalled and ready share the sentence after the switch, which tells what the purge does,
// because the button already says which step comes next. The other two states replace it with what
// stands in the way.
QString statusLine(Availability availability) {
    switch (availability) {
        case Availability::unavailable:
            return localizedText("The helper is unavailable. A signed app in Applications is required.");
        case Availability::requiresApproval:
            return localizedText(
                "Installed. macOS now needs you to allow it in Settings ▸ General ▸ Login Items & "
                "Extensions.");
        case Availability::notInstalled:
        case Availability::ready:
            break;
    }
    return localizedText(
        "Returns inactive memory pages to the system (purge). Useful when an app you quit left the Mac "
        "sluggish.");
}

// Each title announces what buttonPressed() does for the same availability, so the two switches
// have to change together.
QString buttonTitle(Availability availability) {
    switch (availability) {
        case Availability::notInstalled:
            return localizedText("Install helper…");
        case Availability::requiresApproval:
            return localizedText("Open Login Items");
        case Availability::ready:
            return localizedText("Run");
        case Availability::unavailable:
            break;
    }
    return localizedText("Unavailable");
}

// getpwuid returns storage that a later call may overwrite, so the name is copied into a QString
// at once. An account without an entry yields its number as text: user id 1001 gives "1001".
QString currentUserName() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return QString::number(::geteuid());
}

}  // namespace

// The model is a child of the control and is deleted with it. The widgets are created without a
// parent and get one when their layouts join `column`, or when the stack takes them as pages.
MemoryPurgeControl::MemoryPurgeControl(AdminServices services, SettingsOpener& settings, QWidget* parent)
    : QWidget(parent),
      model_(new AdminTasksViewModel(std::move(services), this)),
      settings_(settings),
      status_(secondaryLabel("clean.freeMemory.status")),
      trailing_(new QStackedWidget),
      button_(new QPushButton),
      spinnerFrame_(new QWidget),
      approvalHelp_(secondaryLabel("clean.freeMemory.approvalHelp")),
      approvalCommand_(secondaryLabel("clean.freeMemory.approvalCommand")),
      toast_(new InlineNotice({.text = kSecondaryLook})) {
    toast_->setObjectName(QStringLiteral("clean.freeMemory.toast"));
    setObjectName(QStringLiteral("clean.freeMemory"));

    auto* title = new TextLabel(localizedText("Free Inactive Memory"), {.wrap = true});
    title->setObjectName(QStringLiteral("clean.freeMemory.title"));
    title->setFont(systemFont(11, QFont::DemiBold));  // the subheadline size

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(status_);

    button_->setObjectName(QStringLiteral("clean.freeMemory.button"));
    button_->setFont(textStyleFont(TextStyle::footnote));
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &QPushButton::clicked, this, &MemoryPurgeControl::buttonPressed);

    spinnerFrame_->setObjectName(QStringLiteral("clean.freeMemory.spinner"));
    spinnerFrame_->setFixedSize(28, 28);
    auto* spinnerLayout = new QVBoxLayout(spinnerFrame_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new NovraSpinner(16, 2), 0, Qt::AlignCenter);

    trailing_->addWidget(button_);
    trailing_->addWidget(spinnerFrame_);
    trailing_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(approvalHelp_);
    column->addWidget(approvalCommand_);
    column->addWidget(toast_);

    approvalHelp_->setText(approvalExplanation());
    approvalCommand_->setText(approvalCommand(currentUserName()));
    // Plain text keeps a user name with markup characters from being read as rich text; without
    // wrapping the command stays on one line.
    approvalCommand_->setTextFormat(Qt::PlainText);
    approvalCommand_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    approvalCommand_->setWordWrap(false);
    connect(model_, &AdminTasksViewModel::changed, this, &MemoryPurgeControl::update);
    // The first update comes after the layouts are in place, because setVisible(true) on a widget
    // that still has no parent would open it as a window.
    update();
}

QString MemoryPurgeControl::approvalExplanation() {
    return localizedText(
        "An administrator allows your account to use the helper by adding it to the group “%@”, for example "
        "with the command below. The change takes effect the next time you log in.",
        {PrivilegedServiceInfo::kSocketGroup});
}

// Both values go into one arg() call, so a "%1" inside the user name is not replaced in turn. The
// group is passed with its length and needs no terminating zero.
QString MemoryPurgeControl::approvalCommand(const QString& userName) {
    return QStringLiteral("sudo usermod -aG %1 %2")
        .arg(QString::fromLatin1(PrivilegedServiceInfo::kSocketGroup.data(),
                                 static_cast<qsizetype>(PrivilegedServiceInfo::kSocketGroup.size())),
             userName);
}

// The model emits `changed` only when the value differs, so a reading that finds the same state
// redraws nothing.
void MemoryPurgeControl::refresh() { model_->setAvailability(model_->client().availability()); }

void MemoryPurgeControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void MemoryPurgeControl::update() {
    const Availability availability = model_->availability();
    status_->setText(statusLine(availability));

    // A run in progress keeps its spinner whatever the availability does meanwhile.
    const bool running = model_->runningID().has_value();
    trailing_->setCurrentWidget(running ? spinnerFrame_ : button_);
    // The title and enabled state are set even while the spinner covers the button, so it is right
    // as soon as the run ends.
    button_->setText(buttonTitle(availability));
    button_->setEnabled(availability != Availability::unavailable && !model_->isInstalling());
    // A stacked widget asks for room for its largest page, so the size is fixed to the current
    // one: 28 by 28 for the spinner, otherwise the button's hint. That hint depends on the title,
    // which must be set first.
    trailing_->setFixedSize(running ? spinnerFrame_->size() : button_->sizeHint());

    // Leaving the approval state forgets the request, so the help stays hidden if that state
    // returns, until the next press.
    if (availability != Availability::requiresApproval) approvalHelpRequested_ = false;
    approvalHelp_->setVisible(approvalHelpRequested_);
    approvalCommand_->setVisible(approvalHelpRequested_);

    toast_->setNotice(model_->toast());
}

// Acts on the availability the model last read, the same value the visible title came from.
void MemoryPurgeControl::buttonPressed() {
    switch (model_->availability()) {
        case Availability::notInstalled:
            model_->installHelper();
            return;
        case Availability::requiresApproval:
            settings_.openSettings(kLoginItemsAddress, {});
            approvalHelpRequested_ = true;
            // This update shows the help even if nothing else changed, since refresh() emits no
            // signal for an unchanged state. If approval has arrived meanwhile, refresh() triggers
            // a second update that hides the help again.
            update();
            refresh();
            return;
        case Availability::ready:
            // Without a purge task in the model's list the press does nothing.
            if (const AdminTask* purge =
                    adminTaskRunning(model_->tasks(), PrivilegedOperation::purgeMemory)) {
                model_->run(*purge);
            }
            return;
        case Availability::unavailable:
            return;
    }
}

}  // namespace novra
