#pragma once

#include "settings/SettingEnums.h"
#include "tools/archive/ArchiveCancellationToken.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Writes one zip, tar.gz or 7z archive of a list of files and folders by running the format's tool.
// Knows nothing of shelves or windows.
class ArchiveBuilder final {
public:
    ArchiveBuilder() = delete;

    using ProgressHandler = std::function<void(double)>;
    using Result = std::optional<QString>;

    // Archives `urls` (local files and folders, in order) into `output`. The job runs on the main
    // thread's event loop without blocking it (counting and staging run on a worker thread) and may be
    // started from any thread. The tool writes into a folder of the build's own (WorkFolder), whose
    // archive replaces `output` only when the tool succeeded; the folder goes at the end, so a failed or
    // cancelled job leaves nothing behind. The result
    // is no value on success, else the message for the user. `onProgress` gets fractions from 0 to 1,
    // always on the main thread. A caller on the main thread must not block on the future.
    static QFuture<Result> buildArchive(const QList<QUrl>& urls, const QUrl& output, ArchiveFormat format,
                                        CompressionLevel level, bool usePassword, const QString& password,
                                        std::shared_ptr<ArchiveCancellationToken> token,
                                        ProgressHandler onProgress = {});

    // The number of items the inputs hold: 1 per file, 1 per folder plus everything inside it.
    static qint64 archiveFileCount(const QStringList& paths);
    // The arguments of a run that adds `inputs` to `output`, storing links as links (zip takes more names
    // on standard input; tar's `inputs` are ArchiveStaging::tarArguments). A job may be several runs on
    // one archive.
    static QStringList toolArguments(ArchiveFormat format, CompressionLevel level, bool usePassword,
                                     const QString& password, const QString& output,
                                     const QStringList& inputs);

    static QString cancelledMessage();
    static QString exitStatusMessage(int status);
    static QString missingSevenZipMessage(bool offerOtherFormats = true);
    static QString launchFailedMessage();
    static QString passwordLineBreakMessage();
};
