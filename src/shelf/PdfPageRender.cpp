#include "shelf/PdfPageRender.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>

#include <atomic>

namespace PdfPageRender {

namespace {
std::atomic<int> limitMs{defaultTimeLimitMs};

// Beside the program, or in the build's bin folder for the test programs.
QString helperPath() {
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& folder : {here, here + QStringLiteral("/../bin")}) {
        const QFileInfo helper(folder + QLatin1Char('/') + QLatin1String(helperName));
        if (helper.isFile() && helper.isExecutable())
            return helper.absoluteFilePath();
    }
    return {};
}

// Far above any page drawn at a view's size.
constexpr qint64 maximumOutputBytes = qint64(64) * 1024 * 1024;
} // namespace

int timeLimitMs() {
    return limitMs.load();
}

void setTimeLimitMs(int ms) {
    limitMs.store(ms);
}

QImage firstPage(const QString& path, int edge) {
    const std::unique_ptr<QFile> file = RegularFile::open(path);
    const QString helper = helperPath();
    if (!file || helper.isEmpty() || edge < 1)
        return {};
    static QSemaphore turns(maximumHelpers);
    const QSemaphoreReleaser turn = [] {
        turns.acquire();
        return QSemaphoreReleaser(turns);
    }();
    QProcess process;
    // The helper reads the file that was checked, as its standard input; it ends with this process.
    process.setStandardInputFile(RegularFile::nameOf(*file));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(helper, {QString::number(edge), QString::number(QCoreApplication::applicationPid())});
    if (!process.waitForFinished(timeLimitMs())) {
        process.kill();
        process.waitForFinished(-1);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray png = process.readAllStandardOutput();
    if (png.size() > maximumOutputBytes)
        return {};
    return QImage::fromData(png, "png");
}

} // namespace PdfPageRender
