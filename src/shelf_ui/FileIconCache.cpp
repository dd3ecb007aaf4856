#include "shelf_ui/FileIconCache.h"

#include <QBuffer>
#include <QFileIconProvider>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {
void chooseTheme() {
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
}

QIcon themeIcon(const QString& mimeName) {
    static const QMimeDatabase mimes;
    chooseTheme();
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

void FileIconCache::prepareTheme() {
    chooseTheme();
}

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

void FileIconCache::prepareShared() {
    const QMimeDatabase mimes;
    const QMimeType text = mimes.mimeTypeForFile(QStringLiteral("a.txt"), QMimeDatabase::MatchExtension);
    Q_UNUSED(text.allAncestors());
    // Qt asks every image reader whether it reads an icon theme's PNG files before it reads one itself:
    // loading them all is most of the first icon's cost. A 1x1 PNG makes it do that here.
    static const unsigned char onePixel[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x60, 0x60, 0x60, 0xf8, 0x0f, 0x00, 0x01, 0x04, 0x01, 0x00, 0x5f, 0xe5,
        0xc3, 0x4b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(onePixel), sizeof onePixel);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    Q_UNUSED(reader.read());
}
