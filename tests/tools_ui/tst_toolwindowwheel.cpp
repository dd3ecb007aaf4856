// Scrolling over a tool window changes none of its options; an option the user has clicked into takes
// the wheel.
#include "shelf/ShelfProgressState.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/rename/BatchRenameWindowController.h"

#include "WheelTurns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

class TestToolWindowWheel final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The conversion window is given a pointer to this, so it is a member that outlasts the panels
    // deleted in cleanup().
    ShelfProgressState m_progress;
    QList<ShelfFile> m_files;

    // The tool's window, shown with its options (Batch Rename's advanced ones too).
    QWidget* open(const QString& tool) {
        if (tool == QLatin1String("rename")) {
            BatchRenameWindowController::shared().show(m_files, std::nullopt, {});
            QWidget* panel = BatchRenameWindowController::shared().panel();
            panel->findChild<QAbstractButton*>(QStringLiteral("advancedMode"))->click();
            return panel;
        }
        ConversionOptionsWindowController::shared().show(m_files, QStringLiteral("Inbox"), &m_progress, {},
                                                         std::nullopt);
        return ConversionOptionsWindowController::shared().panel();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"one.png", "two.png"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // Real pictures on disk, since the conversion window looks at the files before it
            // offers options.
            QVERIFY(image.save(path));
            m_files.append({QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
        }
    }

    // Gives each row a new panel, with no focus or changed value carried over from the row before.
    void cleanup() {
        delete BatchRenameWindowController::shared().panel();
        delete ConversionOptionsWindowController::shared().panel();
    }

    void theWheelChangesOnlyAFocusedOption_data() {
        QTest::addColumn<QString>("tool");
        QTest::newRow("Batch Rename") << QStringLiteral("rename");
        QTest::newRow("Convert Files") << QStringLiteral("convert");
    }
    void theWheelChangesOnlyAFocusedOption() {
        QFETCH(QString, tool);
        QWidget* window = open(tool);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The conversion window shows its options once it has looked at the files.
        const auto options = [window] {
            // Hidden and disabled boxes are left out because the option picked from this list must
            // be able to take the focus.
            QList<QWidget*> shown;
            for (QWidget* w : window->findChildren<QWidget*>())
                if ((qobject_cast<QComboBox*>(w) || qobject_cast<QSpinBox*>(w)) && w->isVisible() &&
                    w->isEnabled())
                    shown << w;
            return shown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!options().isEmpty(), 10000);
        // Has to come before setFocus() below: here no option may react, and an empty list means
        // that none did.
        QCOMPARE(WheelTurns::changedWithoutFocus(window), QStringList());

        QWidget* option = options().constFirst();
        // A widget reports hasFocus() only while its window is the active one, so the window is
        // activated first.
        QApplication::setActiveWindow(window);
        option->setFocus();
        QVERIFY(option->hasFocus());
        const QString before = WheelTurns::value(option);
        WheelTurns::turn(option, true);
        // A box at the end of its range cannot move further that way; a spin box at its maximum
        // ignores a turn upwards, for example. The opposite turn then has to change it, so the
        // check does not depend on the starting value.
        if (WheelTurns::value(option) == before)
            WheelTurns::turn(option, false);
        QVERIFY(WheelTurns::value(option) != before);
    }
};

QTEST_MAIN(TestToolWindowWheel)
#include "tst_toolwindowwheel.moc"
