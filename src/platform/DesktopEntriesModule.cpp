// The desktop-entries module: built into libbrimvale_desktopentries alone, never into the core library.
#include "platform/DesktopEntriesModule.h"

// GLib's headers name a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

// Drops one reference when the pointer goes, so a GObjectPtr may hold only a reference that its
// holder owns.
template <typename T> struct GObjectDeleter {
    void operator()(T* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// The icon still belongs to `info` and must not be released here. An icon that is neither themed
// nor a file gives an empty string.
QString iconName(GAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(info);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        // A themed icon lists its names in order of preference; only the first is kept.
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    if (G_IS_FILE_ICON(icon)) {
        GFile* file = g_file_icon_get_file(G_FILE_ICON(icon));
        // The path is null for a file without a local one; fromUtf8 then gives an empty string and
        // g_free accepts the null.
        char* path = file ? g_file_get_path(file) : nullptr;
        const QString result = fromUtf8(path);
        g_free(path);
        return result;
    }
    return {};
}

std::optional<DesktopEntries::Application> application(GAppInfo* info) {
    // An entry without an id is dropped, as launch() can find an application again only by its id.
    const char* id = info ? g_app_info_get_id(info) : nullptr;
    if (!id)
        return std::nullopt;
    return DesktopEntries::Application{QString::fromUtf8(id), fromUtf8(g_app_info_get_name(info)),
                                       iconName(info)};
}

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QList<DesktopEntries::Application> applicationsForMimeType(const QString& mimeType) {
    QList<DesktopEntries::Application> apps;
    const QByteArray type = mimeType.toUtf8();
    // FALSE also accepts a default application that takes local paths but no URIs.
    const GObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(type.constData(), FALSE));
    if (const auto first = application(preferred.get()))
        apps.append(*first);
    GList* all = g_app_info_get_all_for_type(type.constData());
    for (GList* item = all; item; item = item->next) {
        GAppInfo* info = G_APP_INFO(item->data);
        // An entry that asks not to be shown is skipped, unless it is the default, which is in the
        // list already.
        if (!g_app_info_should_show(info) && !(preferred && g_app_info_equal(info, preferred.get())))
            continue;
        const auto app = application(info);
        // The default usually comes again in the full list, so its id is compared with the first
        // one: default A with B, A, C gives A, B, C.
        if (app && (apps.isEmpty() || apps.constFirst().id != app->id))
            apps.append(*app);
    }
    // Frees the list and one reference to each entry, so `info` in the loop is only borrowed.
    g_list_free_full(all, g_object_unref);
    return apps;
}

std::optional<DesktopEntries::Application> defaultApplicationForMimeType(const QString& mimeType) {
    const QByteArray type = mimeType.toUtf8();
    const GObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(type.constData(), FALSE));
    return application(preferred.get());
}

std::optional<QString> launch(const DesktopEntries::Application& app, const QList<QUrl>& urls) {
    const QByteArray id = app.id.toUtf8();
    // Looked up afresh, since the entry may have gone after the application was listed; the result
    // is then null.
    const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(id.constData()));
    if (!info)
        return quoted(app.name) + QStringLiteral(" is no longer installed.");
    GList* files = nullptr;
    for (const QUrl& url : urls) {
        const QByteArray encoded = url.toEncoded();
        files = g_list_append(files, g_file_new_for_uri(encoded.constData()));
    }
    const GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    const gboolean started = g_app_info_launch(G_APP_INFO(info.get()), files, context.get(), &error);
    g_list_free_full(files, g_object_unref);
    if (started)
        return std::nullopt;
    const QString reason = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return quoted(app.name) + QStringLiteral(" could not be started") +
           (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
}

} // namespace

extern "C" Q_DECL_EXPORT void* brimvaleDesktopEntriesModule() {
    // Static, so the returned pointer stays valid. The caller casts it back to Table, and the
    // functions must stand in the order of its fields.
    static DesktopEntriesModule::Table table{&applicationsForMimeType, &defaultApplicationForMimeType,
                                             &launch};
    return &table;
}
