#include "platform_ui/SymbolImage.h"

#include "platform/LoadableModule.h"
#include "platform_ui/SvgModule.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
QString resourcePath(const QString& name) {
    // Only plain stored names reach the resource system (no "/" or "..", no other resource).
    static const auto isPlain = [](const QString& n) {
        if (n.isEmpty() || n.startsWith(u'.') || n.endsWith(u'.') || n.contains(QLatin1String("..")))
            return false;
        return std::all_of(n.cbegin(), n.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.';
        });
    };
    // Every window asks for the same few symbols: the resource tree is searched once for each.
    static std::mutex mutex;
    static QHash<QString, QString> found;
    const std::lock_guard lock(mutex);
    if (const auto it = found.constFind(name); it != found.cend())
        return *it;
    const QString path = QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
    const QString result =
        isPlain(name) && QFile::exists(path) ? path : QStringLiteral(":/symbols/_fallback.svg");
    // Names come from the program and stored shelf settings: a few dozen at most, but bounded all the same.
    if (found.size() < 512)
        found.insert(name, result);
    return result;
}

QColor tintFor(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    default:
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
}

class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(QString name)
        : m_name(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, SymbolImage::pixmap(m_name, rect.size(), tintFor(mode), dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return SymbolImage::pixmap(m_name, size, tintFor(mode), 1.0);
    }

    // QIcon asks with `size` already in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap result = SymbolImage::pixmap(m_name, size, tintFor(mode), 1.0);
        result.setDevicePixelRatio(scale);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_name); }
    QString key() const override { return QStringLiteral("BrimvaleSymbol"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
};
} // namespace

bool SymbolImage::isKnown(const QString& name) {
    return resourcePath(name) != QStringLiteral(":/symbols/_fallback.svg");
}

namespace {
QSize pixelSize(QSize size, qreal devicePixelRatio) {
    return {int(std::ceil(size.width() * devicePixelRatio)),
            int(std::ceil(size.height() * devicePixelRatio))};
}

// The symbol drawn at a size, in its own colours: only its coverage is used. Windows of different colours
// tint the same coverage instead of each parsing and drawing the symbol again. Any thread.
QImage coverage(const QString& path, QSize pixels) {
    static std::mutex mutex;
    static QHash<QString, QImage> drawn;
    static qsizetype drawnBytes = 0;
    const QString key =
        path + u':' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
    {
        const std::lock_guard lock(mutex);
        if (const auto it = drawn.constFind(key); it != drawn.cend())
            return *it;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (const auto* svg =
            static_cast<const SvgModule::Table*>(LoadableModule::table(SvgModule::name, SvgModule::entry)))
        svg->draw(path, image);
    const std::lock_guard lock(mutex);
    // Mostly small symbols at a few sizes; the tinted pixmaps live in the pixmap cache besides these.
    constexpr qsizetype keptBytes = 1024 * 1024;
    if (drawnBytes + image.sizeInBytes() > keptBytes) {
        drawn.clear();
        drawnBytes = 0;
    }
    if (!drawn.contains(key))
        drawnBytes += image.sizeInBytes();
    drawn.insert(key, image);
    return image;
}
} // namespace

void SymbolImage::prepare(const QString& name, QSize size, qreal devicePixelRatio) {
    if (!size.isEmpty() && devicePixelRatio > 0)
        coverage(resourcePath(name), pixelSize(size, devicePixelRatio));
}

QPixmap SymbolImage::pixmap(const QString& name, QSize size, QColor tint, qreal devicePixelRatio) {
    if (size.isEmpty() || !(devicePixelRatio > 0))
        return {};
    const QSize pixels = pixelSize(size, devicePixelRatio);
    const QString path = resourcePath(name);
    // Every header asks for its symbols as it opens and paints: the key is put together in one string.
    QString cacheKey;
    cacheKey.reserve(path.size() + 40);
    cacheKey.append(QLatin1StringView("brimvale-symbol:"))
        .append(path)
        .append(u':')
        .append(QString::number(pixels.width()))
        .append(u'x')
        .append(QString::number(pixels.height()))
        .append(u':')
        .append(QString::number(tint.rgba(), 16));
    QPixmap result;
    if (!QPixmapCache::find(cacheKey, &result)) {
        QImage image = coverage(path, pixels);
        QPainter painter(&image);
        // The icon's own colour is irrelevant: only its coverage is kept, filled with the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
        painter.end();
        result = QPixmap::fromImage(image);
        QPixmapCache::insert(cacheKey, result);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon SymbolImage::icon(const QString& name) {
    return QIcon(new SymbolIconEngine(name));
}
