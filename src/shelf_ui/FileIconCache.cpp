#include "shelf_ui/FileIconCache.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace {
QIcon themeIcon(const QString& mimeName) {
    static const QMimeDatabase mimes;
    // Desktops without a platform theme (or a bare session) name no icon theme: Adwaita has the
    // generic type icons that every type falls back to.
    static const bool themed = [] {
        if (!QIcon::hasThemeIcon(QStringLiteral("text-x-generic")))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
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
