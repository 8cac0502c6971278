#pragma once
// The desktop host of the widgets: one frameless window per shown widget, kept below other windows,
// redrawn when the application raises its reload counter in the group file and every 15 minutes; a click
// opens the link under it. Also draws one widget into a picture.

#include <QAccessibleInterface>
#include <QFileSystemWatcher>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/preferences/preference_store.h"
#include "widgets/model/novra_provider.h"
#include "widgets/widget_views.h"

namespace novra {

struct WidgetSpec {
    WidgetKind kind = WidgetKind::space;
    WidgetFamily family = WidgetFamily::medium;
    friend bool operator==(const WidgetSpec&, const WidgetSpec&) = default;
};

// Status small and Space medium.
std::vector<WidgetSpec> defaultWidgetSpecs();

// The reading direction of the interface language.
Qt::LayoutDirection widgetLayoutDirection();
// Takes the interface language chosen in Novra's settings (`settings`: Novra's own preferences), or the
// system's when none was chosen, for the widgets' texts and direction.
void applyNovraLanguage(const PreferenceStore& settings);
// The Novra program beside the widgets program in `directory` (a build folder, a prefix not on PATH),
// or "novra" from PATH when there is none.
QString novraProgram(const QString& directory);

// One widget drawn at its family's size and `devicePixelRatio`.
QImage renderWidgetImage(WidgetSpec spec, const NovraEntry& entry, const WidgetPalette& palette,
                         Qt::LayoutDirection direction, qreal devicePixelRatio = 2.0,
                         WidgetDrawing* drawing = nullptr);

// Where the windows of `sizes` go on a screen whose free area is `available`: in rows from its top-left
// corner (24 in from the edges, 16 apart), the tallest first and those of equal height in the order given,
// a row ending before a window would cross the right edge. No two windows overlap.
std::vector<QPoint> widgetPlacements(const std::vector<QSize>& sizes, const QRect& available);

// What a click does: open a link, or run the memory intent.
struct WidgetActions {
    std::function<void(const QUrl&)> openUrl;
    // Brings the application forward; the widget shows `dialog` next to the button.
    std::function<void()> bringApplicationForward;
};
// Starts `program` with `arguments` (no shell) and leaves it running.
using ProgramStarter = std::function<void(const QString& program, const QStringList& arguments)>;
// A link starts the Novra beside the widgets (novraProgram) with the link as its one argument, which
// hands it to a Novra already running; the memory button starts it without one. Only novra: links are
// opened. `start` by default starts a detached process.
WidgetActions desktopWidgetActions(ProgramStarter start = {});

class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(WidgetSpec spec, WidgetActions actions, QWidget* parent = nullptr);

    WidgetSpec spec() const { return spec_; }
    void setEntry(NovraEntry entry);
    const NovraEntry& entry() const { return entry_; }
    const WidgetDrawing& lastDrawing() const { return drawing_; }
    // How often it was drawn with a new entry.
    int entryCount() const { return entryCount_; }
    // Whether figures of the previous entry are being drawn fading out over the new ones.
    bool fadingFigures() const { return figureFade_->state() == QAbstractAnimation::Running; }

    // The address a click at `point` opens: a link area under it, else the widget's own address.
    QString urlAt(const QPointF& point) const;
    void activate(const QPointF& point);

    // The links with the keyboard: Tab and Shift+Tab move between them (a focus ring marks the one
    // chosen), Return and Space press it. A screen reader reads each link as an element of the window
    // with its label, and presses it by its action.
    int focusedLink() const { return focusedLink_; }
    void focusLink(int index);
    void pressLink(int index);
    // The accessible element of link `index`, made when first asked for and kept until the links change.
    QAccessibleInterface* linkElement(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void forgetLinkElements() const;
    void stopFadingFigures();

    WidgetSpec spec_;
    WidgetActions actions_;
    NovraEntry entry_;
    WidgetDrawing drawing_;
    int entryCount_ = 0;
    // A new entry's figures show at once; the ones that changed fade out over them along the list spring.
    QVariantAnimation* figureFade_;
    WidgetFigureFade fade_;
    bool fadeArmed_ = false;  // a new entry waits for its first drawing to tell whether a figure changed
    int focusedLink_ = -1;
    QStringList linkLabels_;
    mutable std::vector<unsigned> linkElements_;  // QAccessible::Id per link, 0 until made
};

class WidgetHost : public QObject {
    Q_OBJECT
public:
    WidgetHost(std::string preferencesFolder, std::vector<WidgetSpec> specs, WidgetActions actions,
               QObject* parent = nullptr);
    ~WidgetHost() override;

    void show();
    const std::vector<std::unique_ptr<WidgetWindow>>& windows() const { return windows_; }
    // Reads the documents again and redraws every window.
    void reload();

private:
    void groupFolderChanged();
    std::optional<std::int64_t> readReloadCounter() const;

    std::string folder_;
    NovraProvider provider_;
    std::vector<std::unique_ptr<WidgetWindow>> windows_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    std::optional<std::int64_t> counter_;
};

}  // namespace novra
