/*
 * Builds the shelf for converted files and works out which URLs go on it and which source items
 * gave an output. shelfURLs reduces a mirrored tree to its top-level items through
 * relativeOutputPath, while itemsWithOutput looks the other way, from converted sources back to
 * the items that hold them. Both compare paths as text, so they first bring them into a uniform
 * form and match whole folder names.
 */
#include "tools/convert/ConvertedShelf.h"

#include "platform/SystemColors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace ConvertedShelf {

namespace {

// Links resolved where the path exists, so that neither ".." nor a link to a folder elsewhere leads
// out of the folder; a path that does not exist is only cleaned.
QString realPath(const QString& path) {
    // canonicalFilePath gives an empty string for a path that does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QString name(const QString& sourceShelfName) {
    return sourceShelfName + QStringLiteral(" \u2014 Converted");
}

Shelf make(const QString& sourceShelfName) {
    return Shelf::create(name(sourceShelfName), ShelfColorData::fromColor(SystemColors::purple()),
                         QStringLiteral("arrow.triangle.2.circlepath"));
}

QUrl relativeOutputPath(const QUrl& output, const QUrl& outputFolder) {
    if (!output.isLocalFile() || !outputFolder.isLocalFile())
        return output;
    const QString folder = realPath(outputFolder.toLocalFile());
    const QString real = realPath(output.toLocalFile());
    // The closing slash keeps "/out" from matching "/out2/a.wav"; the root folder already ends in
    // one.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!real.startsWith(prefix))
        return output;
    // With folder "/out", "/out/Album/CD1/a.wav" gives "Album".
    const QString top = real.mid(prefix.size()).section(u'/', 0, 0, QString::SectionSkipEmpty);
    if (top.isEmpty())
        return output;
    // Built on the folder as the caller gave it, not on its resolved form, so links in the chosen
    // path are kept.
    return QUrl::fromLocalFile(QDir::cleanPath(outputFolder.toLocalFile()) + u'/' + top);
}

QList<QUrl> shelfURLs(const QList<QUrl>& outputs, ConversionOutputMode mode,
                      const std::optional<QUrl>& outputFolder) {
    if (mode != ConversionOutputMode::mirrorTree || !outputFolder || !outputFolder->isLocalFile())
        return outputs;
    QList<QUrl> urls;
    QSet<QUrl> seen;
    for (const QUrl& output : outputs) {
        const QUrl url = relativeOutputPath(output, *outputFolder);
        // The set finds repeats and the list keeps the order: two outputs under "/out/Album" add
        // that folder once.
        if (!seen.contains(url)) {
            seen.insert(url);
            urls.append(url);
        }
    }
    return urls;
}

// Gives one flag per item, in the order of itemPaths. Sources are cleaned but their links are not
// resolved here.
QList<bool> itemsWithOutput(const QStringList& itemPaths, const QList<QUrl>& convertedSources) {
    QStringList sources;
    for (const QUrl& source : convertedSources)
        sources.append(QDir::cleanPath(source.toLocalFile()));
    QList<bool> gave;
    for (const QString& item : itemPaths) {
        // With the slash, the item "/a/Song" claims "/a/Song/x.wav" but not "/a/Songs/x.wav".
        const QString inside = item.endsWith(u'/') ? item : item + u'/';
        gave.append(!item.isEmpty() && std::any_of(sources.cbegin(), sources.cend(), [&](const QString& s) {
            return s == item || s.startsWith(inside);
        }));
    }
    return gave;
}

} // namespace ConvertedShelf
