#include "widgets/widget_host.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QToolTip>
#include <chrono>

#include "app/core/language/app_language.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"

namespace novra {

std::vector<WidgetSpec> defaultWidgetSpecs() {
    return {{WidgetKind::status, WidgetFamily::small}, {WidgetKind::space, WidgetFamily::medium}};
}

Qt::LayoutDirection widgetLayoutDirection() {
    return widgetInterfaceLocale() == "ar" ? Qt::RightToLeft : Qt::LeftToRight;
}

QImage renderWidgetImage(WidgetSpec spec, const NovraEntry& entry, const WidgetPalette& palette,
                         Qt::LayoutDirection direction, qreal devicePixelRatio, WidgetDrawing* drawing) {
    const QSize size = widgetFamilySize(spec.family);
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The widget's rounded outline, as the desktop shows it.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), 22, 22);
    painter.setClipPath(outline);
    WidgetDrawing drawn =
        paintWidget(painter, QRectF(QPointF(0, 0), size), spec.kind, spec.family, entry, palette, direction);
    if (drawing) *drawing = std::move(drawn);
    return image;
}

void applyNovraLanguage(const PreferenceStore& settings) {
    const auto chosen = settings.stringValue(LocalizationManager::kOverrideKey);
    applyLanguageBundle(chosen ? appLanguageFromRaw(*chosen) : std::nullopt);
}

QString novraProgram(const QString& directory) {
    const QFileInfo beside(QDir(directory).filePath(QStringLiteral("novra")));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStringLiteral("novra");
}

WidgetActions desktopWidgetActions() {
    return {[](const QUrl& url) { QDesktopServices::openUrl(url); },
            [] { QProcess::startDetached(novraProgram(QCoreApplication::applicationDirPath()), {}); }};
}

WidgetWindow::WidgetWindow(WidgetSpec spec, WidgetActions actions, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      spec_(spec),
      actions_(std::move(actions)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(widgetFamilySize(spec.family));
    setObjectName(QStringLiteral("widgets.") + QString::fromLatin1(widgetKindName(spec.kind).data()) + "." +
                  QString::fromLatin1(widgetFamilyName(spec.family).data()));
    setWindowTitle(widgetDisplayName(spec.kind));
    setAccessibleName(widgetDisplayName(spec.kind));
    setCursor(Qt::PointingHandCursor);
}

void WidgetWindow::setEntry(NovraEntry entry) {
    entry_ = std::move(entry);
    ++entryCount_;
    update();
}

void WidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 22, 22);
    painter.setClipPath(outline);
    const WidgetPalette palette{WidgetRenderingMode::fullColor,
                                Palette::appearanceOf(QGuiApplication::palette())};
    drawing_ = paintWidget(painter, QRectF(rect()), spec_.kind, spec_.family, entry_, palette,
                           widgetLayoutDirection());
    // What the figures say, for screen readers: one line per figure, its label and its spoken value.
    QStringList lines;
    for (const auto& element : drawing_.elements) {
        lines << (element.value.isEmpty() ? element.label
                                          : element.label + QStringLiteral(": ") + element.value);
    }
    const QString spoken = lines.join(QLatin1Char('\n'));
    if (spoken != accessibleDescription()) setAccessibleDescription(spoken);
}

QString WidgetWindow::urlAt(const QPointF& point) const {
    for (const auto& link : drawing_.links) {
        if (link.rect.contains(point)) return link.url;
    }
    return drawing_.widgetUrl;
}

void WidgetWindow::activate(const QPointF& point) {
    const QString url = urlAt(point);
    if (url.isEmpty()) {
        // Outside every link of a medium or large widget: the application opens.
        if (actions_.bringApplicationForward) actions_.bringApplicationForward();
        return;
    }
    if (url == QLatin1String(kPurgeMemoryAction)) {
        const WidgetIntentResult result = performWidgetPurgeMemoryIntent();
        if (actions_.bringApplicationForward) actions_.bringApplicationForward();
        if (result.dialog)
            QToolTip::showText(mapToGlobal(point.toPoint()), QString::fromStdString(*result.dialog), this);
        return;
    }
    if (actions_.openUrl) actions_.openUrl(QUrl(url));
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) activate(event->position());
}

WidgetHost::WidgetHost(std::string preferencesFolder, std::vector<WidgetSpec> specs, WidgetActions actions,
                       QObject* parent)
    : QObject(parent), folder_(std::move(preferencesFolder)), provider_(folder_) {
    for (const auto& spec : specs) windows_.push_back(std::make_unique<WidgetWindow>(spec, actions));
    // The writer replaces the file by a rename, so the folder is watched, not the file.
    QDir().mkpath(QString::fromStdString(folder_));
    watcher_.addPath(QString::fromStdString(folder_));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { groupFolderChanged(); });
    connect(&timer_, &QTimer::timeout, this, [this] { reload(); });
    timer_.setSingleShot(true);
    counter_ = readReloadCounter();
    reload();
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::show() {
    int x = 24;
    for (auto& window : windows_) {
        window->move(x, 48);
        x += window->width() + 16;
        window->show();
    }
}

void WidgetHost::reload() {
    const auto timeline = provider_.timeline(std::chrono::system_clock::now());
    for (auto& window : windows_) window->setEntry(timeline.entry);
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(timeline.reloadAfter - timeline.entry.date);
    timer_.start(static_cast<int>(std::max<std::int64_t>(1000, wait.count())));
}

std::optional<std::int64_t> WidgetHost::readReloadCounter() const {
    const auto suite = readPreferenceFile(folder_ + "/" + NovraProvider::kGroupFileName);
    if (!suite) return std::nullopt;
    return suite->integerValue(kWidgetReloadRequestKey);
}

void WidgetHost::groupFolderChanged() {
    // A folder that was removed and made again is watched anew.
    if (!watcher_.directories().contains(QString::fromStdString(folder_)))
        watcher_.addPath(QString::fromStdString(folder_));
    const auto counter = readReloadCounter();
    if (counter == counter_) return;
    counter_ = counter;
    reload();
}

}  // namespace novra
