#pragma once
// Lets a driver on the accessibility bus find controls by their identifiers. The bus does not carry
// object names, so when NOVRA_EXPOSE_IDENTIFIERS=1 the filter copies each widget's object name into its
// accessible description, and painted lists answer their rows' identifiers in the accessible-description
// role. Without the variable nothing changes: a screen reader would read the description aloud.

#include <QObject>

namespace novra {

// Whether NOVRA_EXPOSE_IDENTIFIERS is "1"; read on every call.
bool identifiersExposed();

// Installed on the application: on Polish and Show, a widget with an object name and no accessible
// description of its own gets the name as its description.
class IdentifierExposureFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one filter on the running application when the variable asks for it; returns whether
    // it did.
    static bool installIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace novra
