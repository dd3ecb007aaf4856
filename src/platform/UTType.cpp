/*
 * Answers three lookups by linear search in one constant table whose rows join an identifier, a
 * MIME type and an extension. Two go from identifier to row through a shared helper; the reverse
 * one walks the rows itself, because MIME names have aliases that must be resolved through Qt's
 * MIME database.
 */
#include "platform/UTType.h"

#include <QMimeDatabase>

#include <array>

namespace {

struct Entry {
    const char16_t* identifier;
    const char16_t* mimeType;
    const char16_t* extension;
};

constexpr std::array<Entry, 17> kTypes{{
    {u"public.png", u"image/png", u"png"},
    {u"public.jpeg", u"image/jpeg", u"jpeg"},
    {u"org.webmproject.webp", u"image/webp", u"webp"},
    {u"public.heic", u"image/heic", u"heic"},
    {u"public.heif", u"image/heif", u"heif"},
    {u"public.tiff", u"image/tiff", u"tiff"},
    {u"com.compuserve.gif", u"image/gif", u"gif"},
    {u"com.microsoft.bmp", u"image/bmp", u"bmp"},
    {u"public.zip-archive", u"application/zip", u"zip"},
    {u"org.7-zip.7-zip-archive", u"application/x-7z-compressed", u"7z"},
    {u"org.gnu.gnu-zip-archive", u"application/gzip", u"gz"},
    {u"public.mp3", u"audio/mpeg", u"mp3"},
    {u"com.microsoft.waveform-audio", u"audio/x-wav", u"wav"},
    {u"public.aiff-audio", u"audio/x-aiff", u"aiff"},
    {u"public.mpeg-4-audio", u"audio/mp4", u"m4a"},
    {u"com.apple.quicktime-movie", u"video/quicktime", u"mov"},
    {u"public.mpeg-4", u"video/mp4", u"mp4"},
}};

// The comparison is exact, case included. The pointer refers to the static table, so it stays
// valid; nullptr is what the callers turn into an empty string.
const Entry* byIdentifier(const QString& identifier) {
    for (const Entry& e : kTypes) {
        if (identifier == QStringView(e.identifier))
            return &e;
    }
    return nullptr;
}

// A name the database does not know is returned unchanged, so it can still equal a table entry.
QString canonicalMime(const QString& name) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    return type.isValid() ? type.name() : name;
}

} // namespace

QString UTType::mimeType(const QString& identifier) {
    const Entry* e = byIdentifier(identifier);
    return e ? QString::fromUtf16(e->mimeType) : QString();
}

QString UTType::identifierForMimeType(const QString& mimeType) {
    const QString wanted = canonicalMime(mimeType);
    for (const Entry& e : kTypes) {
        const QString own = QString::fromUtf16(e.mimeType);
        // Both sides are made canonical because the table's own spelling may be an alias in the
        // installed database. The first matching row wins.
        if (own == mimeType || canonicalMime(own) == wanted)
            return QString::fromUtf16(e.identifier);
    }
    return {};
}

QString UTType::preferredExtension(const QString& identifier) {
    const Entry* e = byIdentifier(identifier);
    return e ? QString::fromUtf16(e->extension) : QString();
}
