#include "shelf_ui/ShelfFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <future>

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

namespace {
// Set once, on the main thread, before any worker that waits for it starts.
std::shared_future<void>& earlyConfigurationRead() {
    static std::shared_future<void> read;
    return read;
}
} // namespace

std::thread ShelfFonts::readConfigurationEarly(std::function<void()> before) {
    std::packaged_task<void()> read([before = std::move(before)] {
        if (before)
            before();
        FcInit();
    });
    earlyConfigurationRead() = read.get_future().share();
    return std::thread(std::move(read));
}

QThread* ShelfFonts::loadInBackground(std::function<void()> andThen) {
    // Only what the whole program shares: the desktop's font configuration and the list of its faces.
    // Each thread opens faces of its own, so the first window still opens those it draws with.
    QThread* thread = QThread::create([andThen = std::move(andThen), early = earlyConfigurationRead()] {
        if (early.valid())
            early.wait();
        QFontDatabase::families();
        if (andThen)
            andThen();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
    return thread;
}
