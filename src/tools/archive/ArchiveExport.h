#pragma once

#include "settings/SettingEnums.h"
#include "tools/archive/ArchiveCancellationToken.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ShelfProgressState;

// What every archive job is given: the inputs and the tool's choices, the token the progress ring
// cancels through, and the shelf's progress state (optional; without it the job still runs).
struct ArchiveJob final {
    QList<QUrl> inputs;
    ArchiveFormat format = ArchiveFormat::zip;
    CompressionLevel level = CompressionLevel::normal;
    bool usePassword = false;
    QString password;
    std::shared_ptr<ArchiveCancellationToken> token = std::make_shared<ArchiveCancellationToken>();
    QPointer<ShelfProgressState> progressState;
    bool removeOriginals = false;
};

// The complete archive jobs around ArchiveBuilder: build into a private temporary file, then save,
// place or reveal the result, trash the originals when asked and tell the user about failures
// (through UserPrompts). Each flow is started on the main thread and returns at once; the returned
// future finishes when the flow has taken its last step. Placing never overwrites a file, except the one
// the user chose in the save panel, which is replaced only by a complete archive.
class ArchiveExport final {
public:
    ArchiveExport() = delete;

    // Gets the inputs whose archive reached its place, in input order.
    using ArchivedHandler = std::function<void(const QList<QUrl>& archived)>;
    using Completion = std::function<void(bool success, const std::optional<QString>& message)>;

    static constexpr int perFileResetDelayMs = 800;

    static QString exportFailedTitle() { return QStringLiteral("Export Failed"); }
    static QString progressLabel() { return QStringLiteral("Zipping\u2026"); }
    static QString archiveExtension(ArchiveFormat format);
    // Each of / : * ? " < > | \ becomes one "-".
    static QString safeName(const QString& name);
    // The last path component without its last extension.
    static QString fileBase(const QUrl& url);
    // `wanted` when nothing is there, else "<base> 2.<ext>", "<base> 3.<ext>"… (only the last
    // extension counts: Shelf.tar.gz gives Shelf.tar 2.gz).
    static QUrl uniqueArchiveURL(const QUrl& wanted);
    static QString perFileOutputName(const QUrl& input, ArchiveFormat format);
    static QString perFileTemporaryName(const QUrl& input, const QString& safeArchiveName,
                                        ArchiveFormat format);
    // A new name in the work folder (WorkFolder) for a one-archive job.
    static QUrl temporaryArchiveURL(const QString& safeArchiveName, ArchiveFormat format);

    // One archive of all inputs, then a save panel asks where it goes. `onComplete` gets every input,
    // only after a successful save.
    static QFuture<void> exportArchiveWithSavePanel(ArchiveJob job, const QUrl& temporaryArchive,
                                                    const QString& safeArchiveName,
                                                    const QString& archiveName, ArchivedHandler onComplete);
    // One archive per input into `destinationFolder`. `onComplete` runs unless the job was cancelled.
    static QFuture<void> exportArchivePerFile(ArchiveJob job, const QString& safeArchiveName,
                                              const QUrl& destinationFolder, ArchivedHandler onComplete);
    // One archive of all inputs placed in `destinationFolder` as "<safe baseName>.<ext>" or a free
    // variant of it.
    static QFuture<void> archiveFilesToFolder(ArchiveJob job, const QUrl& temporaryArchive,
                                              const QUrl& destinationFolder, const QString& baseName,
                                              Completion completion, std::function<void()> onArchived);
    // One archive per input placed in `destinationFolder`; `onArchived` only when every input made it.
    static QFuture<void> archiveEachFileToFolder(ArchiveJob job, const QString& safeArchiveName,
                                                 const QUrl& destinationFolder, Completion completion,
                                                 std::function<void()> onArchived);
};
