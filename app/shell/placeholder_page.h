#pragma once
// A plain page for a screen that a later version fills in: its title and one line saying so. Used for
// sections, onboarding, the home-access gate and the settings and about contents until they exist.

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace novra {

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    // `identifier` becomes the object name; texts are shown as given (already localized).
    PlaceholderPage(const QString& identifier, const QString& title, const QString& message,
                    QWidget* parent = nullptr);

    // Where a caller adds its own controls, under the message.
    QVBoxLayout* actions() const { return actions_; }

private:
    QVBoxLayout* actions_;
};

}  // namespace novra
