#pragma once

#include "favorites/FavoriteRunner.h"
#include "model/ConversionPreset.h"
#include "tools/convert/ConversionExporter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The run of a convert favourite: converts the run's shelf files with a preset's values in place of
// the conversion sheet, then puts the outputs on a new shelf and marks the sources that produced an
// output for clearing, as the settings ask. One object per run, owned by the runner; main thread.
class FavoriteConvertRun final : public QObject {
    Q_OBJECT
public:
    // The LAME lookup; tests point it elsewhere. Empty: ConversionExporter::lamePath.
    using LameLookup = std::function<std::optional<QString>()>;
    static void setLameLookup(LameLookup lookup);

    // Starts the run of `run`, whose preset the runner has found; it ends through finishFavoriteRun.
    static void runConvertFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                   const ConversionPreset& preset);

    // The preset's values as a job's options, each raw value that does not parse taking its fallback
    // (png also for an image format this system cannot write). No output folder.
    static ConversionOptions optionsFromPreset(const ConversionPreset& preset);

    static QString failedTitle() { return QStringLiteral("Convert Favorite Failed"); }
    static QString noMediaMessage() {
        return QStringLiteral("None of the selected items contain supported media files.");
    }
    static QString noOutputMessage() {
        return QStringLiteral("Conversion did not produce any output files.");
    }

private:
    // What the worker finds: the media files, and where each shelf file lay when the run began.
    struct Found {
        QList<ResolvedMediaFile> media;
        QStringList itemPaths; // in the order of the run's files
    };

    FavoriteConvertRun(FavoriteRunner& runner, const QueuedFavoriteRun& run, const ConversionPreset& preset,
                       const std::optional<QUrl>& outputFolder);

    void resolveConvertFavoriteMedia();
    void startConvertFavoriteExport(const Found& found);
    void cancelConvertFavorite();
    void finishConvertFavorite(const QList<QUrl>& outputs, const QList<QUrl>& convertedSources);
    void fail(const QString& message);
    bool isRunning() const;
    // The run's shelf files that an output came from: the file itself, or a folder holding it.
    QList<ShelfFile> sourcesWithOutput(const QList<QUrl>& convertedSources) const;

    QPointer<FavoriteRunner> m_runner;
    QueuedFavoriteRun m_run;
    ConversionPreset m_preset;
    ConversionOutputMode m_mode;
    std::optional<QUrl> m_outputFolder;
    QString m_sourceShelfName;
    QStringList m_itemPaths;
};
