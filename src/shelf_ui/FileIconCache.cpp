#include "shelf_ui/FileIconCache.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {
QIcon themeIcon(const QString& mimeName) {
    static const QMimeDatabase mimes;
    // Desktops without a platform theme (or a bare session) name no icon theme, or one without type
    // icons, and may not even look in the data folders' "icons": then Adwaita's icons are used from there,
    // which have the generic type icons every type falls back to. A fallback theme is not enough: Qt
    // reads it only when it first looks for the desktop's theme.
    static const bool themed = [] {
        const QString generic = QStringLiteral("text-x-generic");
        if (QIcon::hasThemeIcon(generic))
            return true;
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            if (!paths.contains(folder))
                paths << folder;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::hasThemeIcon(generic))
            return true;
        const QString current = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (!QIcon::hasThemeIcon(generic))
            QIcon::setThemeName(current);
        return true;
    }();
    Q_UNUSED(themed);
    const QMimeType type = mimes.mimeTypeForName(mimeName);
    QStringList names;
    if (type.isValid()) {
        names << type.iconName() << type.genericIconName();
        for (const QString& parent : type.allAncestors())
            names << mimes.mimeTypeForName(parent).iconName();
    }
    if (mimeName == QLatin1String("inode/directory"))
        names.prepend(QStringLiteral("folder"));
    names << QStringLiteral("text-x-generic") << QStringLiteral("application-x-generic");
    for (const QString& name : std::as_const(names)) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    static const QFileIconProvider provider;
    return provider.icon(mimeName == QLatin1String("inode/directory") ? QFileIconProvider::Folder
                                                                      : QFileIconProvider::File);
}
} // namespace

QPixmap FileIconCache::pixmap(const QString& mimeName, int edge, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> drawn;
    const QString key = mimeName + QLatin1Char('|') + QString::number(edge) + QLatin1Char('|') +
                        QString::number(devicePixelRatio);
    auto it = drawn.constFind(key);
    if (it != drawn.constEnd())
        return *it;
    static QHash<QString, QIcon> icons;
    auto icon = icons.constFind(mimeName);
    if (icon == icons.constEnd())
        icon = icons.insert(mimeName, themeIcon(mimeName));
    QPixmap pixmap = icon->pixmap(QSize(edge, edge), devicePixelRatio);
    drawn.insert(key, pixmap);
    return pixmap;
}

QString FileIconCache::mimeNameByExtension(const QString& path) {
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}
