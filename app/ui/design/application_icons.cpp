#include "app/ui/design/application_icons.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

#include "app/ui/design/symbol_icons.h"
#include "platform/plist/property_list.h"

namespace novra {

namespace {

// The file the bundle's information list names as its icon, tried as named and with each extension.
QIcon bundleIconFile(const std::string& bundlePath) {
    const std::string contents = bundlePath + "/Contents";
    const auto info = plist::readPropertyListFile(contents + "/Info.plist");
    if (!info) return {};
    const std::string* name = plist::stringForKey(*info, "CFBundleIconFile");
    if (!name || name->empty() || name->find('/') != std::string::npos) return {};
    const QString base = QString::fromStdString(contents + "/Resources/" + *name);
    for (const QString& candidate : {base, base + QStringLiteral(".png"), base + QStringLiteral(".svg")}) {
        const QFileInfo file(candidate);
        if (!file.isFile()) continue;
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) continue;
        QIcon icon(candidate);
        if (!icon.availableSizes().isEmpty() || suffix == QLatin1String("svg")) return icon;
    }
    return {};
}

QIcon fallbackApplicationIcon() {
    QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return themed.isNull() ? symbolIcon(QStringLiteral("square.grid.2x2")) : themed;
}

}  // namespace

QIcon applicationIcon(const std::string& bundlePath) {
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromStdString(bundlePath);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    QIcon icon = bundleIconFile(bundlePath);
    if (icon.isNull()) icon = fallbackApplicationIcon();
    cache.insert(key, icon);
    return icon;
}

QIcon desktopApplicationIcon(const std::string& icon) {
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromStdString(icon);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    QIcon result;
    if (key.startsWith(QLatin1Char('/'))) {
        const QFileInfo file(key);
        const QString suffix = file.suffix().toLower();
        if (file.isFile() && (suffix == QLatin1String("png") || suffix == QLatin1String("svg") ||
                              suffix == QLatin1String("xpm"))) {
            QIcon picture(key);
            if (!picture.availableSizes().isEmpty() || suffix == QLatin1String("svg")) result = picture;
        }
    } else if (!key.isEmpty() && !key.contains(QLatin1Char('/'))) {
        result = QIcon::fromTheme(key);
    }
    if (result.isNull()) result = fallbackApplicationIcon();
    cache.insert(key, result);
    return result;
}

}  // namespace novra
