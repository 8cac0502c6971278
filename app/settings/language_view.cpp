#include "app/settings/language_view.h"

#include <QVBoxLayout>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {
constexpr int kLanguageRole = Qt::UserRole + 1;
}  // namespace

LanguageView::LanguageView(LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), localization_(localization), list_(new QListWidget(this)) {
    setObjectName("settings.language");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(new TextLabel(localizedText(BuiltInStringKey::languageTitle),
                                    {.style = TextStyle::title3, .weight = QFont::DemiBold}));
    layout->addWidget(
        new TextLabel(localizedText(BuiltInStringKey::languageNote),
                      {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));

    list_->setObjectName("language.list");
    list_->setAlternatingRowColors(true);
    list_->setMinimumHeight(320);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    const std::optional<AppLanguage> chosen = localization.languageOverride();
    const QIcon check = tintedSymbolIcon("checkmark", Palette::accent(this));
    auto addRow = [&](const QString& label, const QString& raw, bool selected) {
        auto* item = new QListWidgetItem(label, list_);
        item->setData(kLanguageRole, raw);
        item->setSizeHint(QSize(0, 30));
        if (selected) {
            item->setData(Qt::DecorationRole, check);
            item->setData(Qt::AccessibleDescriptionRole, localizedText("Selected"));
        }
    };
    addRow(localizedText(BuiltInStringKey::languageSystemDefault), {}, !chosen);
    for (AppLanguage language : availableLanguages(mainResourceDirectory())) {
        addRow(
            QString::fromUtf8(nativeName(language).data(),
                              static_cast<qsizetype>(nativeName(language).size())),
            QString::fromUtf8(rawValue(language).data(), static_cast<qsizetype>(rawValue(language).size())),
            chosen == language);
    }
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

void LanguageView::choose(int row) {
    const QListWidgetItem* item = list_->item(row);
    if (!item) return;
    const QString raw = item->data(kLanguageRole).toString();
    // The change may rebuild the window's content, this view included; the window deletes it later.
    const std::optional<AppLanguage> language =
        raw.isEmpty() ? std::nullopt : appLanguageFromRaw(raw.toStdString());
    if (!raw.isEmpty() && !language) return;
    // The language already chosen (or the system's, already followed): nothing is rebuilt.
    if (language == localization_.languageOverride()) return;
    localization_.setLanguageOverride(language);
}

}  // namespace novra
