#pragma once

#include "model/Shelf.h"
#include "settings/ConversionOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The shelf that receives a conversion's outputs, for the conversion sheet and the convert favourite
// alike.
namespace ConvertedShelf {

// "<source shelf> — Converted".
QString name(const QString& sourceShelfName);
// A new purple shelf of that name with the conversion icon: no files, no favourites, not tucked.
Shelf make(const QString& sourceShelfName);

// The item directly inside `outputFolder` that holds `output` (the output itself when it lies there).
// An output that does not lie inside the folder, links resolved, stands for itself.
QUrl relativeOutputPath(const QUrl& output, const QUrl& outputFolder);
// What goes on the converted shelf: for a mirrored tree into a folder, each top-level item of the
// folder that holds an output, once, in order of first appearance; otherwise the outputs themselves.
QList<QUrl> shelfURLs(const QList<QUrl>& outputs, ConversionOutputMode mode,
                      const std::optional<QUrl>& outputFolder);

// Which items, by their resolved local paths (empty: none), gave a source that was converted: the
// item itself or a folder that holds it. Only those leave their shelf after a conversion.
QList<bool> itemsWithOutput(const QStringList& itemPaths, const QList<QUrl>& convertedSources);

} // namespace ConvertedShelf
