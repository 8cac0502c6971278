/*
 * Resolves an icon by trying a file, then the theme, then a fallback, and stores the result under
 * the exact string given. Fallbacks are stored too, so a picture added later under a missed name
 * is not seen by this process.
 */
#include "app/ui/design/application_icons.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

#include "app/ui/design/symbol_icons.h"

namespace novra {

namespace {

QIcon fallbackApplicationIcon() {
    QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return themed.isNull() ? symbolIcon(QStringLiteral("square.grid.2x2")) : themed;
}

}  // namespace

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
            // A file that cannot be decoded offers no sizes and is passed over; an SVG scales, so
            // it is accepted without listing any.
            if (!picture.availableSizes().isEmpty() || suffix == QLatin1String("svg")) result = picture;
        }
    } else if (!key.isEmpty() && !key.contains(QLatin1Char('/'))) {
        // A relative path such as "../studio" contains a slash, so it never reaches this lookup
        // and gets the fallback.
        result = QIcon::fromTheme(key);
    }
    if (result.isNull()) result = fallbackApplicationIcon();
    cache.insert(key, result);
    return result;
}

}  // namespace novra
