#pragma once
// The Language tab: "System default" and every interface language the resources carry, each by its own
// name; choosing one switches the whole interface at once and is kept for the next start.

#include <QListWidget>
#include <QWidget>

namespace novra {

class LocalizationManager;

class LanguageView : public QWidget {
    Q_OBJECT
public:
    explicit LanguageView(LocalizationManager& localization, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Chooses row `row` as a click does (0 is "System default").
    void choose(int row);

private:
    LocalizationManager& localization_;
    QListWidget* list_;
};

}  // namespace novra
