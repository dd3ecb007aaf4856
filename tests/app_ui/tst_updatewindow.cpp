// The updater's own window, shown offscreen.
#include "app_ui/UpdateWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
AppcastItem release(const QString& url, const QString& notes) {
    AppcastItem item;
    item.version = QStringLiteral("12");
    item.shortVersion = QStringLiteral("0.2.0");
    item.downloadURL = QUrl(url);
    item.releaseNotes = notes;
    return item;
}
} // namespace

class TestUpdateWindow final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheReleaseAndOpensItsDownload() {
        // The notes combine a heading, a list, an entity, bold text and an image with a local
        // address, so the checks below cover each kind of markup.
        UpdateWindow window(release(QStringLiteral("https://example.org/brimvale-0.2.0.tar.gz"),
                                    QStringLiteral("<h2>New</h2><ul><li>Faster &amp; <b>safer</b></li>"
                                                   "<li><img src=\"file:///etc/passwd\">Tidier</li></ul>")),
                            QStringLiteral("0.1.0"));
        QList<QUrl> opened;
        // Records the address instead of starting a browser, and reports success, after which the
        // window is expected to close.
        window.setUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Software Update"));
        // Children are found by object name, so the names used here must stay in step with those
        // set in UpdateWindow.
        QVERIFY(
            window.findChild<QLabel*>(QStringLiteral("heading"))->text().contains(QStringLiteral("0.2.0")));

        const QString notes =
            window.findChild<QPlainTextEdit*>(QStringLiteral("releaseNotes"))->toPlainText();
        // The entity is decoded and the bold tags vanish without splitting the text: "Faster &amp;
        // <b>safer</b>" reads "Faster & safer".
        QVERIFY2(notes.contains(QStringLiteral("Faster & safer")), qPrintable(notes));
        QVERIFY2(notes.contains(QStringLiteral("Tidier")), qPrintable(notes));
        QVERIFY(!notes.contains(QLatin1Char('<')));
        // Qt's rich text documents keep this character in the place of an image, so its absence
        // shows that the img tag left nothing behind.
        QVERIFY(!notes.contains(QChar::ObjectReplacementCharacter));

        auto* download = window.findChild<QPushButton*>(QStringLiteral("openDownload"));
        QVERIFY(download->isEnabled());
        QTest::mouseClick(download, Qt::LeftButton);
        // Comparing the whole list proves that one click opens the address exactly once and
        // unchanged.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/brimvale-0.2.0.tar.gz"))});
        QVERIFY(!window.isVisible());
    }

    void plainNotesKeepTheirLines() {
        // Spaces and line breaks at both ends are trimmed, but the inner line break stays; read as
        // HTML, it would collapse into a space.
        QCOMPARE(UpdateWindow::plainReleaseNotes(QStringLiteral("  Fixed one thing.\nFixed another.\n")),
                 QStringLiteral("Fixed one thing.\nFixed another."));
    }

    void onlyHttpsDownloadsAreOffered_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://example.org/brimvale.tar.gz";
        QTest::newRow("file") << "file:///tmp/brimvale.tar.gz";
        QTest::newRow("none") << "";
    }
    void onlyHttpsDownloadsAreOffered() {
        QFETCH(QString, url);
        UpdateWindow window(release(url, {}), QStringLiteral("0.1.0"));
        int opened = 0;
        // Counts the call and returns true, so an opener reached by mistake would show up in the
        // count.
        window.setUrlOpener([&](const QUrl&) { return ++opened > 0; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* download = window.findChild<QPushButton*>(QStringLiteral("openDownload"));
        QVERIFY(!download->isEnabled());
        // The click is sent although the button is disabled: it must neither reach the opener nor
        // close the window.
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(opened, 0);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
