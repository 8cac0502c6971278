#include "app/settings/settings_root_view.h"

#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/localization_manager.h"
#include "app/settings/about_view.h"
#include "app/settings/activity_view.h"
#include "app/settings/capability_center_view.h"
#include "app/settings/exceptions_tab.h"
#include "app/settings/general_preferences_view.h"
#include "app/settings/language_view.h"
#include "app/settings/model/settings_window_frame.h"
#include "app/settings/settings_context.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {

void enforceSettingsWindowMinimumFrame(QWidget* window) {
    if (!window) return;
    const std::optional<QRect> corrected = settingsWindowMinimumFrame(window->geometry());
    if (!corrected) return;
    window->setGeometry(*corrected);
    window->setMinimumSize(kSettingsMinimumSize.expandedTo(window->minimumSizeHint()));
}

SettingsRootView::SettingsRootView(const SettingsContext& context, std::function<void()> quit,
                                   QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)) {
    setObjectName("settings.root");
    setMinimumSize(kSettingsMinimumSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    tabs_->setObjectName("settings.tabs");
    tabs_->setDocumentMode(true);
    // Every tab shows its whole name: no scroll arrows hide the last ones and no name is cut; the tabs
    // keep their natural width and the window is as wide as they need.
    tabs_->tabBar()->setUsesScrollButtons(false);
    tabs_->tabBar()->setElideMode(Qt::ElideNone);
    tabs_->tabBar()->setExpanding(false);

    const AppLanguage language = context.localization.effectiveLanguage();
    // The tab symbols in the secondary text colour of the window's appearance, so they show on a dark
    // desktop.
    const QColor symbolColour = Palette::secondaryText(this);
    auto symbol = [&symbolColour](const char* name) { return tintedSymbolIcon(name, symbolColour); };

    auto* permissionsPage = new CapabilityCenterView(context);
    tabs_->addTab(new GeneralPreferencesView(context, std::move(quit)), symbol("gearshape"),
                  localizedText("General"));
    tabs_->addTab(permissionsPage, symbol("hand.raised"),
                  localizedText(BuiltInStringKey::settingsPermissions));
    tabs_->addTab(new ExceptionsTab(context.defaults, context.folderPicker), symbol("lock.shield"),
                  localizedText(BuiltInStringKey::settingsExceptions));
    tabs_->addTab(new LanguageView(context.localization), symbol("globe"),
                  localizedText(BuiltInStringKey::settingsLanguage));
    tabs_->addTab(new ActivityView(context.history, language), symbol("clock.arrow.circlepath"),
                  localizedText(BuiltInStringKey::navActivity));
    auto* aboutPage = new QWidget;
    aboutPage->setObjectName("settings.about");
    auto* aboutLayout = new QVBoxLayout(aboutPage);
    aboutLayout->addStretch();
    aboutLayout->addWidget(new AboutView, 0, Qt::AlignHCenter);
    aboutLayout->addStretch();
    tabs_->addTab(aboutPage, symbol("info.circle"), localizedText("About"));
    // The page holds no control: the keyboard that comes to it from another page stays on the tabs
    // instead of on the page itself, which has no name.
    aboutPage->setFocusProxy(tabs_->tabBar());
}

void SettingsRootView::showEvent(QShowEvent* event) {
    // At least as wide as the tabs in the font the window shows them in.
    setMinimumWidth(std::max(kSettingsMinimumSize.width(), tabs_->tabBar()->minimumSizeHint().width()));
    QWidget::showEvent(event);
    scheduleEnforcement();
}

void SettingsRootView::scheduleEnforcement() {
    if (didEnforce_ || enforcing_ || !window()->isWindow()) return;
    enforcing_ = true;
    // Twice, one turn apart: a window the desktop places or sizes again after the first pass is
    // corrected once more.
    QPointer<QWidget> target = window();
    QPointer<SettingsRootView> self = this;
    QTimer::singleShot(0, this, [self, target] {
        if (!self) return;
        enforceSettingsWindowMinimumFrame(target);
        QTimer::singleShot(0, self, [self, target] {
            if (!self) return;
            enforceSettingsWindowMinimumFrame(target);
            self->didEnforce_ = true;
            self->enforcing_ = false;
        });
    });
}

}  // namespace novra
