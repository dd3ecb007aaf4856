// Rename preview driver: typing into Find in the batch-rename window over a shelf of 10,000 files, beside
// the same typing over 10 files. Prints the longest main-thread step (one event's handling) while typing
// and until every new name is known, and how long after the last key that was.
//
// usage: bench_renamepreview [FILES]     (offscreen unless QT_QPA_PLATFORM says otherwise; runs in a
//                                         temporary home folder)
#include "ScratchFolder.h"
#include "model/PresetStore.h"
#include "tools_ui/rename/BatchRenameWindowController.h"
#include "tools_ui/rename/RenamePreviewModel.h"

#include "TimedApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
QList<ShelfFile> shelf(int count) {
    QList<ShelfFile> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name =
            QStringLiteral("IMG_%1-holiday photo %2.JPG").arg(i, 5, 10, QLatin1Char('0')).arg(i % 37);
        files.append({QUuid::createUuid(), QUrl::fromLocalFile("/home/user/Pictures/" + name), std::nullopt,
                      std::nullopt});
    }
    return files;
}

struct Figures {
    double longestMs = 0;
    double p99Ms = 0;
    double settledMs = 0; // from the last key to every name known
    std::size_t steps = 0;
    QString longestWhat;
};

// Types `text` into Find, one key every 40 ms like a quick typist, then waits for the full pass.
Figures typeIntoFind(int fileCount, bool regex, const QString& text) {
    BatchRenameWindowController::shared().show(shelf(fileCount), std::nullopt, {});
    BatchRenameView* view = BatchRenameWindowController::shared().view();
    if (regex)
        view->edit([](RenamePreset& s) {
            s.isAdvanced = true;
            s.useRegex = true;
            s.replaceWith = QStringLiteral("$1");
        });
    spinUntil([view] { return view->previewModel()->isComplete() && view->window()->isVisible(); }, 60000);
    spin(100);
    auto* find = view->findChild<QLineEdit*>(QStringLiteral("findField"));
    find->setFocus();
    TimedApplication::instance()->reset();
    for (const QChar c : text) {
        QCoreApplication::postEvent(find, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(find, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
        spin(40);
    }
    QElapsedTimer settle;
    settle.start();
    spinUntil([view] { return view->previewModel()->isComplete(); }, 60000);
    Figures figures;
    figures.settledMs = double(settle.nsecsElapsed()) / 1e6;
    spin(50);
    figures.longestMs = TimedApplication::instance()->longestMs();
    figures.steps = TimedApplication::instance()->stepCount();
    figures.longestWhat = TimedApplication::instance()->longestWhat();
    figures.p99Ms = TimedApplication::instance()->percentile99Ms();
    if (view->settings().findText != text)
        std::fprintf(stderr, "typing did not reach Find\n");
    delete BatchRenameWindowController::shared().panel();
    return figures;
}

void print(const char* what, int fileCount, const Figures& many, const Figures& few) {
    const auto line = [](const char* label, int count, const Figures& f) {
        std::printf("%-26s %6d files: longest step %5.1f ms (event %s), 99th percentile %5.1f ms, %3zu steps,"
                    " all names %6.1f ms after the last key\n",
                    label, count, f.longestMs, qPrintable(f.longestWhat), f.p99Ms, f.steps, f.settledMs);
    };
    line(what, fileCount, many);
    line("", 10, few);
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    useOwnProfile(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    PresetStore::shared();

    const QString literal = QStringLiteral("holiday photo");
    const QString pattern = QStringLiteral("IMG_(\\d+)");
    print("Find, plain text", fileCount, typeIntoFind(fileCount, false, literal),
          typeIntoFind(10, false, literal));
    print("Find, regular expression", fileCount, typeIntoFind(fileCount, true, pattern),
          typeIntoFind(10, true, pattern));
    return 0;
}
