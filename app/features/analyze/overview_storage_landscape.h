#pragma once
// The analyzer's storage map: its overview roots drawn as tinted regions of one rounded panel (a hero
// region beside three on wide windows, else a two-column grid), each with its symbol, title, size or
// measuring state, short path and a size bar. Clicking a region opens the root; its context menu
// reveals it in the file manager. Also `SizeBar`, the thin bar of the regions and the list rows.

#include <QAbstractButton>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/features/analyze/model/analyze_view_model.h"

class QGridLayout;
class QLabel;

class QVariantAnimation;

namespace novra {

class MiddleElidedLabel;

class NovraSpinner;

// A bar 5 points high, 120 wide unless it fills its width; its fill shows `fraction` (at least 3 points
// for any positive fraction, the whole bar above 1). Hidden from assistive technologies.
class SizeBar : public QWidget {
    Q_OBJECT
public:
    SizeBar(double fraction, bool fillsWidth, QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    // The fill's width in a bar `width` points wide.
    static double fillWidth(double fraction, double width);
    // Paints a bar into `rect` (the list rows draw theirs this way).
    static void paint(QPainter& painter, const QRectF& rect, double fraction, const QWidget* widget);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    bool fillsWidth_;
};

class OverviewStorageRegion : public QAbstractButton {
    Q_OBJECT
public:
    enum class Prominence { hero, wide, standard };

    OverviewStorageRegion(const AnalyzeViewModel::OverviewRoot& root, double fraction, Prominence prominence,
                          QColor tint, QWidget* parent = nullptr);
    void setRoot(const AnalyzeViewModel::OverviewRoot& root, double fraction);

    Prominence prominence() const { return prominence_; }
    // The symbol by the root's title: house, books, stacked apps, else a drive.
    static QString iconName(const QString& title);
    // What a screen reader says for the root's size.
    static QString accessibleValueText(const AnalyzeViewModel::DirectoryMeasurement& measurement);
    QString sizeText() const;
    SizeBar* sizeBar() const { return bar_; }
    // How far the size text is shrunk to keep to one line (1, down to kMinimumSizeScale).
    static constexpr qreal kMinimumSizeScale = 0.55;
    qreal sizeScale() const { return sizeScale_; }
    // The arrow's opacity: 1 while the pointer is over the region, else 0.5.
    qreal arrowOpacity() const { return hovering_ ? 1.0 : 0.5; }
    // The arrow's opacity as drawn now: it follows arrowOpacity() along the list spring (at once with
    // reduce motion or off screen), as the background's tint does.
    qreal drawnArrowOpacity() const { return 0.5 + 0.5 * hoverShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void fitSize();
    void refreshArrow();
    // Moves the drawn hover (0 at rest, 1 hovered) towards the hover state.
    void followHover();

    AnalyzeViewModel::OverviewRoot root_;
    qreal sizeScale_ = 1;
    Prominence prominence_;
    QColor tint_;
    bool hovering_ = false;
    qreal hoverShown_ = 0;
    QVariantAnimation* hoverMove_ = nullptr;
    QLabel* icon_;
    QLabel* title_;
    QLabel* arrow_;
    NovraSpinner* spinner_;
    QLabel* number_;
    QLabel* unit_;
    QLabel* stateIcon_;
    QLabel* state_;
    MiddleElidedLabel* path_;
    SizeBar* bar_;
};

class OverviewStorageLandscape : public QWidget {
    Q_OBJECT
public:
    using RootAction = std::function<void(const AnalyzeViewModel::OverviewRoot&)>;

    OverviewStorageLandscape(RootAction onOpen, RootAction onReveal, int seam = 2, QWidget* parent = nullptr);

    // Draws these roots, every one, with their fractions by the path of their folder.
    void setRoots(const std::vector<AnalyzeViewModel::OverviewRoot>& roots,
                  const QHash<QString, double>& fractions);
    bool usesHeroLayout() const { return hero_; }
    const std::vector<OverviewStorageRegion*>& regions() const { return regions_; }
    // Accent, teal, green, then amber, by the root's place in the list.
    static QColor regionTint(std::size_t index, const QWidget* widget);
    // "analyze.region." and the root's folder name; unique among the regions.
    QString regionIdentifier(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeRegions();

    RootAction onOpen_;
    RootAction onReveal_;
    int seam_;
    std::vector<AnalyzeViewModel::OverviewRoot> roots_;
    QHash<QString, double> fractions_;
    std::vector<OverviewStorageRegion*> regions_;
    bool hero_ = false;
};

}  // namespace novra
