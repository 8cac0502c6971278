/*
 * Writes object names into accessible descriptions as widgets are polished or shown, once the
 * filter sits on the application. A property on the widget tells a copied description from one the
 * widget brought itself.
 */
#include "app/ui/design/identifier_exposure.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace novra {

namespace {
// Marks descriptions the filter wrote, so a renamed widget follows its new name.
constexpr const char* kCopiedProperty = "novraCopiedIdentifier";
}  // namespace

bool identifiersExposed() {
    const char* value = std::getenv("NOVRA_EXPOSE_IDENTIFIERS");
    return value && std::strcmp(value, "1") == 0;
}

// Call it after the application exists, which then owns the filter. Each successful call adds
// another filter.
bool IdentifierExposureFilter::installIfRequested() {
    if (!identifiersExposed() || !qApp) return false;
    qApp->installEventFilter(new IdentifierExposureFilter(qApp));
    return true;
}

bool IdentifierExposureFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Polish && event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->objectName().isEmpty()) return false;
    const QString description = widget->accessibleDescription();
    const bool ours = widget->property(kCopiedProperty).toBool();
    // A description the widget was given elsewhere stays as it is.
    if (!description.isEmpty() && !ours) return false;
    if (description != widget->objectName()) {
        widget->setAccessibleDescription(widget->objectName());
        widget->setProperty(kCopiedProperty, true);
    }
    // False lets the event go on to the widget.
    return false;
}

}  // namespace novra
