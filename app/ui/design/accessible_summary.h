#pragma once
// What assistive technologies get from the design system beyond Qt's own widgets: a group of labels
// read as one element with a name and a value (the figures of a header, whose parts would make no sense
// one by one), and buttons that speak a value beside their name (how much a bulk button has selected).

#include <QString>
#include <QWidget>

namespace novra {

// A container read as one element: its accessible name and `accessibleValue` (also its description when
// it has none of its own); its children are not read on their own.
class AccessibleSummary : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleSummary(QWidget* parent = nullptr);

    QString accessibleValue() const { return value_; }
    // Stores the value and tells assistive technologies when it changed.
    void setAccessibleValue(const QString& value);

private:
    QString value_;
};

// Installs, once per process, the accessible interfaces of the design system's own widget classes.
void installDesignAccessibility();

}  // namespace novra
