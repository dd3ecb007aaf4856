// The task-bar presence of the program's windows on a real X server with a window manager: the
// skip-taskbar state follows showInDock at once for every window, shown or hidden, and for windows
// made or shown again later.
#include "ScopedTestSettings.h"
#include "X11Probe.h"
#include "platform/SecretStore.h"
#include "platform/TaskbarPolicy.h"
#include "platform_ui/TaskbarPolicyX11.h"

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {
bool skipsTaskbar(QWidget* window) {
    return X11Probe::property(window->winId(), QStringLiteral("_NET_WM_STATE"))
        .contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
}

// Each state once, however often the window was shown.
bool statesOnce(QWidget* window) {
    const QString line = X11Probe::property(window->winId(), QStringLiteral("_NET_WM_STATE"));
    const QStringList states = line.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    QStringList trimmed;
    for (const QString& state : states)
        trimmed.append(state.trimmed());
    return !trimmed.isEmpty() && QSet<QString>(trimmed.cbegin(), trimmed.cend()).size() == trimmed.size();
}

bool showAndWait(QWidget* window) {
    window->show();
    return QTest::qWaitForWindowExposed(window);
}
} // namespace

class TestTaskbarPolicyX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
    }

    void everyWindowFollowsShowInDock() {
        QTemporaryDir dir;
        ScopedTestSettings settings(dir.filePath(QStringLiteral("defaults.json")));
        // As the application installs it.
        TaskbarPolicyX11 policy;
        TaskbarPolicy::setApplier([&policy](bool show) { policy.setShowInTaskbar(show); });

        QWidget plain;
        QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        QWidget hidden;
        QVERIFY(showAndWait(&plain));
        QVERIFY(showAndWait(&tool));
        QVERIFY(showAndWait(&hidden));
        hidden.hide();
        QTRY_VERIFY(skipsTaskbar(&plain));
        QTRY_VERIFY(skipsTaskbar(&tool));

        settings.get().setShowInDock(true);
        QTRY_VERIFY(!skipsTaskbar(&plain));
        QTRY_VERIFY(!skipsTaskbar(&tool));
        QVERIFY(showAndWait(&hidden));
        QTRY_VERIFY(!skipsTaskbar(&hidden));
        QWidget later;
        QVERIFY(showAndWait(&later));
        QTRY_VERIFY(!skipsTaskbar(&later));

        settings.get().setShowInDock(false);
        for (QWidget* window : {&plain, &tool, &hidden, &later})
            QTRY_VERIFY(skipsTaskbar(window));
        // Withdrawn and mapped again, a window keeps the state.
        for (int again = 0; again < 3; ++again) {
            later.hide();
            QVERIFY(showAndWait(&later));
            QTRY_VERIFY(skipsTaskbar(&later));
        }
        QWidget newest;
        QVERIFY(showAndWait(&newest));
        QTRY_VERIFY(skipsTaskbar(&newest));
        for (QWidget* window : {&plain, &tool, &hidden, &later, &newest})
            QVERIFY2(statesOnce(window),
                     qPrintable(X11Probe::property(window->winId(), QStringLiteral("_NET_WM_STATE"))));
        TaskbarPolicy::setApplier({});
    }
};

QTEST_MAIN(TestTaskbarPolicyX11)
#include "tst_taskbarpolicy_x11.moc"
