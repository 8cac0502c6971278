#pragma once
// The launch splash over the main window's content: the canvas colour, the turning spinner with the
// brand leaf and the product name in the brand gradient. It holds for 0.9 s, then fades out over
// 0.55 s; from the start of the fade clicks pass through to the content below. It covers its parent
// and follows its size; it deletes itself when the fade ends.

#include <QWidget>
#include <chrono>

#include "app/ui/design/spring.h"

class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

namespace novra {

class NovraSpinner;

class SplashOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold{900};
    static constexpr std::chrono::milliseconds kFade{550};
    // The spinner and the name fade in along it when the splash appears.
    static Spring appearSpring() { return {0.75, 0.68}; }

    explicit SplashOverlay(QWidget* parent, std::chrono::milliseconds hold = kHold);

    // True until the fade-out begins.
    bool isCovering() const { return visible_; }
    // Starts the fade-out now (as when the hold ends); used when the window goes away early.
    void dismiss();
    NovraSpinner* spinner() const { return spinner_; }
    // The opacity of the spinner and name: they fade in when the splash appears (at once with reduce motion).
    qreal contentOpacity() const;

signals:
    void fadeStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool visible_ = true;
    QTimer* hold_;
    QWidget* content_;
    NovraSpinner* spinner_;
    QGraphicsOpacityEffect* contentFade_;
    QGraphicsOpacityEffect* overlayFade_ = nullptr;
    bool appeared_ = false;
};

}  // namespace novra
