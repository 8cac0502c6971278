/*
 * Lists "System default" and the available languages and hands the chosen one to the localization
 * manager. Two states of the list are kept apart: the current row, which the arrow keys move, and
 * the selection, which counts as a choice. The list class stops key movement from selecting, the
 * delegate frames the current row, and selection and activation both end in choose(). One gesture
 * may raise both signals; choose() ignores a language that is already set.
 */
#include "app/settings/language_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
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
// Holds the raw value of the row's language. An empty string stands for "System default", and
// choose() relies on that.
constexpr int kLanguageRole = Qt::UserRole + 1;

// Rows without a selection fill (the check mark shows the language chosen) and with a frame in the
// palette's highlight around the row the keys reached while the list has focus.
class LanguageRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        // Both flags are taken off a copy, so the base class draws neither a selection fill nor
        // its own focus mark. The frame below is decided by the untouched option.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        if (!(option.state & QStyle::State_HasFocus)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the line, so it reaches 1 to each side. In a row 30
        // high the line runs from 1.5 to 28.5 and the ink from 0.5 to 29.5, which keeps the frame
        // inside the row.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        painter->restore();
    }
};

}  // namespace

// Key presses other than Space and Select leave the selection alone, so the arrow keys can pass
// over languages without switching the interface at each step. Mouse events, and calls without an
// event, keep the standard behaviour.
QItemSelectionModel::SelectionFlags LanguageList::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    if (event && event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return QItemSelectionModel::NoUpdate;
    }
    return QListWidget::selectionCommand(index, event);
}

LanguageView::LanguageView(LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), localization_(localization), list_(new LanguageList(this)) {
    setObjectName("settings.language");
    setMinimumSize(520, 440);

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
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new LanguageRowDelegate(list_));
    list_->setAccessibleName(localizedText(BuiltInStringKey::languageTitle));
    // Focus given to the view goes to the list, so the keys work there at once.
    setFocusProxy(list_);
    int chosenRow = 0;
    const std::optional<AppLanguage> chosen = localization.languageOverride();
    const QIcon check = tintedSymbolIcon("checkmark", Palette::accent(this));
    // Adds one row and, for the language in use, remembers its number and marks it for the eye and
    // for screen readers. If the chosen language is not among the available ones, no row is marked
    // and chosenRow stays 0.
    auto addRow = [&](const QString& label, const QString& raw, bool selected) {
        auto* item = new QListWidgetItem(label, list_);
        item->setData(kLanguageRole, raw);
        item->setSizeHint(QSize(0, 30));
        if (selected) {
            chosenRow = list_->row(item);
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
    // Comes before the signals are connected: this also selects the row, and that must not count
    // as a choice by the user.
    list_->setCurrentRow(chosenRow);
    // A click, Space and the accessibility action select a row; Return activates the row the keys reached.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (!selected.isEmpty()) choose(list_->row(selected.first()));
    });
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

void LanguageView::choose(int row) {
    const QListWidgetItem* item = list_->item(row);
    // A row outside the list has no item and is ignored.
    if (!item) return;
    const QString raw = item->data(kLanguageRole).toString();
    // The change may rebuild the window's content, this view included; the window deletes it later.
    const std::optional<AppLanguage> language =
        raw.isEmpty() ? std::nullopt : appLanguageFromRaw(raw.toStdString());
    // An empty optional has two sources here: the system row, where it is meant, and a raw value
    // that names no known language. Without this check the second would switch to the system's
    // language.
    if (!raw.isEmpty() && !language) return;
    // The language already chosen (or the system's, already followed): nothing is rebuilt.
    if (language == localization_.languageOverride()) return;
    // Kept as the last step, since the change may replace the window's content, this view
    // included.
    localization_.setLanguageOverride(language);
}

}  // namespace novra
