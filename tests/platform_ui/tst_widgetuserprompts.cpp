// The program's own alerts with buttons and with a text field, answered by a user through the real
// dialog offscreen: which button came back, with what text, and nothing when the alert was closed.
#include "platform_ui/WidgetUserPrompts.h"

#include "DesktopPalette.h"
#include "PictureGround.h"
#include "TextContrast.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// Once the alert is up: types `typed` into its field (when it has one) and presses the button titled
// `button`, or Escape when `button` is empty. Keeps a picture of it where BRIMVALE_SCREENSHOTS names.
void answerWhenShown(const QString& button, const QString& typed, const QString& picture) {
    // The prompt blocks its caller, so the answer is queued beforehand and runs inside the
    // dialog's own event loop. Call this function before the ask method, not after it. The
    // captures are copies because the function has returned by the time the timer fires.
    QTimer::singleShot(0, qApp, [=] {
        QWidget* alert = QApplication::activeModalWidget();
        QVERIFY(alert);
        // An alert without a text field skips this block, so `typed` has no effect there.
        if (auto* field = alert->findChild<QLineEdit*>()) {
            // The field has no caption of its own, so assistive tools must find the alert's title
            // as its name.
            QCOMPARE(field->accessibleName(), alert->windowTitle());
            // Selecting first makes the typing replace the stored text; otherwise "Weekly & more"
            // would be joined to "Old label".
            field->selectAll();
            QTest::keyClicks(field, typed);
        }
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        // The picture is taken before any button is pressed, since the press closes the alert.
        if (!folder.isEmpty())
            alert->grab().save(folder + u'/' + picture + QStringLiteral(".png"));
        if (button.isEmpty()) {
            QTest::keyClick(alert, Qt::Key_Escape);
            return;
        }
        for (QPushButton* b : alert->findChildren<QPushButton*>()) {
            // Titles are compared exactly, and the first match ends the lambda, so the failure
            // below is reached only when no button carries the title.
            if (b->text() == button)
                return b->click();
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    });
}

} // namespace

// Each prompt blocks until its dialog closes, so each test queues a zero timer first and then
// asks. The timer finds the dialog through QApplication::activeModalWidget(), works it as a user
// would and closes it, which lets the ask method return the value to check.
class TestWidgetUserPrompts final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected answer is the button's position in the list passed to askChoice. Pressing
    // Cancel is an answer like the others, here 2, while Escape gives an empty optional.
    void choice_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<int>>("answer");
        QTest::newRow("first") << "Saved Folder" << std::optional(0);
        QTest::newRow("middle") << "Ask Each Time" << std::optional(1);
        QTest::newRow("cancel button") << "Cancel" << std::optional(2);
        QTest::newRow("escape") << "" << std::optional<int>();
    }
    void choice() {
        QFETCH(QString, button);
        QFETCH(std::optional<int>, answer);
        WidgetUserPrompts prompts;
        answerWhenShown(button, QString(), QStringLiteral("choicealert"));
        const std::optional<int> got = prompts.askChoice(
            {QStringLiteral("Zip Favorite Output"),
             QStringLiteral("Choose whether this favorite saves."),
             {QStringLiteral("Saved Folder"), QStringLiteral("Ask Each Time"), QStringLiteral("Cancel")}});
        QCOMPARE(got, answer);
    }

    void text_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index"); // -1: no answer
        QTest::newRow("save what was typed") << "Save"
                                             << "Weekly & more" << 0;
        // Reset also hands back the field's text, so the caller has to go by the button index to
        // know whether the text counts.
        QTest::newRow("reset") << "Reset"
                               << "ignored" << 1;
        // Text typed before Escape is dropped along with the answer.
        QTest::newRow("escape") << ""
                                << "ignored" << -1;
    }
    void text() {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(int, index);
        WidgetUserPrompts prompts;
        answerWhenShown(button, typed, QStringLiteral("textalert"));
        const std::optional<UserPrompts::TextAnswer> got = prompts.askText(
            {QStringLiteral("Favorite Label"),
             QStringLiteral("Set a custom label for this favorite. Leave it empty to use the preset name."),
             {QStringLiteral("Save"), QStringLiteral("Reset"), QStringLiteral("Cancel")},
             QStringLiteral("Old label"),
             QSize(240, 24)});
        // An index of -1 expects no value at all; 0 and above expect one, whose button is then
        // compared.
        QCOMPARE(got.has_value(), index >= 0);
        if (got) {
            QCOMPARE(got->button, index);
            QCOMPARE(got->text, typed);
        }
    }

    void textFieldStartsWithTheStoredText() {
        WidgetUserPrompts prompts;
        QString shown;
        QSize size;
        // Capturing locals by reference works because askText doesn't return until this lambda has
        // closed the alert, so they outlive it.
        QTimer::singleShot(0, qApp, [&] {
            QWidget* alert = QApplication::activeModalWidget();
            QVERIFY(alert);
            auto* field = alert->findChild<QLineEdit*>();
            QVERIFY(field);
            shown = field->text();
            // The size is read while the alert is up, after its layout has had the chance to
            // change it.
            size = field->size();
            QStringList texts;
            // All labels are gathered in child order, so an extra or reordered label fails the
            // comparison as well as a wrong text.
            for (const QLabel* label : alert->findChildren<QLabel*>())
                texts << label->text();
            // The extra parentheses keep the macro from splitting its argument at the comma inside
            // the braces.
            QCOMPARE(texts, (QStringList{"Favorite Label", "Set a label."}));
            QTest::keyClick(alert, Qt::Key_Escape);
        });
        prompts.askText({QStringLiteral("Favorite Label"),
                         QStringLiteral("Set a label."),
                         {QStringLiteral("Save"), QStringLiteral("Cancel")},
                         QStringLiteral("R&D"),
                         QSize(240, 24)});
        // The ampersand has to survive as typed text and not be taken as a shortcut marker.
        QCOMPARE(shown, QStringLiteral("R&D"));
        QCOMPARE(size, QSize(240, 24));
    }

    // A name typed without an extension gets the panel's; one the user typed stays as it is.
    void savePanelAddsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("saved");
        QTest::newRow("zip") << "Holiday"
                             << "zip"
                             << "Holiday.zip";
        // The whole double extension is added, not just its last part.
        QTest::newRow("tar.gz") << "Holiday"
                                << "tar.gz"
                                << "Holiday.tar.gz";
        // The extension is not doubled to "Holiday.zip.zip".
        QTest::newRow("typed with it") << "Holiday.zip"
                                       << "zip"
                                       << "Holiday.zip";
        // With nothing typed, the field keeps the proposed name, "Shelf." plus the extension.
        QTest::newRow("proposed name kept") << ""
                                            << "7z"
                                            << "Shelf.7z";
    }
    void savePanelAddsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QFETCH(QString, saved);
        QTemporaryDir folder;
        WidgetUserPrompts prompts;
        QTimer::singleShot(0, qApp, [&] {
            QWidget* panel = QApplication::activeModalWidget();
            QVERIFY(panel);
            // "fileNameEdit" is the object name inside Qt's own file dialog, so this lookup
            // depends on the panel not being a native one.
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            if (!typed.isEmpty()) {
                name->selectAll();
                QTest::keyClicks(name, typed);
            }
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The name filter takes only the last part of the extension: "tar.gz" gives "*.gz", while
        // the full "tar.gz" is passed separately for completing the name.
        const std::optional<QString> chosen =
            prompts.askSavePath({folder.filePath(QStringLiteral("Shelf.") + extension),
                                 QStringLiteral("Save \"Shelf\" archive"),
                                 {QStringLiteral("*.") + extension.section(u'.', -1)},
                                 extension});
        QCOMPARE(chosen, std::optional(folder.filePath(saved)));
    }

    // A file panel opens where the caller says (the folder of the files at hand), else where a panel of
    // the same kind was answered last, else the home folder: never the program's working folder.
    void filePanelsStartInAFolderOfTheUser() {
        QTemporaryDir files, saved, working;
        const QString previous = QDir::currentPath();
        // The working folder is moved to a directory of its own, so a panel that opened there
        // would differ from each folder expected below.
        QDir::setCurrent(working.path());
        WidgetUserPrompts prompts;
        QString openedIn;
        // Has to be called before each panel is asked for, as one call answers one panel. The
        // folder is noted before accepting, while the panel still shows where it opened.
        const auto acceptWhenShown = [&openedIn] {
            QTimer::singleShot(0, qApp, [&openedIn] {
                auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(panel);
                openedIn = panel->directory().absolutePath();
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own handling still runs.
                static_cast<QDialog*>(panel)->accept();
            });
        };
        const auto save = [&](const QString& directory) {
            acceptWhenShown();
            return prompts.askSavePath({QStringLiteral("Shelf.zip"),
                                        QStringLiteral("Save \"Shelf\" archive"),
                                        {QStringLiteral("*.zip")},
                                        QStringLiteral("zip"),
                                        directory});
        };
        // The order of these calls matters: this answer is what the next two, given no usable
        // folder, have to fall back on.
        QCOMPARE(save(files.path()), std::optional(files.filePath(QStringLiteral("Shelf.zip"))));
        QCOMPARE(openedIn, files.path());
        // Nothing said, or a folder that has gone: the last answer's folder.
        QCOMPARE(save(QString()), std::optional(files.filePath(QStringLiteral("Shelf.zip"))));
        QCOMPARE(openedIn, files.path());
        // "gone" is never created inside saved, so the path names a missing folder.
        QCOMPARE(save(saved.filePath(QStringLiteral("gone"))),
                 std::optional(files.filePath(QStringLiteral("Shelf.zip"))));
        QCOMPARE(openedIn, files.path());

        const auto folder = [&](const QString& message, const QString& directory) {
            acceptWhenShown();
            return prompts.askFolder({message, QStringLiteral("Choose Folder"), directory});
        };
        // The folder panel is answered in saved while the save panel was answered in files, so the
        // next call shows which of the two it remembers.
        QCOMPARE(folder(QStringLiteral("Choose a folder"), saved.path()), std::optional(saved.path()));
        QCOMPARE(openedIn, saved.path());
        QCOMPARE(folder(QStringLiteral("Choose a folder"), QString()), std::optional(saved.path()));
        QCOMPARE(openedIn, saved.path());
        // Another tool's panel has its own memory; with none it opens in the home folder.
        folder(QStringLiteral("Choose another folder"), QString());
        // The new message alone sets this call apart from the one before it, which opened in
        // saved; a memory shared between messages would open there again.
        QCOMPARE(openedIn, QDir::homePath());
        // The process leaves the temporary folder before the folder is deleted at the end of the
        // test.
        QDir::setCurrent(previous);
    }

    // On a dark desktop a file panel is dark too, with text that reads on it (the panel is a window of
    // its own and takes nothing from the dark tool window that asks).
    void filePanelsFollowTheDesktop_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }
    void filePanelsFollowTheDesktop() {
        QFETCH(bool, dark);
        // The palette belongs to the whole application, so it is kept here to be put back for
        // later tests.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(dark ? DesktopPalette::dark() : DesktopPalette::light());
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Pictures")));
        WidgetUserPrompts prompts;
        QImage picture;
        QRect nameArea;
        QTimer::singleShot(0, qApp, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(panel);
            // Pending layout, palette and paint events are handled first, so the picture shows the
            // panel in its final state.
            QCoreApplication::processEvents();
            picture = panel->grab().toImage();
            // The caption of the name field, drawn on the panel itself.
            auto* name = panel->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
            QVERIFY(name);
            // The label's corner is mapped into the panel's coordinates because the picture's
            // origin is the panel's top left corner, not the label's parent.
            nameArea = QRect(name->mapTo(panel, QPoint()), name->size());
            const QString shots = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
            if (!shots.isEmpty())
                picture.save(shots + QStringLiteral("/savepanel-") +
                             (dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                             QStringLiteral(".png"));
            // Rejecting lets askSavePath return; its result is not needed, as this test looks only
            // at the picture.
            panel->reject();
        });
        prompts.askSavePath({QStringLiteral("Shelf.zip"),
                             QStringLiteral("Save \"Shelf\" archive"),
                             {QStringLiteral("*.zip")},
                             QStringLiteral("zip"),
                             folder.path()});
        // Restored before the checks, because a failing one returns at once and would leave the
        // test palette in place.
        QApplication::setPalette(before);
        // The picture stays null if the lambda gave up before grabbing, so this stops the later
        // checks from measuring nothing.
        QVERIFY(!picture.isNull());
        QVERIFY2(PictureGround::is(picture, dark),
                 qPrintable(QString::number(PictureGround::lightness(picture))));
        // Contrast is measured on the caption's area alone, so the rest of the panel can't raise
        // or lower the value.
        const double contrast = TextContrast::of(picture.copy(nameArea));
        QVERIFY2(contrast >= TextContrast::smallTextFloor, qPrintable(QString::number(contrast)));
    }
};

QTEST_MAIN(TestWidgetUserPrompts)
#include "tst_widgetuserprompts.moc"
