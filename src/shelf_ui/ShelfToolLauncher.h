#pragma once

#include "model/ConversionPreset.h"
#include "model/ShelfFile.h"
#include "settings/ConversionOptions.h"
#include "tools/rename/RenameEngine.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;
class ShelfProgressState;
class ShelfSelection;

// Opens the tool windows on a shelf's files and applies on the shelf what each tool hands back. Every
// launch of every shelf window goes through here. The completions act on the shelf by its id, so a tool
// that finishes after its shelf window closed still updates the shelf: each holds its own copy of the
// launcher. Main thread.
class ShelfToolLauncher final {
public:
    static constexpr int convertedShelfOpenDelayMs = 300;

    // The panel of the latest conversion launch from any shelf window, kept after it closed.
    static QWidget* convertPanel();

    // `progressState` gives the shelf window's progress state at launch time.
    ShelfToolLauncher(const QUuid& shelfID, ShelfSelection* selection,
                      std::function<ShelfProgressState*()> progressState);

    // --- Launchers ---
    void zipOneFile(const ShelfFile& file);
    void zipAllFiles(const QList<ShelfFile>& files);
    void zipSelectedFiles(const QList<ShelfFile>& files);
    void renameFilesWithTool(const ShelfFile& file);
    void renameSelectedFiles(const QList<ShelfFile>& files);
    void flattenFilesWithTool(const ShelfFile& file);
    void flattenSelectedFiles(const QList<ShelfFile>& files);
    void convertOneFile(const ShelfFile& file);
    void convertFiles(const QList<ShelfFile>& files);
    void openConvertPanel(const QList<ShelfFile>& files,
                          const std::optional<ConversionPreset>& initialPreset);

    // --- Completions ---
    // The archive window's: the files it archived leave the shelf, as far as they were handed to it.
    void archiveCompleted(const QSet<QUuid>& handed, const QList<QUuid>& archived) const;
    // The rename window's: the new names go on disk and on the shelf; failures show in one alert.
    void applyRenameWindowResult(const RenameMap& newNames) const;
    // The flatten window's: the files it moved leave the shelf, as far as they were handed to it.
    void flattenCompleted(const QSet<QUuid>& handed, const QSet<QUuid>& moved) const;
    // The conversion's: the outputs go on a new shelf "<name> — Converted" (when the settings ask for
    // it), whose window opens a moment later; the handed files that gave a converted source leave this
    // shelf when the settings say so, as soon as they are found.
    void handleShelfConversionOutputs(const QSet<QUuid>& handed, const QList<QUrl>& outputs,
                                      const QList<QUrl>& convertedSources, ConversionOutputMode mode,
                                      const std::optional<QUrl>& outputFolder) const;

    // What goes on the converted shelf: for a mirrored tree into a folder, each top-level item of the
    // folder that holds an output, once, in order of first appearance; an output that does not lie
    // inside the folder (links resolved) stands for itself. Otherwise the outputs themselves.
    static QList<QUrl> convertedShelfURLs(const QList<QUrl>& outputs, ConversionOutputMode mode,
                                          const std::optional<QUrl>& outputFolder);
    static QString convertedShelfName(const QString& sourceShelfName);

private:
    QString shelfName() const;
    static QSet<QUuid> idsOf(const QList<ShelfFile>& files);
    void zip(const QList<ShelfFile>& files, const QString& named);
    void rename(const QList<ShelfFile>& files);
    void flatten(const QList<ShelfFile>& files);
    // Takes `ids` off the shelf and out of the selection, and saves.
    void removeFromShelf(const QSet<QUuid>& ids) const;
    // Takes off the shelf, once they are found, the handed files that gave a converted source.
    void removeHandedWithOutput(const QSet<QUuid>& handed, const QList<QUrl>& convertedSources) const;

    QUuid m_shelfID;
    QPointer<ShelfSelection> m_selection;
    std::function<ShelfProgressState*()> m_progressState;
};
