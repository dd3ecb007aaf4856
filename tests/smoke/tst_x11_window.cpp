// The X server of the test command: a window manager honours a frameless, always-on-top window, and
// what we set can be read back from the server.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace {
QString xprop(WId window, const QString& property) {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestX11Window final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framelessAlwaysOnTopWindowAsTheServerSeesIt() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.setObjectName(QStringLiteral("probe"));
        window.resize(240, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The window manager adds the "above" state a little after mapping.
        QTRY_VERIFY_WITH_TIMEOUT(xprop(window.winId(), QStringLiteral("_NET_WM_STATE"))
                                     .contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
                                 5000);
        // Motif hints: flags include "decorations" (bit 1) and the decorations field is 0.
        const QString motif = xprop(window.winId(), QStringLiteral("_MOTIF_WM_HINTS"));
        const QStringList fields = motif.section('=', 1).split(',', Qt::SkipEmptyParts);
        QVERIFY2(fields.size() >= 3, qPrintable(motif));
        QVERIFY(fields.at(0).trimmed().toUInt(nullptr, 0) & 0x2);
        QCOMPARE(fields.at(2).trimmed().toUInt(nullptr, 0), 0u);

        const QString wmName = xprop(window.winId(), QStringLiteral("WM_CLASS"));
        QVERIFY2(!wmName.isEmpty(), "the server knows the window");
    }
};

QTEST_MAIN(TestX11Window)
#include "tst_x11_window.moc"
