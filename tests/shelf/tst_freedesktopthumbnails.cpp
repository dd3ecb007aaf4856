// Thumbnails through the desktop's shared cache: a fresh entry is read, a missing one is made and
// written with its URI and modification time, a stale one is made anew; and the loader hands them out
// off the main thread, cropped to squares. What is no plain picture (a FIFO, a PDF the engine never
// finishes) never holds its reader.
#include "PdfFixtures.h"

#include "platform/DetachedWork.h"
#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "shelf/FileDetailLoader.h"
#include "shelf/FreedesktopThumbnails.h"
#include "shelf/PdfPageRender.h"
#include "shelf/PreviewContent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A photo-like picture: a red left half and a blue right half.
QImage makePicture(int width, int height) {
    // The seam falls at width / 2: at 1200 wide, columns 0 to 599 are red and 600 to 1199 blue. A
    // scaled or cropped copy can then be checked by sampling one pixel well away from the seam on
    // each side.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    return image;
}

// Whole seconds since the epoch as decimal text, the form in which Thumb::MTime is compared. The
// file is looked up on each call, so after a test changes the file time this gives the new value.
QString mtimeOf(const QString& path) {
    return QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
}
} // namespace

// Each test starts with an empty cache and a newly written photo from init(), asks for a
// thumbnail, and then looks at the file under entryPath() to see what was stored. The temporary
// folder lives as long as the test object, so files made by one test or data row are still there
// for the next one.
class TestFreedesktopThumbnails final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the photo that init() writes anew, so a test may change the file or its time without
    // touching later tests.
    QString m_photo;

private Q_SLOTS:
    // Qt Test runs this before each test function and also before each data row.
    void init() {
        // The order matters. QFile::remove unlinks a link itself and merely fails on a real
        // folder, which the next line then clears. removeRecursively goes by what the path
        // resolves to: with a link whose target is already gone it would find no folder and leave
        // the link in place.
        QFile::remove(FreedesktopThumbnails::cacheRoot()); // a link a test put there
        QDir(FreedesktopThumbnails::cacheRoot()).removeRecursively();
        m_photo = m_dir.filePath(QStringLiteral("holiday photo #1.jpg"));
        // The 3:2 shape is what the expected sizes below are worked out from, such as 128 x 85.
        QVERIFY(makePicture(1200, 800).save(m_photo, "JPEG", 90));
    }

    void entryNamedByTheUriHash() {
        // The name holds a space and a '#' on purpose. Both have to be percent-encoded, as %20 and
        // %23; a bare '#' would begin a URI fragment.
        const QString uri = FreedesktopThumbnails::uriOf(m_photo);
        QVERIFY(uri.startsWith(QLatin1String("file:///")));
        QVERIFY(uri.endsWith(QLatin1String("/holiday%20photo%20%231.jpg")));
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
        // The entry name is the MD5 of the encoded URI's UTF-8 bytes in lowercase hex. Any
        // difference in the encoding gives another hash, and programs sharing the cache would no
        // longer find each other's entries.
        QCOMPARE(FreedesktopThumbnails::entryPath(m_photo, FreedesktopThumbnails::Flavor::normal),
                 QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                     QStringLiteral("/thumbnails/normal/") + md5 + QStringLiteral(".png"));
        QVERIFY(FreedesktopThumbnails::entryPath(m_photo, FreedesktopThumbnails::Flavor::large)
                    .contains(QLatin1String("/thumbnails/large/")));
    }

    void writesAnEntryWithItsChunks_data() {
        QTest::addColumn<FreedesktopThumbnails::Flavor>("flavor");
        QTest::addColumn<QSize>("size");
        // The longer side is fitted to the flavour and the fraction dropped: 800 * 128 / 1200 =
        // 85.3 gives 85, and in the next row 800 * 256 / 1200 = 170.7 gives 170, not 171.
        QTest::newRow("normal") << FreedesktopThumbnails::Flavor::normal << QSize(128, 85);
        QTest::newRow("large") << FreedesktopThumbnails::Flavor::large << QSize(256, 170);
    }
    void writesAnEntryWithItsChunks() {
        QFETCH(FreedesktopThumbnails::Flavor, flavor);
        const QImage made = FreedesktopThumbnails::thumbnail(m_photo, flavor);
        QTEST(made.size(), "size");
        const QString entry = FreedesktopThumbnails::entryPath(m_photo, flavor);
        QVERIFY(QFileInfo::exists(entry));
        // The mask keeps just the read bits of group and others, and the expected value is the
        // empty set: a thumbnail shows what is in a possibly private photo, so other users must
        // not be able to read it.
        QCOMPARE(QFileInfo(entry).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QImageReader reader(entry);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage stored = reader.read();
        // Qt hands the text chunks of a PNG out as image texts by keyword. The URI and the time
        // are what a later reader needs to tell whether the entry still belongs to the file.
        QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), FreedesktopThumbnails::uriOf(m_photo));
        QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), mtimeOf(m_photo));
        QCOMPARE(stored.text(QStringLiteral("Thumb::Mime")), QStringLiteral("image/jpeg"));
        QCOMPARE(stored.size(), made.size());
        // The picture itself, scaled: red on the left, blue on the right.
        QVERIFY(qRed(stored.pixel(5, stored.height() / 2)) > 150);
        // Samples lie 5 pixels in from the left and right edges at half height. The bound of 150
        // leaves room below the drawn 220 for JPEG loss and scaling.
        QVERIFY(qBlue(stored.pixel(stored.width() - 5, stored.height() / 2)) > 150);
    }

    void readsAFreshEntryAndRemakesAStaleOne() {
        const QString entry =
            FreedesktopThumbnails::entryPath(m_photo, FreedesktopThumbnails::Flavor::normal);
        // init() has emptied the cache and no thumbnail has been made yet, so the flavour folder
        // must be created before an entry can be saved by hand.
        QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
        // Another program's entry, recognisable by its green.
        QImage green(100, 50, QImage::Format_RGB32);
        green.fill(qRgb(0, 200, 0));
        green.setText(QStringLiteral("Thumb::URI"), FreedesktopThumbnails::uriOf(m_photo));
        // With the photo's URI and its present time the planted picture counts as fresh, although
        // it shows something else entirely.
        green.setText(QStringLiteral("Thumb::MTime"), mtimeOf(m_photo));
        QVERIFY(green.save(entry, "PNG"));
        QImage read = FreedesktopThumbnails::thumbnail(m_photo, FreedesktopThumbnails::Flavor::normal);
        // The photo would come out as 128 x 85, so 100 x 50 can only be the planted entry, handed
        // out as it was stored.
        QCOMPARE(read.size(), QSize(100, 50));
        QCOMPARE(QColor(read.pixel(10, 10)), QColor(0, 200, 0));

        // The file changed since: the entry is made again from the file and replaced.
        QFile file(m_photo);
        // ReadWrite keeps the content, where WriteOnly alone would truncate the photo. setFileTime
        // needs the file to be open.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time moves one hour back, not forward. The entry's recorded time is now later than
        // the file's and must still count as stale, so a test for "entry not older than file"
        // would fail here: the two times have to be equal.
        QVERIFY(file.setFileTime(QFileInfo(m_photo).lastModified().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        file.close();
        read = FreedesktopThumbnails::thumbnail(m_photo, FreedesktopThumbnails::Flavor::normal);
        QCOMPARE(read.size(), QSize(128, 85));
        const QImage remade(entry);
        // mtimeOf() reads the changed time, so this holds only if the entry on disk was rewritten.
        QCOMPARE(remade.text(QStringLiteral("Thumb::MTime")), mtimeOf(m_photo));
        // Red at the left edge shows that the green picture was replaced on disk too, not just in
        // the returned image.
        QVERIFY(qRed(remade.pixel(5, 40)) > 150);

        // An entry for another file under this name (a hash clash, a moved file) is no match either.
        green.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere.jpg"));
        QVERIFY(green.save(entry, "PNG"));
        QCOMPARE(FreedesktopThumbnails::thumbnail(m_photo, FreedesktopThumbnails::Flavor::normal).size(),
                 QSize(128, 85));
    }

    void linkInTheCacheIsNeverFollowed_data() {
        // The value picks what is planted and at which level: on the entry itself, on the flavour
        // folder, or on the cache root.
        QTest::addColumn<QString>("kind");
        QTest::newRow("entry links to a file of the user") << "file";
        QTest::newRow("entry links to a fresh-looking thumbnail") << "thumbnail";
        QTest::newRow("flavour folder links to a folder of the user") << "folder";
        QTest::newRow("cache root links to a folder of the user") << "root";
    }

    // A link planted in the cache leads nowhere: what it points to keeps its content and mode, a fresh
    // entry behind it is not taken, and a new entry is a private file of our own.
    void linkInTheCacheIsNeverFollowed() {
        QFETCH(QString, kind);
        const QString entry =
            FreedesktopThumbnails::entryPath(m_photo, FreedesktopThumbnails::Flavor::normal);
        const QString folder = QFileInfo(entry).path();
        // Just the root is made here. The flavour folder has to stay absent, because QFile::link
        // cannot put a link where something already exists.
        QVERIFY(QDir().mkpath(FreedesktopThumbnails::cacheRoot()));
        // This folder is deleted when the test returns, which leaves a dangling link in the cache
        // for init() to remove.
        QTemporaryDir elsewhere;
        const QString standIn = elsewhere.filePath(QStringLiteral("notes.txt"));
        QImage green(100, 50, QImage::Format_RGB32);
        green.fill(qRgb(0, 200, 0));
        green.setText(QStringLiteral("Thumb::URI"), FreedesktopThumbnails::uriOf(m_photo));
        green.setText(QStringLiteral("Thumb::MTime"), mtimeOf(m_photo));
        if (kind == "thumbnail") {
            // The format is given by name because the path ends in .txt. These texts match the
            // photo, so if the link were followed this picture would pass as a fresh entry.
            QVERIFY(green.save(standIn, "PNG"));
        } else {
            QFile f(standIn);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own notes\n");
        }
        // Both modes are set by hand so that they don't depend on the umask, nor on the private
        // mode QTemporaryDir gives its folder. They are wider than 0600, so tightening the entry's
        // mode through the link would show up below.
        QCOMPARE(::chmod(QFile::encodeName(standIn).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
        // Taken before any thumbnail is asked for, to be compared byte for byte afterwards.
        const QByteArray before = [&] {
            QFile f(standIn);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        if (kind == "folder") {
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (kind == "root") {
            // The root made above has to go first, or the link could not take its place.
            QVERIFY(QDir(FreedesktopThumbnails::cacheRoot()).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), FreedesktopThumbnails::cacheRoot()));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(standIn, entry));
            // The message must be announced before the call that logs it. Qt Test also fails the
            // test if an announced message never comes, so this checks that the warning is given
            // in the two entry rows.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was a symbolic link")));
        }

        const QImage made = FreedesktopThumbnails::thumbnail(m_photo, FreedesktopThumbnails::Flavor::normal);
        // In each row the caller still gets the photo's own thumbnail; 100 x 50 would mean that
        // the linked picture had been taken.
        QCOMPARE(made.size(), QSize(128, 85));
        QFile after(standIn);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(standIn).constData(), &st), 0);
        // stat() follows links, so this is the mode of the target itself. The mask 07777 covers
        // the set-id and sticky bits as well as the permissions.
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QCOMPARE(::stat(QFile::encodeName(elsewhere.path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0755));
        // Hidden files are listed too, so a leftover temporary file or a new flavour folder behind
        // the link would be found here.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"notes.txt"});
        // With the folder or the root linked away, the entry path leads into the folder just shown
        // to hold nothing but notes.txt. There is no entry to look at.
        if (kind == "folder" || kind == "root")
            return;
        // lstat() and not stat(): it describes the link itself if one is still there, so S_ISREG
        // proves that the link was replaced by a real file.
        QCOMPARE(::lstat(QFile::encodeName(entry).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(QImage(entry).text(QStringLiteral("Thumb::URI")), FreedesktopThumbnails::uriOf(m_photo));
    }

    void heicPhotoIsDecodedScaled() {
        // A machine without the encoder fails the test; it is not skipped, so missing HEIC support
        // can't pass unnoticed.
        if (!HeifLibrary::canEncodeHevc())
            QFAIL("libheif cannot encode HEVC here (scripts/setup installs it)");
        const QString heic = m_dir.filePath(QStringLiteral("harbour.heic"));
        QVERIFY(ImageFiles::writeHeif(makePicture(1024, 512), heic, 80));
        const QImage thumb = FreedesktopThumbnails::thumbnail(heic, FreedesktopThumbnails::Flavor::normal);
        // 1024 x 512 shrinks by exactly 8 to 128 x 64, which puts the seam at column 64.
        QCOMPARE(thumb.size(), QSize(128, 64));
        // Both samples sit 16 pixels in from an edge. Two channels are checked on each, so swapped
        // colours or a mirrored picture fail as well as a grey one.
        const QColor left = thumb.pixelColor(16, 32);
        const QColor right = thumb.pixelColor(112, 32);
        QVERIFY2(left.red() > 150 && left.blue() < 100, qPrintable(left.name()));
        QVERIFY2(right.blue() > 150 && right.red() < 100, qPrintable(right.name()));
        QVERIFY(
            QFileInfo::exists(FreedesktopThumbnails::entryPath(heic, FreedesktopThumbnails::Flavor::normal)));
    }

    void smallPicturesAreNotEnlargedAndNonImagesGiveNothing() {
        const QString icon = m_dir.filePath(QStringLiteral("small.png"));
        QVERIFY(makePicture(40, 30).save(icon));
        // 40 x 30 already fits inside 128 x 128 and comes back at its own size.
        QCOMPARE(FreedesktopThumbnails::thumbnail(icon, FreedesktopThumbnails::Flavor::normal).size(),
                 QSize(40, 30));
        const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QVERIFY(FreedesktopThumbnails::thumbnail(text, FreedesktopThumbnails::Flavor::normal).isNull());
        // A file that gives no picture must leave no entry behind in the flavour folder either.
        QVERIFY(!QFileInfo::exists(
            FreedesktopThumbnails::entryPath(text, FreedesktopThumbnails::Flavor::normal)));
        // A missing file gives a null image too, the same answer as for a file that can't be
        // decoded.
        QVERIFY(FreedesktopThumbnails::thumbnail(m_dir.filePath(QStringLiteral("gone.jpg")),
                                                 FreedesktopThumbnails::Flavor::normal)
                    .isNull());
    }

    // Each reader runs on a thread of its own here, so one that blocks fails the test instead of hanging it.
    void hostileFilesNeverHoldTheReader_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("reader");
        // Says whether an image must come back. Rows with false expect a null image, but within
        // the time allowed.
        QTest::addColumn<bool>("picture");
        // Only the cache entry is bad here. The photo is intact, so its thumbnail must still be
        // delivered.
        QTest::newRow("cache entry is a FIFO") << "fifo entry"
                                               << "thumbnail" << true;
        QTest::newRow("file is a FIFO") << "fifo"
                                        << "decode" << false;
        QTest::newRow("looping PDF, thumbnail") << "looping pdf"
                                                << "thumbnail" << false;
        QTest::newRow("looping PDF, Quick Look") << "looping pdf"
                                                 << "quick look" << false;
        // The two one-page rows are the counterpart of the looping ones: they show that PDFs do
        // give a picture by both routes, so an empty answer above comes from that document.
        QTest::newRow("one-page PDF, thumbnail") << "pdf"
                                                 << "thumbnail" << true;
        QTest::newRow("one-page PDF, Quick Look") << "pdf"
                                                  << "quick look" << true;
    }
    void hostileFilesNeverHoldTheReader() {
        QFETCH(QString, fixture);
        QFETCH(QString, reader);
        QFETCH(bool, picture);
        // Only the looping file waits the whole limit: a short one keeps the test short.
        PdfPageRender::setTimeLimitMs(
            fixture == QLatin1String("looping pdf") ? 1000 : PdfPageRender::defaultTimeLimitMs);
        // The photo stays the file to read only for "fifo entry"; the other fixtures put a path of
        // their own here.
        QString path = m_photo;
        if (fixture.startsWith(QLatin1String("fifo"))) {
            if (fixture == QLatin1String("fifo"))
                path = m_dir.filePath(QStringLiteral("clip.png"));
            // For "fifo" the pipe is the file to be read; for "fifo entry" it sits where the
            // photo's cached thumbnail would be.
            const QString fifo =
                fixture == QLatin1String("fifo")
                    ? path
                    : FreedesktopThumbnails::entryPath(m_photo, FreedesktopThumbnails::Flavor::normal);
            // mkfifo creates no parent folders, and init() has removed the one for the entry.
            QVERIFY(QDir().mkpath(QFileInfo(fifo).path()));
            // Nothing ever writes to this pipe, so an ordinary blocking open for reading would
            // wait on it forever.
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        } else {
            // The rows reuse this name, hence Truncate. The QFile closes at the end of the block,
            // so the whole document is on disk before the reader starts.
            path = m_dir.filePath(QStringLiteral("document.pdf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(fixture == QLatin1String("pdf") ? PdfFixtures::onePage()
                                                       : PdfFixtures::loopingPageTree());
        }

        // The worker fills in the image and then releases the semaphore; the test reads the image
        // only after acquiring it. That order is what lets two threads use it without a lock.
        struct Outcome {
            QSemaphore done;
            QImage image;
        };
        // Shared ownership, because the test may give up and return while the worker still runs.
        // The worker's own copy of the pointer then keeps the memory alive; a local captured by
        // reference would be gone.
        const auto outcome = std::make_shared<Outcome>();
        QVERIFY(DetachedWork::start([outcome, path, reader] {
            if (reader == QLatin1String("thumbnail")) {
                outcome->image =
                    FreedesktopThumbnails::thumbnail(path, FreedesktopThumbnails::Flavor::normal);
            } else if (reader == QLatin1String("decode")) {
                outcome->image = FreedesktopThumbnails::decode(path, 128);
            } else {
                const PreviewContent content = PreviewContent::load(path, QSize(256, 256));
                // Content of another kind leaves the image null, which is what the looping row
                // expects.
                if (content.kind == PreviewContent::Kind::image)
                    outcome->image = content.image;
            }
            outcome->done.release();
        }));
        // 15 seconds is far above the 1000 ms limit of the looping rows, so running out means that
        // the reader is stuck, not slow.
        QVERIFY2(outcome->done.tryAcquire(1, 15'000), "the reader is still held");
        QCOMPARE(!outcome->image.isNull(), picture);
        // A page comes on white paper; the photo is itself.
        if (picture && fixture == QLatin1String("pdf"))
            QCOMPARE(outcome->image.pixelColor(outcome->image.width() / 2, outcome->image.height() / 2),
                     QColor(Qt::white));
        // 128 x 85 is the photo's size, so the picture was made from the photo itself.
        if (picture && fixture == QLatin1String("fifo entry"))
            QCOMPARE(outcome->image.size(), QSize(128, 85));
    }

    // Many hostile PDFs at once (a grid of them) start only a few helpers at a time, whose memory is
    // then bounded; every caller still gets its answer.
    void pdfHelpersRunAFewAtATime() {
        // Long enough for the polling below to catch helpers at work, short enough that six
        // callers are soon served even when they have to take turns.
        PdfPageRender::setTimeLimitMs(700);
        const QString path = m_dir.filePath(QStringLiteral("looping.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PdfFixtures::loopingPageTree());
        // Closed by hand, since the object outlives the loop below and buffered bytes would not
        // yet be visible to the callers.
        file.close();
        // The bound is put to the test only while this is greater than
        // PdfPageRender::maximumHelpers; keep it so if that constant is raised.
        constexpr int callers = 6;
        const auto done = std::make_shared<QSemaphore>();
        for (int i = 0; i < callers; ++i)
            QVERIFY(DetachedWork::start([done, path] {
                // The picture is of no interest, only that the call returns.
                PdfPageRender::firstPage(path, 128);
                done->release();
            }));
        // The helpers are this process's children by their name.
        const auto helpersNow = [] {
            int count = 0;
            const QString self = QString::number(QCoreApplication::applicationPid());
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
                // /proc also holds folders that are no processes, and a process may end between
                // the listing and this open. Both are passed over.
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray line = stat.readAll();
                // The name stands in parentheses and may itself hold spaces or ')', so fields are
                // counted from the last ')'. For "4242 (name) S 4100 ..." the rest splits into
                // "S", "4100" and so on, which makes index 1 the parent's process id.
                const qsizetype close = line.lastIndexOf(')');
                const QList<QByteArray> fields = line.mid(close + 2).split(' ');
                // Linux keeps only 15 characters of a process name, and "brimvale-pdf-pa" is
                // exactly 15. A renamed helper needs its cut name here.
                count +=
                    line.contains("(brimvale-pdf-pa") && fields.size() > 1 && fields.at(1) == self.toUtf8();
            }
            return count;
        };
        int most = 0;
        QElapsedTimer waited;
        waited.start();
        // Takes all six permits at once or none, waiting up to 20 ms. It is both the test for the
        // end and the pause between two looks at /proc.
        while (!done->tryAcquire(callers, 20)) {
            QVERIFY2(waited.elapsed() < 60000, "the callers are still waiting");
            most = std::max(most, helpersNow());
            QVERIFY2(most <= PdfPageRender::maximumHelpers, qPrintable(QString::number(most)));
        }
        // Without this the bound would also hold if no helper were ever recognised, for example
        // after a change of name.
        QVERIFY(most >= 1);
        // The limit is static and would otherwise carry over into tests that run later.
        PdfPageRender::setTimeLimitMs(PdfPageRender::defaultTimeLimitMs);
    }

    void loaderAnswersOffTheMainThreadWithSquares() {
        FileDetailLoader loader;
        // Both spies are attached before the first request, so no answer can slip by.
        QSignalSpy thumbnails(&loader, &FileDetailLoader::thumbnailReady);
        QSignalSpy probes(&loader, &FileDetailLoader::probed);
        loader.thumbnail(m_photo, 112);
        // Asked again while waiting: answered once.
        loader.thumbnail(m_photo, 112);
        loader.probe(m_photo);
        loader.probe(m_dir.path());
        loader.probe(m_dir.filePath(QStringLiteral("gone.txt")));
        // QTRY_COMPARE runs the event loop while it waits, so signals queued from another thread
        // can be delivered.
        QTRY_COMPARE(thumbnails.size(), 1);
        QTRY_COMPARE(probes.size(), 3);
        const QImage square = thumbnails.at(0).at(2).value<QImage>();
        QCOMPARE(square.size(), QSize(112, 112));
        // Cropped to the middle, not squeezed: both halves still meet in the centre.
        QVERIFY(qRed(square.pixel(20, 56)) > 150);
        // The middle 800 columns of the photo are 200 to 999, scaled by 0.14 to 112. Column 20
        // comes from about 342, in the red, and column 92 from about 857, in the blue; the seam at
        // 600 lands on 56.
        QVERIFY(qBlue(square.pixel(92, 56)) > 150);

        // Collected by path, because the test doesn't rely on the order in which the probes are
        // answered.
        QHash<QString, FileProbe> byPath;
        for (const QList<QVariant>& signal : std::as_const(probes))
            byPath.insert(signal.at(0).toString(), signal.at(1).value<FileProbe>());
        QVERIFY(byPath[m_photo].exists && !byPath[m_photo].isDir);
        QCOMPARE(byPath[m_photo].size, QFileInfo(m_photo).size());
        QCOMPARE(byPath[m_photo].mimeName, QStringLiteral("image/jpeg"));
        QVERIFY(byPath[m_dir.path()].isDir && !byPath[m_dir.path()].size);
        const FileProbe gone = byPath[m_dir.filePath(QStringLiteral("gone.txt"))];
        QVERIFY(!gone.exists && !gone.size);
        // With no content to read, the type of a missing file can only come from its .txt ending.
        QCOMPARE(gone.mimeName, QStringLiteral("text/plain"));
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopThumbnails)
#include "tst_freedesktopthumbnails.moc"
