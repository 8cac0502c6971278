#pragma once
// The one flag through which the rest of the application asks the Clean screen for Quick Clean (the
// "quickclean" link raises it; the Clean screen lowers it when it starts Quick Clean). It belongs to the
// shared maintenance model; until that model exists the application context holds it here.

#include <QObject>

namespace novra {

class QuickCleanRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRequested() const { return requested_; }
    // Stores the value; `changed` is emitted only when it differs from the current one.
    void setRequested(bool requested);

signals:
    void changed(bool requested);

private:
    bool requested_ = false;
};

}  // namespace novra
