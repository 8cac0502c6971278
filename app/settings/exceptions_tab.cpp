/*
 * Shows the protected paths as a list, or a placeholder page when there are none. The store holds
 * the truth: adding and removing change the store first, and refresh() then builds all rows again
 * from its paths, so no row is edited in place. A change reported by the store leads to the same
 * refresh(), and each showing of the tab asks the store to reload.
 */
#include "app/settings/exceptions_tab.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/core/home/real_home.h"
#include "app/settings/activity_view.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

ExceptionsTab::ExceptionsTab(PreferenceStore& defaults, FolderPicker& picker, QWidget* parent)
    : QWidget(parent),
      store_(defaults),
      picker_(picker),
      content_(new QStackedWidget(this)),
      list_(new QListWidget(this)),
      add_(new QPushButton(symbolIcon("plus"), localizedText("Add Folder…"), this)),
      remove_(new QPushButton(symbolIcon("minus"), localizedText("Remove"), this)) {
    setObjectName("settings.exceptions");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new TextLabel(localizedText("Protected Exceptions"),
                                    {.style = TextStyle::title3, .weight = QFont::DemiBold}));
    layout->addWidget(
        new TextLabel(localizedText("Folders and files listed here are never scanned or removed — "
                                    "not during cleanup, not in the analyzer, and not during "
                                    "uninstall."),
                      {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));

    auto* empty = new HeroState("lock.open", PaletteColor::neutral, false, localizedText("No Exceptions"),
                                localizedText("Add a folder to protect it from any Novra operation."));
    empty->setObjectName("exceptions.empty");
    list_->setObjectName("exceptions.list");
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new PathDirectionDelegate(list_));
    // The order of the two pages is a rule: the placeholder is index 0 and the list index 1, and
    // both showsEmptyState() and refresh() use these numbers.
    content_->addWidget(empty);
    content_->addWidget(list_);
    content_->setMinimumHeight(160);
    layout->addWidget(content_, 1);

    auto* buttons = new QHBoxLayout;
    add_->setObjectName("exceptions.add");
    remove_->setObjectName("exceptions.remove");
    activateOnReturn(add_);
    activateOnReturn(remove_);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    layout->setAlignment(buttons, Qt::AlignLeading);
    layout->addLayout(buttons);

    // The keys go as the tab is laid out: the list, then its buttons below it.
    QWidget::setTabOrder(list_, add_);
    QWidget::setTabOrder(add_, remove_);
    list_->setAccessibleName(localizedText("Protected Exceptions"));
    // With the widget context the Delete key works only while the list itself has the focus, so
    // pressing it on one of the buttons removes nothing.
    auto* removeKey = new QShortcut(QKeySequence::Delete, list_, this, &ExceptionsTab::removeSelected);
    removeKey->setContext(Qt::WidgetShortcut);

    connect(add_, &QPushButton::clicked, this, &ExceptionsTab::addItem);
    connect(remove_, &QPushButton::clicked, this, &ExceptionsTab::removeSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!list_->selectedItems().isEmpty()); });
    // Set only once both pages are in place, because refresh() switches between them. The call
    // below fills the list for the first time.
    store_.setOnPathsChanged([this] { refresh(); });
    refresh();
}

bool ExceptionsTab::showsEmptyState() const { return content_->currentIndex() == 0; }

void ExceptionsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    store_.reload();
}

void ExceptionsTab::refresh() {
    // Clearing deletes the items and the selection with them, which is why Remove is disabled
    // again at the end.
    list_->clear();
    const QIcon lock = tintedSymbolIcon("lock.fill", Palette::warning(this));
    for (const std::string& path : store_.paths()) {
        const QString text = QString::fromStdString(path);
        // A path reads left to right in every language.
        auto* item = new QListWidgetItem(lock, QChar(0x200E) + text + QChar(0x200E), list_);
        // The bare path is kept beside the shown text because the text carries two direction
        // marks: "/a/b" is shown as six characters, and the store would not find that string on
        // removal.
        item->setData(kPathRole, text);
        item->setToolTip(text);
    }
    content_->setCurrentIndex(store_.paths().empty() ? 0 : 1);
    remove_->setEnabled(false);
}

void ExceptionsTab::addItem() {
    const std::optional<std::string> chosen = picker_.chooseFolder(
        {realHomeDirectoryPath(),
         localizedText(
             "Choose a file or folder Novra should never touch. It is only added to your protected list "
             "— nothing is scanned or removed.")
             .toStdString(),
         /*filesToo=*/true});
    // No choice, or an empty path, leaves the store and the list as they are.
    if (!chosen || chosen->empty()) return;
    store_.add(*chosen);
    refresh();
}

void ExceptionsTab::removeSelected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // Read before the removal: when the last entry goes, refresh() switches to the placeholder
    // page, and the hidden list no longer has the focus.
    const bool fromList = list_->hasFocus();
    // The path is copied out of the item before the store changes. From here on the pointers in
    // `selected` must not be used, since refresh() deletes the items they point to.
    store_.remove(selected.first()->data(kPathRole).toString().toStdString());
    refresh();
    // The last one gone: the keys go on from "Add Folder…".
    if (fromList && list_->count() == 0) add_->setFocus(Qt::OtherFocusReason);
}

}  // namespace novra
