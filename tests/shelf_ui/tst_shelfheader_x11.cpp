// The header of a shelf window of the real program on an X display, driven with the pointer and the
// keyboard: the count shown from the stored files and following files sent to the shelf, a rename
// through the "Rename Shelf" alert that keeps an "&", the ring staying under the pointer that comes to
// it, the customizer's colour joining the recent colours when the ring closes it, and Hide.
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
using X11Probe::pointerTo;
using X11Probe::run;

const QString shelfID = QStringLiteral("7C4B2A10-3D5E-4F60-8A9B-0C1D2E3F4A5B");
const QString role = QStringLiteral("brimvale-shelf-") + shelfID;
const QJsonObject blue{{"r", 0.2}, {"g", 0.5}, {"b", 0.9}, {"a", 1}};

// The header's layout: 10 inside its left edge, the 16-wide Hide button, 8 between elements, the
// 31-wide ring, right of it the room of the two 14-wide tuck buttons; the header is 47 high.
constexpr int headerHeight = 47;
constexpr int ringSide = 31;
constexpr int nameLeft = 10 + 16 + 8;
// At rest the ring sits at the trailing edge; the pointer over the header brings the two tuck buttons in
// right of it.
constexpr int ringRightInset = 10;
constexpr int hoveredRingRightInset = 10 + 14 + 8 + 14 + 8;

QString shelfWindow() {
    return X11Probe::visibleWindowWithRole(role);
}

QRect shelfRect() {
    const QString window = shelfWindow();
    return window.isEmpty() ? QRect() : X11Probe::clientGeometry(window.toULongLong());
}

void clickAt(QPoint p) {
    pointerTo(p);
    // The header lays out its hover buttons first.
    QThread::msleep(250);
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// The header's name area with the pointer elsewhere: from the name's start to the ring.
QRect nameArea(const QRect& shelf) {
    return {shelf.left() + nameLeft, shelf.top() + 8,
            shelf.width() - nameLeft - ringRightInset - ringSide - 8, 31};
}

QRect ringArea(const QRect& shelf, bool hovered = false) {
    return {shelf.right() + 1 - (hovered ? hoveredRingRightInset : ringRightInset) - ringSide,
            shelf.top() + (headerHeight - ringSide) / 2, ringSide, ringSide};
}

// A point of the header's background, clear of its controls.
QPoint headerBackground(const QRect& shelf) {
    return shelf.topLeft() + QPoint(shelf.width() / 2, 3);
}

// How wide the dark ink of a text drawn in `area` reaches, in pixels.
int inkWidth(const QImage& area) {
    int left = area.width();
    int right = -1;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (qGray(area.pixel(x, y)) < 50) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < left ? 0 : right - left + 1;
}

// Pixels of the white count text between the name's start and the ring.
int whitePixels(const QImage& area) {
    int count = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            count += qGray(area.pixel(x, y)) > 215 ? 1 : 0;
    }
    return count;
}

// The window's rectangle once two looks 0.1 s apart agree: its springs have come to rest.
QRect settledShelfRect() {
    QRect last;
    for (int i = 0; i < 50; ++i) {
        const QRect now = shelfRect();
        if (!now.isEmpty() && now == last)
            return now;
        last = now;
        QTest::qWait(100);
    }
    return last;
}

QString storage(const QString& file) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/BrimvaleApp/") + file;
}

QJsonObject storedShelf() {
    QFile file(storage(QStringLiteral("shelves.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray shelves = QJsonDocument::fromJson(file.readAll()).array();
    return shelves.isEmpty() ? QJsonObject() : shelves.first().toObject();
}

// The first recent colour in the stored settings, red, green and blue.
QList<double> firstRecentColor() {
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/BrimvaleApp/defaults.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonValue data =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("savedCustomColors_json"));
    const QByteArray json =
        QByteArray::fromBase64(data.toObject().value(QStringLiteral("$data")).toString().toLatin1());
    const QJsonArray colors = QJsonDocument::fromJson(json).array();
    if (colors.isEmpty())
        return {};
    QList<double> rgb;
    for (const QJsonValue& c : colors.first().toArray())
        rgb << c.toDouble();
    return rgb.mid(0, 3);
}

QList<double> shelfColor() {
    const QJsonObject color = storedShelf().value(QStringLiteral("colorData")).toObject();
    return {color.value(QStringLiteral("r")).toDouble(), color.value(QStringLiteral("g")).toDouble(),
            color.value(QStringLiteral("b")).toDouble()};
}

bool sameColor(const QList<double>& a, const QList<double>& b) {
    if (a.size() != 3 || b.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (qAbs(a[i] - b[i]) > 0.01)
            return false;
    }
    return true;
}
} // namespace

class TestShelfHeaderX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    QProcess m_brimvale;
    QRect m_shelf;

    QString makeFile(const QString& name) {
        QFile file(m_files.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return file.fileName();
    }

    void rename(const QString& name) {
        clickAt(m_shelf.topLeft() + QPoint(nameLeft + 10, headerHeight / 2));
        QString alert;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(alert = X11Probe::search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^Rename Shelf$")})
                          .value(0))
                 .isEmpty(),
            5'000);
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), name});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(storedShelf().value(QStringLiteral("name")).toString(), name, 5'000);
        pointerTo({700, 700});
    }

    // The header once two grabs 50 ms apart agree and differ from `unlike`; null when it never does.
    QImage settledHeader(const QImage& unlike) const {
        const QRect header(m_shelf.topLeft(), QSize(m_shelf.width(), headerHeight));
        QImage last = grab(header);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10'000) {
            QTest::qWait(50);
            const QImage now = grab(header);
            if (now == last && now != unlike)
                return now;
            last = now;
        }
        return QImage();
    }

    // The pointer comes into the header, waits for the tuck buttons and the pencil to have come in, and
    // clicks the ring where it then stands.
    bool clickRing() {
        const QImage away = settledHeader({});
        if (away.isNull())
            return false;
        pointerTo(headerBackground(m_shelf));
        if (settledHeader(away).isNull())
            return false;
        pointerTo(ringArea(m_shelf, true).center());
        QTest::qWait(100);
        run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
        RunningBrimvale::writeDefaults("{\"hasSeenTutorial\":true,\"theme\":\"light\"}");
        QVERIFY(QDir().mkpath(storage({})));
        QJsonArray files;
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
            files.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                     {"url", QUrl::fromLocalFile(makeFile(name)).toString()}});
        QFile shelves(storage(QStringLiteral("shelves.json")));
        QVERIFY(shelves.open(QIODevice::WriteOnly));
        shelves.write(QJsonDocument(QJsonArray{QJsonObject{{"id", shelfID},
                                                           {"name", "Notes"},
                                                           {"colorData", blue},
                                                           {"icon", "tray"},
                                                           {"folderURL", "file:///tmp/shelf"},
                                                           {"files", files}}})
                          .toJson());
        shelves.close();
        QFile open(storage(QStringLiteral("openShelves.json")));
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.write(QStringLiteral("[\"%1\"]").arg(shelfID).toUtf8());
        open.close();

        m_brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(m_brimvale);
        m_brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(m_brimvale.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!shelfWindow().isEmpty(), 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(shelfRect().width(), 220, 5'000);
        pointerTo({700, 700});
        m_shelf = settledShelfRect();
    }

    void cleanupTestCase() {
        if (m_brimvale.state() == QProcess::NotRunning)
            return;
        m_brimvale.terminate();
        QVERIFY(RunningBrimvale::ended(m_brimvale));
    }

    void countShownAndFollowingSentFiles() {
        // Two stored files: the badge is there from the start.
        const QImage before = grab(nameArea(m_shelf));
        QVERIFY(whitePixels(before) > 5);
        QProcess send;
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"), {makeFile(QStringLiteral("c.txt"))});
        QVERIFY(send.waitForFinished(10'000));
        QCOMPARE(send.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedShelf().value(QStringLiteral("files")).toArray().size(), 3, 5'000);
        // "2" becomes "3"; the top edge stays.
        QTRY_VERIFY_WITH_TIMEOUT(grab(nameArea(m_shelf)) != before, 5'000);
        const int top = m_shelf.top();
        m_shelf = settledShelfRect();
        QCOMPARE(m_shelf.top(), top);
    }

    void renameKeepsTheAmpersand() {
        rename(QStringLiteral("RD"));
        QTest::qWait(300);
        const int without = inkWidth(grab(nameArea(m_shelf)));
        rename(QStringLiteral("R&D"));
        // The "&" is drawn, not taken for a mnemonic that underlines the "D".
        QTRY_VERIFY_WITH_TIMEOUT(inkWidth(grab(nameArea(m_shelf))) > without + 4, 10'000);
        QCOMPARE(storedShelf().value(QStringLiteral("name")).toString(), QStringLiteral("R&D"));
    }

    // At rest the ring stands at the trailing edge; the pointer's coming moves it left for the tuck
    // buttons, drawn the same.
    void ringMakesWayForTheTuckButtons() {
        pointerTo({700, 700});
        const QImage away = settledHeader({});
        QVERIFY(!away.isNull());
        const QRect ring = ringArea(m_shelf).translated(-m_shelf.topLeft());
        const QRect hoveredRing = ringArea(m_shelf, true).translated(-m_shelf.topLeft());
        pointerTo(headerBackground(m_shelf));
        const QImage hovered = settledHeader(away);
        QVERIFY2(!hovered.isNull(), "the header never showed the pointer's coming");
        QCOMPARE(hovered.copy(hoveredRing), away.copy(ring));
        const QRect right(hoveredRing.right() + 1, 0, hovered.width() - hoveredRing.right() - 1,
                          headerHeight);
        QVERIFY(hovered.copy(right) != away.copy(right));
        pointerTo({700, 700});
    }

    void customizerColourJoinsTheRecentColours() {
        const int closedHeight = shelfRect().height();
        QVERIFY2(clickRing(), "the header never came to rest");
        QTRY_VERIFY_WITH_TIMEOUT(shelfRect().height() > closedHeight + 100, 10'000);
        QCOMPARE(shelfRect().top(), m_shelf.top());
        // The fourth preset of the first row (red), under the colour row of the customizer panel.
        clickAt(m_shelf.topLeft() + QPoint(28 + 3 * 34 + 14, headerHeight + 1 + 8 + 38 + 14));
        QTRY_VERIFY_WITH_TIMEOUT(!sameColor(shelfColor(), {0.2, 0.5, 0.9}), 10'000);
        QVERIFY(firstRecentColor().isEmpty());
        QVERIFY2(clickRing(), "the header never came to rest");
        // The closing spring passes through the closed height before it settles on it.
        QTRY_COMPARE_WITH_TIMEOUT(settledShelfRect().height(), closedHeight, 10'000);
        QCOMPARE(shelfRect().top(), m_shelf.top());
        QTRY_VERIFY_WITH_TIMEOUT(sameColor(firstRecentColor(), shelfColor()), 10'000);
        pointerTo({700, 700});
    }

    void hideUnmapsTheWindowAndRecordsTheShelf() {
        clickAt(m_shelf.topLeft() + QPoint(10 + 8, headerHeight / 2));
        QTRY_VERIFY_WITH_TIMEOUT(shelfWindow().isEmpty(), 10'000);
        const auto hiddenIDs = [] {
            QFile hidden(storage(QStringLiteral("hidden-shelf-ids.json")));
            return hidden.open(QIODevice::ReadOnly) ? QString::fromUtf8(hidden.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(hiddenIDs().contains(shelfID), 10'000);
        pointerTo({700, 700});
    }
};

QTEST_MAIN(TestShelfHeaderX11)
#include "tst_shelfheader_x11.moc"
