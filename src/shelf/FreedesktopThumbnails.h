#pragma once

#include <QImage>
#include <QString>

// The thumbnail cache that desktop programs share (~/.cache/thumbnails/{normal,large}/<md5 of the
// file's URI>.png, with Thumb::URI and Thumb::MTime), read when it has a fresh entry for a file and
// written when we make one. Safe on any thread; never call it on the main thread for many files.
class FreedesktopThumbnails final {
public:
    enum class Flavor { normal, large };

    FreedesktopThumbnails() = delete;

    static int edge(Flavor flavor) { return flavor == Flavor::large ? 256 : 128; }
    // The smallest flavour that holds `pixels` without enlarging.
    static Flavor flavorFor(int pixels) { return pixels <= 128 ? Flavor::normal : Flavor::large; }
    static QString cacheRoot();
    static QString uriOf(const QString& path);
    static QString entryPath(const QString& path, Flavor flavor);

    // The cached entry when it names this file and its current modification time; else a new one is
    // decoded from the file and stored. Null when the file cannot be decoded.
    static QImage thumbnail(const QString& path, Flavor flavor);
    // A decode of `path` fitting `edge` pixels (never enlarged): images through the image reader at
    // that size, PDFs as their first page. Null on failure.
    static QImage decode(const QString& path, int edge);
};
