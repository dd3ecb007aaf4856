#include "shelf_ui/ShelfFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QThread>

namespace {
struct ShelfFontKey {
    AppTheme theme;
    int pixels;
    int weight;
    bool monospaced;
    bool operator==(const ShelfFontKey&) const = default;
};

size_t qHash(const ShelfFontKey& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.theme), key.pixels, key.weight, key.monospaced);
}

struct ShelfFontEntry {
    // The desktop's font the entry was made from: a new one makes it anew.
    QFont system;
    QFont font;
};

QHash<ShelfFontKey, ShelfFontEntry>& shelfFontCache() {
    static QHash<ShelfFontKey, ShelfFontEntry> fonts;
    // Fonts added or removed may change the retro theme's face.
    static const bool watched = [] {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app)
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app,
                             [] { shelfFontCache().clear(); });
        return app != nullptr;
    }();
    Q_UNUSED(watched);
    return fonts;
}

QFont cachedShelfFont(AppTheme theme, int pixels, std::optional<QFont::Weight> weight, bool monospaced) {
    const ShelfFontKey key{theme, pixels, weight ? int(*weight) : -1, monospaced};
    const QFont system =
        QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    QHash<ShelfFontKey, ShelfFontEntry>& fonts = shelfFontCache();
    if (const auto found = fonts.constFind(key); found != fonts.cend() && found->system == system)
        return found->font;
    QFont font = monospaced ? AppThemes::monospacedFont(theme, pixels) : AppThemes::font(theme, pixels);
    font.setPixelSize(pixels);
    if (weight)
        font.setWeight(*weight);
    fonts.insert(key, {system, font});
    return font;
}
} // namespace

QFont ShelfFonts::font(AppTheme theme, int pixels, std::optional<QFont::Weight> weight) {
    return cachedShelfFont(theme, pixels, weight, false);
}

QFont ShelfFonts::monospacedFont(AppTheme theme, int pixels, std::optional<QFont::Weight> weight) {
    return cachedShelfFont(theme, pixels, weight, true);
}

void ShelfFonts::loadInBackground() {
    // Asked here: a desktop's platform theme answers on the main thread only.
    QList<QFont> fonts;
    for (const QFontDatabase::SystemFont which : {QFontDatabase::GeneralFont, QFontDatabase::FixedFont}) {
        QFont font = QFontDatabase::systemFont(which);
        font.setPixelSize(13);
        fonts.append(font);
    }
    // A thread of its own that ends at once: the faces it opened for itself go with it, while what it
    // loaded for the whole program stays.
    QThread* thread = QThread::create([fonts] {
        QImage scratch(32, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        for (const QFont& font : fonts) {
            painter.setFont(font);
            painter.drawText(0, 12, QStringLiteral("Drop files here 0123456789"));
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}
