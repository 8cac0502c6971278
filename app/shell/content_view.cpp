#include "app/shell/content_view.h"

#include <QHBoxLayout>
#include <QListView>
#include <QTimer>

#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/shell/navigation_sidebar.h"
#include "app/shell/placeholder_page.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/text/localized_text.h"

namespace novra {

QWidget* makeNotBuiltScreen(SidebarSection section, ContentView& view) {
    return new PlaceholderPage(QString::fromStdString("page." + std::string(rawValue(section))),
                               QString::fromStdString(title(section, view.localization())),
                               localizedText("This section is not built yet."));
}

ContentView::ContentView(const LocalizationManager& localization, SystemTasksViewModel& maintenance,
                         SectionScreenFactory screens, QWidget* parent)
    : WindowBackground(parent),
      localization_(localization),
      maintenance_(maintenance),
      screens_(std::move(screens)) {
    setObjectName("contentView");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    sidebar_ = new NavigationSidebar(localization_, NavigationSidebar::kDefaultColumnWidth, this);
    layout_->addWidget(sidebar_);

    connect(sidebar_, &NavigationSidebar::chosen, this, [this](SidebarSection section) {
        setAutoStartClean(false);
        select(section);
    });
    connect(sidebar_, &NavigationSidebar::settingsRequested, this, &ContentView::settingsRequested);
    connect(&maintenance_, &SystemTasksViewModel::quickCleanRequestedChanged, this, [this](bool requested) {
        if (requested) select(SidebarSection::clean);
    });
    showScreen(selected_);
}

void ContentView::select(SidebarSection section) {
    sidebar_->setSelected(section);
    if (section == selected_ && screen_) return;
    selected_ = section;
    showScreen(section);
    emit selectedChanged(section);
    emit titleChanged(title());
}

void ContentView::showScreen(SidebarSection section) {
    sidebar_->setSelected(section);
    // A section's screen is built the first time it is shown and kept while the view lives, so a finished
    // review is still there when the person comes back to it.
    QWidget*& kept = builtScreens_[section];
    if (kept == screen_ && screen_) return;
    // A section chosen while the keyboard is on the screen (a screen reader's selection, a deep link)
    // takes the keyboard along to the new screen; chosen in the sidebar, the keyboard stays there.
    const bool handOver = screen_ && holdsFocus(screen_);
    if (screen_) screen_->hide();
    if (!kept) {
        kept = screens_(section, *this);
        keepFocusWithin(kept);
        layout_->addWidget(kept, 1, Qt::AlignTop | Qt::AlignLeading);
        kept->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout_->setAlignment(kept, {});
    }
    screen_ = kept;
    screen_->show();
    if (handOver && !focusMainControl(screen_)) sidebar_->list()->setFocus(Qt::OtherFocusReason);
}

void ContentView::setAutoStartClean(bool on) {
    if (on == autoStartClean_) return;
    autoStartClean_ = on;
    emit autoStartCleanChanged(on);
}

QString ContentView::title() const { return QString::fromStdString(novra::title(selected_, localization_)); }

void ContentView::openUrl(const QString& url) {
    const QByteArray bytes = url.toUtf8();
    // A link asks for a screen, so the keyboard goes to it wherever it was.
    const auto open = [this](SidebarSection section) {
        select(section);
        focusMainControl(screen_);
    };
    routeDeepLink(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                  {this, [this](bool on) { setAutoStartClean(on); }, open,
                   [this] { maintenance_.setQuickCleanRequested(true); }});
}

void ContentView::showEvent(QShowEvent* event) {
    WindowBackground::showEvent(event);
    // A request still pending from before this view existed brings Clean forward as soon as it shows.
    if (maintenance_.quickCleanRequested()) select(SidebarSection::clean);
    // A view that replaces another (the first start's steps) and finds the keyboard nowhere gives it to
    // its screen, once the screen is laid out.
    QTimer::singleShot(0, this, [this] {
        if (screen_ && isVisible() && !window()->focusWidget()) focusMainControl(screen_);
    });
}

}  // namespace novra
