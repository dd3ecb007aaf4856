// Whole-run driver for "Open With": the applications for a text file among 10,000 desktop entries, the
// first time (the desktop's database is read) and again (as each later right-click finds it).
// Run as: bench_openwith [ENTRIES]. Uses a scratch XDG data folder of its own, set before the first use.
#include "platform/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString folder = scratch.filePath(QStringLiteral("data/applications"));
    QDir().mkpath(folder);
    for (int i = 0; i < entries; ++i) {
        QFile file(folder + QStringLiteral("/bench-%1.desktop").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Viewer %1\nName[de]=Betrachter %1\n"
                           "Exec=/bin/true %f\nMimeType=%2;\n")
                .arg(i)
                .arg(i % 10 == 0 ? QStringLiteral("text/plain") : QStringLiteral("image/x-bench-%1").arg(i))
                .toUtf8());
    }
    // The index update-desktop-database keeps beside the entries, which the desktop reads types from.
    QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
    if (!cache.open(QIODevice::WriteOnly))
        return 1;
    cache.write("[MIME Cache]\ntext/plain=");
    for (int i = 0; i < entries; i += 10)
        cache.write(QStringLiteral("bench-%1.desktop;").arg(i).toUtf8());
    cache.write("\n");
    for (int i = 0; i < entries; ++i) {
        if (i % 10 != 0)
            cache.write(QStringLiteral("image/x-bench-%1=bench-%1.desktop;\n").arg(i).toUtf8());
    }
    cache.close();
    for (const char* round : {"first", "second", "third"}) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype found = DesktopEntries::applicationsForMimeType(QStringLiteral("text/plain")).size();
        std::printf("%s call: %lld applications in %.1f ms\n", round, static_cast<long long>(found),
                    clock.nsecsElapsed() / 1e6);
    }
    return 0;
}
