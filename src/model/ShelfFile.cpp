#include "model/ShelfFile.h"

#include "platform/Bookmark.h"

QUrl ShelfFile::resolvedURL() const {
    if (!bookmarkData)
        return url;
    if (const auto resolution = Bookmark::resolve(*bookmarkData))
        return QUrl::fromLocalFile(resolution->path);
    return url;
}
