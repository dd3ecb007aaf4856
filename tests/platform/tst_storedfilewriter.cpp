#include "platform/StoredFileWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names the writer encoded, in the order it did.
class EncodeLog {
public:
    StoredFileWriter::Encode content(const QString& name, const QByteArray& bytes) {
        return [this, name, bytes] {
            const std::lock_guard lock(m_mutex);
            m_names.append(name);
            return bytes;
        };
    }
    QStringList names() const {
        const std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_names;
};

} // namespace

class TestStoredFileWriter final : public QObject {
    Q_OBJECT

private slots:
    void burstLandsInOrderOnceEach();
    void endingWaitsForEveryWrite();
    void failedWriteIsReportedAndKept_data();
    void failedWriteIsReportedAndKept();
};

// While the writer is busy, a file handed over again keeps its first place and is written once, with the
// newest content.
void TestStoredFileWriter::burstLandsInOrderOnceEach() {
    QTemporaryDir dir;
    StoredFileWriter writer;
    EncodeLog log;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    writer.write(dir.filePath("gate"), [released] {
        released.wait();
        return QByteArray("gate");
    });
    writer.write(dir.filePath("a"), log.content("a1", "first a"));
    writer.write(dir.filePath("b"), log.content("b", "only b"));
    writer.write(dir.filePath("a"), log.content("a2", "second a"));
    writer.write(dir.filePath("c"), QByteArray("only c"));
    writer.write(dir.filePath("a"), log.content("a3", "third a"));
    release.set_value();
    writer.flush();

    QCOMPARE(log.names(), (QStringList{"a3", "b"}));
    QCOMPARE(readFile(dir.filePath("a")), QByteArray("third a"));
    QCOMPARE(readFile(dir.filePath("b")), QByteArray("only b"));
    QCOMPARE(readFile(dir.filePath("c")), QByteArray("only c"));
    QCOMPARE(readFile(dir.filePath("gate")), QByteArray("gate"));
    QVERIFY(writer.lastResult(dir.filePath("a")).ok());
    // Nothing is left beside the files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"a", "b", "c", "gate"}));
}

// flush() and the writer's end both wait for what was handed over, a write underway included.
void TestStoredFileWriter::endingWaitsForEveryWrite() {
    QTemporaryDir dir;
    const QByteArray large(8 * 1024 * 1024, 'x');
    {
        StoredFileWriter writer;
        for (int i = 0; i < 3; ++i)
            writer.write(dir.filePath(QStringLiteral("flushed-%1").arg(i)), large);
        writer.flush();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(dir.filePath(QStringLiteral("flushed-%1").arg(i))).size(), large.size());
        for (int i = 0; i < 3; ++i)
            writer.write(dir.filePath(QStringLiteral("ended-%1").arg(i)),
                         [large, i] { return large + char('0' + i); });
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readFile(dir.filePath(QStringLiteral("ended-%1").arg(i))), large + char('0' + i));
}

void TestStoredFileWriter::failedWriteIsReportedAndKept_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("inPieces");
    for (const bool inPieces : {false, true}) {
        const char* how = inPieces ? ", in pieces" : "";
        QTest::addRow("folder missing%s", how) << "missing" << inPieces;
        QTest::addRow("a file where the folder belongs%s", how) << "file" << inPieces;
        QTest::addRow("read-only folder%s", how) << "read-only" << inPieces;
    }
}

// A write that fails is said, and its content lands at a later flush once the folder can take it; newer
// content handed over meanwhile wins over the kept one.
void TestStoredFileWriter::failedWriteIsReportedAndKept() {
    QFETCH(QString, obstacle);
    QFETCH(bool, inPieces);
    if (obstacle == QLatin1String("read-only") && ::geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    QTemporaryDir dir;
    const QString folder = dir.filePath("store");
    const QString path = folder + QStringLiteral("/list.json");
    const auto block = [&](bool blocked) {
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        if (obstacle == QLatin1String("file")) {
            if (blocked)
                QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
            else
                QVERIFY(QDir().mkpath(folder));
        } else if (obstacle == QLatin1String("read-only")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), blocked ? 0500 : 0700) == 0);
        } else if (!blocked) {
            QVERIFY(QDir().mkpath(folder));
        }
    };
    const QRegularExpression warning("could not save .*list.json");

    block(true);
    StoredFileWriter writer;
    // In pieces, the content is made anew for each try, a byte a piece.
    const auto hand = [&](const QByteArray& bytes) {
        if (!inPieces) {
            writer.write(path, bytes);
            return;
        }
        writer.writeInPieces(path, [bytes](const FileOps::Put& put) {
            for (const char c : bytes)
                put(QByteArrayView(&c, 1));
        });
    };
    QSignalSpy failed(&writer, &StoredFileWriter::writeFailed);
    QTest::ignoreMessage(QtWarningMsg, warning);
    hand("[1]");
    // Tried at once in the background, without waiting for a flush.
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QVERIFY(!writer.lastResult(path).ok());
    QVERIFY(!QFile::exists(path));

    // Tried again at the next flush, and said again.
    QTest::ignoreMessage(QtWarningMsg, warning);
    writer.flush();
    QCOMPARE(failed.size(), 2);

    block(false);
    writer.flush();
    QVERIFY(writer.lastResult(path).ok());
    QCOMPARE(readFile(path), QByteArray("[1]"));

    // Kept content never lands over newer content.
    block(true);
    QTest::ignoreMessage(QtWarningMsg, warning);
    hand("[2]");
    writer.flush();
    block(false);
    hand("[3]");
    writer.flush();
    writer.flush();
    QCOMPARE(readFile(path), QByteArray("[3]"));
}

QTEST_GUILESS_MAIN(TestStoredFileWriter)
#include "tst_storedfilewriter.moc"
