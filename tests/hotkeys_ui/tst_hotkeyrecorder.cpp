// The recorder field, its clear button and the per-shelf shortcut alert, shown for real (offscreen).
#include "DesktopPalette.h"
#include "PictureChecks.h"
#include "ScopedTestSettings.h"
#include "ThemeScreenshots.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys_ui/HotkeyRecorderField.h"
#include "hotkeys_ui/HotkeyRecorderView.h"
#include "hotkeys_ui/ShelfShortcutAlert.h"
#include "settings/AppTheme.h"
#include "settings/RawEnum.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {
// Typed as the flags type, not the bare enum value, because a QTest row must stream exactly the
// type its column was declared with.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
// Key code 2 is the D key here: pressing D with Ctrl and Alt yields this value, and the field
// shows it as Ctrl+Alt+D.
const KeyCombo kControlOptionD{2, KeyCombo::controlFlag | KeyCombo::optionFlag};

} // namespace

// Drives the recorder field, the view around it and the shelf alert with synthetic mouse and key
// events, then compares the displayed text, the reported combinations and whether the hot-key
// grabs are suspended. init() gives each test row new settings, a new window and a new field.
// HotkeyManager is shared by the whole process, so cleanup() checks that no row leaves its grabs
// suspended. An alert blocks its caller until it closes, so its steps are queued with
// whenAlertShows() before it is presented.
class TestHotkeyRecorder final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    std::unique_ptr<QWidget> m_window;
    // Child of m_window, which deletes it, so it is valid only between init() and cleanup().
    HotkeyRecorderField* m_field = nullptr;
    // One entry per call of the field's callback. A cleared combination is an entry holding
    // nullopt, while an empty list means that nothing was reported.
    QList<std::optional<KeyCombo>> m_reports;
    // Incremented before use, so the first row gets d1.json and no two rows share a settings file.
    int m_files = 0;

    // A failed check returns from this helper only; the calling test carries on, already marked as
    // failed.
    void startRecording() {
        QTest::mouseDClick(m_field, Qt::LeftButton);
        QVERIFY(m_field->isRecording());
    }

    // Runs `step` on the alert once it is up, as the user would; the alert is closed by the step.
    static void whenAlertShows(std::function<void(QDialog*)> step) {
        // Call this before presenting the alert: the timer then fires inside the alert's own event
        // loop while the presenting call is still blocked.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, step] {
            auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Until the dialog is both modal and visible, the tick does nothing and the next one
            // looks again 10 ms later.
            if (!alert || !alert->isVisible())
                return;
            // The timer is stopped before the step runs, so an event loop entered by the step
            // cannot run it a second time. Deletion is deferred because this lambda belongs to the
            // timer's connection and is still executing.
            poll->deleteLater();
            poll->stop();
            step(alert);
        });
        poll->start(10);
    }
    static void click(QDialog* alert, const QString& button) {
        // Builds the object name from the word, so "cancel" finds cancelButton. The button must
        // exist: an alert opened without a combination has no clearButton.
        alert->findChild<QPushButton*>(button.toLower() + QStringLiteral("Button"))->click();
    }
    static QStringList buttonsOf(QDialog* alert) {
        QStringList texts;
        // Looks the buttons up in this fixed order, not in layout order, and skips absent ones. An
        // alert without a combination therefore gives Save, Cancel.
        for (const char* name : {"saveButton", "clearButton", "cancelButton"}) {
            if (auto* button = alert->findChild<QPushButton*>(QLatin1String(name)))
                texts << button->text();
        }
        return texts;
    }
    static HotkeyRecorderField* fieldOf(QDialog* alert) { return alert->findChild<HotkeyRecorderField*>(); }

private Q_SLOTS:
    void init() {
        // looksInEachTheme() can leave the dark palette on the application, so every row starts
        // again from the light one.
        QApplication::setPalette(DesktopPalette::light());
        // cleanup() has already released the previous settings, so two scoped settings objects do
        // not overlap here.
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
        m_window = std::make_unique<QWidget>();
        m_field = new HotkeyRecorderField(m_window.get());
        m_field->setGeometry(10, 10, 150, 26);
        m_reports.clear();
        m_field->setOnComboChanged([this](std::optional<KeyCombo> combo) { m_reports << combo; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The window goes first, so the field is destroyed while the settings still exist.
        m_window.reset();
        m_settings.reset();
        // Some rows end with the field still recording. This passes only if destroying such a
        // field also lifts the suspension.
        QVERIFY(!HotkeyManager::shared().grabsSuspended());
    }

    void singleClickDoesNothingDoubleClickRecords() {
        QCOMPARE(m_field->displayedText(), QStringLiteral("Double-click to record…"));
        QTest::mouseClick(m_field, Qt::LeftButton);
        QVERIFY(!m_field->isRecording());
        // Focus alone (the window gives it to its first field) does not record either.
        m_field->setFocus();
        QVERIFY(!m_field->isRecording());
        startRecording();
        QCOMPARE(m_field->displayedText(), QStringLiteral("Press shortcut…"));
        // While recording, the grabs are suspended so that a combination already in use can reach
        // the field instead of firing its action.
        QVERIFY(HotkeyManager::shared().grabsSuspended());
        // A click while recording ends it and changes nothing.
        QTest::mouseClick(m_field, Qt::LeftButton);
        QVERIFY(!m_field->isRecording());
        QVERIFY(!HotkeyManager::shared().grabsSuspended());
        // Neither starting a recording nor ending it with a click counts as a change, so the
        // callback has not run.
        QVERIFY(m_reports.isEmpty());
    }

    // One key pressed while recording, with the field holding Ctrl+Alt+D before.
    void recordedKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Also the expected state of the grabs, which must stay suspended exactly as long as the
        // field records.
        QTest::addColumn<bool>("stillRecording");
        // An empty list expects no callback at all; a list holding nullopt expects one call that
        // clears the combination.
        QTest::addColumn<QList<std::optional<KeyCombo>>>("reports");
        QTest::addColumn<QString>("shown");
        using Reports = QList<std::optional<KeyCombo>>;
        // The Qt key is turned into a key code (K becomes 40) and the Qt modifiers into KeyCombo
        // flags.
        QTest::newRow("letter with Ctrl+Alt")
            << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << false
            << Reports{KeyCombo{40, KeyCombo::controlFlag | KeyCombo::optionFlag}}
            << QStringLiteral("Ctrl+Alt+K");
        QTest::newRow("Super is Command")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::MetaModifier | Qt::ShiftModifier) << false
            << Reports{KeyCombo{49, KeyCombo::shiftFlag | KeyCombo::commandFlag}}
            << QStringLiteral("Meta+Shift+Space");
        // A letter without modifiers is not accepted: the prompt stays and the field waits for
        // another key.
        QTest::newRow("bare letter ignored")
            << int(Qt::Key_K) << none << true << Reports{} << QStringLiteral("Press shortcut…");
        QTest::newRow("shifted letter counts")
            << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
            << Reports{KeyCombo{40, KeyCombo::shiftFlag}} << QStringLiteral("Shift+K");
        QTest::newRow("F5 alone") << int(Qt::Key_F5) << none << false << Reports{KeyCombo{96, 0}}
                                  << QStringLiteral("F5");
        // Backspace clears even with a modifier held, so Ctrl+Backspace cannot itself be recorded.
        QTest::newRow("Ctrl+Backspace clears")
            << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
            << Reports{std::nullopt} << QStringLiteral("Double-click to record…");
        QTest::newRow("forward Delete clears")
            << int(Qt::Key_Delete) << none << false << Reports{std::nullopt}
            << QStringLiteral("Double-click to record…");
        // Cancelling reports nothing and brings back the combination held before, here Ctrl+Alt+D.
        QTest::newRow("Ctrl+Escape cancels")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << Reports{}
            << QStringLiteral("Ctrl+Alt+D");
        QTest::newRow("modifier key alone")
            << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << Reports{}
            << QStringLiteral("Ctrl+…");
        // A key with no known code is skipped, but Ctrl is still held, so the text shows it and
        // recording goes on.
        QTest::newRow("unknown key ignored")
            << int(Qt::Key_MediaPlay) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << Reports{}
            << QStringLiteral("Ctrl+…");
        // The keypad flag is no modifier of a combination.
        QTest::newRow("keypad flag dropped")
            << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << false
            << Reports{KeyCombo{83, KeyCombo::controlFlag}} << QStringLiteral("Ctrl+Num+1");
    }
    void recordedKey() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, stillRecording);
        QFETCH(QList<std::optional<KeyCombo>>, reports);
        QFETCH(QString, shown);
        // Setting a value from code is not reported; otherwise the rows that expect an empty list
        // would fail.
        m_field->setCombo(kControlOptionD);
        startRecording();
        // Only the press is sent, without a release, so the text is checked while the modifiers
        // still count as held.
        QTest::keyPress(m_field, Qt::Key(key), modifiers);
        QCOMPARE(m_field->isRecording(), stillRecording);
        QCOMPARE(m_reports, reports);
        QCOMPARE(m_field->displayedText(), shown);
        QCOMPARE(HotkeyManager::shared().grabsSuspended(), stillRecording);
    }

    void heldModifiersShowInFixedOrder() {
        startRecording();
        // One event per key, as a keyboard sends them; the state is the one before the key.
        auto send = [this](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers state) {
            // Built by hand because QTest::keyPress adds presses of its own for the modifiers it
            // is given, which would blur the one-event-per-key sequence.
            QKeyEvent event(type, key, state);
            QApplication::sendEvent(m_field, &event);
        };
        // The state does not yet include the key going down, so the field has to add it: no
        // modifiers plus Meta, then Meta plus Alt, shows Meta+Alt+….
        send(QEvent::KeyPress, Qt::Key_Meta, Qt::NoModifier);
        send(QEvent::KeyPress, Qt::Key_Alt, Qt::MetaModifier);
        QCOMPARE(m_field->displayedText(), QStringLiteral("Meta+Alt+…"));
        // On release the state still contains the key going up, so the field has to take it away:
        // Meta and Alt minus Alt leaves Meta+….
        send(QEvent::KeyRelease, Qt::Key_Alt, Qt::MetaModifier | Qt::AltModifier);
        QCOMPARE(m_field->displayedText(), QStringLiteral("Meta+…"));
        // Meta minus Meta leaves nothing held, which brings the prompt back without ending the
        // recording.
        send(QEvent::KeyRelease, Qt::Key_Meta, Qt::MetaModifier);
        QCOMPARE(m_field->displayedText(), QStringLiteral("Press shortcut…"));
        QVERIFY(m_field->isRecording());
    }

    // Recording ends when the focus goes elsewhere or the field leaves the screen.
    void recordingEndsWithFocusOrHiding() {
        // A visible sibling in the same window, since the focus needs somewhere else to go.
        auto* other = new QPushButton(QStringLiteral("Other"), m_window.get());
        other->setGeometry(10, 50, 80, 24);
        other->show();
        startRecording();
        other->setFocus();
        QVERIFY(!m_field->isRecording());
        startRecording();
        m_field->hide();
        QVERIFY(!m_field->isRecording());
        // Both endings act as a cancel: no combination was reported.
        QVERIFY(m_reports.isEmpty());
    }

    // Through the settings' combination: the clear button shows only while one is set; a value set
    // from outside waits until recording has ended.
    void viewFollowsItsBinding() {
        std::optional<KeyCombo> bound;
        // The view reads and writes the value through these two functions; `bound` plays the part
        // of the stored setting.
        HotkeyRecorderView view({[&] { return bound; }, [&](std::optional<KeyCombo> c) { bound = c; }},
                                HotkeyRecorderField::defaultPlaceholder);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QToolButton* clear = view.clearButton();
        QCOMPARE(clear->toolTip(), QStringLiteral("Clear hotkey"));
        QCOMPARE(clear->accessibleName(), QStringLiteral("Clear hotkey"));
        QVERIFY(!clear->isVisible());
        QTest::mouseDClick(view.field(), Qt::LeftButton);
        QTest::keyPress(view.field(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(bound, std::optional<KeyCombo>(kControlOptionD));
        QVERIFY(clear->isVisible());

        QTest::mouseDClick(view.field(), Qt::LeftButton);
        // Changes the value behind the view's back. The refresh during recording must keep the
        // prompt, and the one after Escape shows the new value: key code 3 with Ctrl reads Ctrl+F.
        bound = KeyCombo{3, KeyCombo::controlFlag};
        view.refresh();
        QCOMPARE(view.field()->displayedText(), QStringLiteral("Press shortcut…"));
        QTest::keyPress(view.field(), Qt::Key_Escape, Qt::NoModifier);
        view.refresh();
        QCOMPARE(view.field()->displayedText(), QStringLiteral("Ctrl+F"));

        // Waits for the button to reach its full width, because the click below is aimed at its
        // centre.
        QTRY_COMPARE(clear->width(), 18);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(bound, std::nullopt);
        QCOMPARE(view.field()->displayedText(), QStringLiteral("Double-click to record…"));
        QTRY_VERIFY(!clear->isVisible());
    }

    // The alert: titles, buttons and what reaches the completion for each way out.
    void alert_data() {
        QTest::addColumn<std::optional<KeyCombo>>("current");
        // Words separated by spaces: "record" and "delete" press keys in the field, the others
        // name the button to click.
        QTest::addColumn<QString>("steps");
        // One entry per alert shown, as its title, a bar and its button texts.
        QTest::addColumn<QStringList>("seen");
        // Tells a cancel from saving an empty field: both leave the result at nullopt, but only
        // the save calls the completion.
        QTest::addColumn<int>("completions");
        QTest::addColumn<std::optional<KeyCombo>>("result");
        const std::optional<KeyCombo> some = kControlOptionD;
        const std::optional<KeyCombo> nothing;
        // The ampersand in the shelf name must appear in the title and the message unchanged.
        const QString set = QStringLiteral("Set Shortcut for R&D|Save,Cancel");
        const QString change = QStringLiteral("Change Shortcut for R&D|Save,Clear,Cancel");
        QTest::newRow("none, cancel") << nothing << "cancel" << QStringList{set} << 0 << nothing;
        QTest::newRow("none, record, save") << nothing << "record save" << QStringList{set} << 1
                                            << std::optional<KeyCombo>(KeyCombo{14, KeyCombo::controlFlag});
        QTest::newRow("record, cancel") << some << "record cancel" << QStringList{change} << 0 << nothing;
        // Save without recording anything still completes, with the combination the alert was
        // opened with.
        QTest::newRow("save untouched") << some << "save" << QStringList{change} << 1 << some;
        // Clear closes the first alert and a second one opens without a combination, hence both
        // titles. Cancelling that one reports nothing, so the clearing is dropped.
        QTest::newRow("clear, cancel") << some << "clear cancel" << QStringList{change, set} << 0 << nothing;
        QTest::newRow("clear, save") << some << "clear save" << QStringList{change, set} << 1 << nothing;
        // Backspace empties the field inside the same alert, so only one alert is seen and Save
        // delivers nullopt.
        QTest::newRow("delete, save") << some << "delete save" << QStringList{change} << 1 << nothing;
    }
    void alert() {
        QFETCH(std::optional<KeyCombo>, current);
        QFETCH(QString, steps);
        QFETCH(QStringList, seen);
        QFETCH(int, completions);
        QFETCH(std::optional<KeyCombo>, result);
        m_window->hide();
        Shelf shelf = Shelf::create(QStringLiteral("R&D"), {}, QStringLiteral("star"));
        QStringList shown;
        // Shared by all alerts of a row: a second alert goes on with the steps the first one left.
        QStringList queue = steps.split(QLatin1Char(' '));
        // A named std::function, so that it can queue itself for the next alert. Its references to
        // locals stay valid because presentShelfShortcutAlert() returns only after the last alert
        // has closed.
        std::function<void(QDialog*)> act = [&](QDialog* alert) {
            shown << alert->findChild<QLabel*>(QStringLiteral("messageText"))->text() + QLatin1Char('|') +
                         buttonsOf(alert).join(QLatin1Char(','));
            QCOMPARE(alert->windowTitle(), alert->findChild<QLabel*>(QStringLiteral("messageText"))->text());
            QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("informativeText"))->text(),
                     QStringLiteral("Double-click the field, press a shortcut, then choose Save."));
            HotkeyRecorderField* field = fieldOf(alert);
            QCOMPARE(field->size(), QSize(180, 26));
            // This alert is already counted in `shown`, so size 1 means the first one, which
            // starts with `current`; the one that follows Clear starts empty.
            QCOMPARE(field->combo(), shown.size() == 1 ? current : std::nullopt);
            // Key steps stay in the loop, while a button step closes the alert and must leave it.
            // For "clear save" the first alert takes "clear" and queues this function again; the
            // second takes "save", giving one call with nullopt.
            while (!queue.isEmpty()) {
                const QString step = queue.takeFirst();
                if (step == QLatin1String("record") || step == QLatin1String("delete")) {
                    QTest::mouseDClick(field, Qt::LeftButton);
                    QTest::keyPress(field, step == QLatin1String("record") ? Qt::Key_E : Qt::Key_Backspace,
                                    step == QLatin1String("record") ? Qt::ControlModifier : Qt::NoModifier);
                    continue;
                }
                click(alert, step);
                if (step == QLatin1String("clear"))
                    whenAlertShows(act);
                return;
            }
        };
        whenAlertShows(act);
        int calls = 0;
        std::optional<KeyCombo> got;
        presentShelfShortcutAlert(shelf, current, [&](std::optional<KeyCombo> combo) {
            ++calls;
            got = combo;
        });
        QCOMPARE(shown, seen);
        QCOMPARE(calls, completions);
        QCOMPARE(got, result);
    }

    // Escape and Return reach the alert only while the field is not recording.
    void alertKeysWhileRecording() {
        m_window->hide();
        int calls = 0;
        whenAlertShows([](QDialog* alert) {
            HotkeyRecorderField* field = fieldOf(alert);
            QTest::mouseDClick(field, Qt::LeftButton);
            // The first Escape is used up by the field to end its recording, so the alert stays
            // open.
            QTest::keyClick(field, Qt::Key_Escape);
            QVERIFY(alert->isVisible());
            QTest::mouseDClick(field, Qt::LeftButton);
            // Return without modifiers is neither recorded nor passed on as Save: the alert stays
            // and the field still records.
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(alert->isVisible());
            QVERIFY(field->isRecording());
            QTest::keyClick(field, Qt::Key_Escape);
            QVERIFY(!field->isRecording());
            QTest::keyClick(field, Qt::Key_Escape);
            // The result is kept and the alert closed before the check, because a failed QVERIFY
            // leaves the lambda at once and the modal alert would go on blocking the test.
            const bool closed = !alert->isVisible();
            if (!closed)
                alert->reject();
            QVERIFY(closed);
        });
        presentShelfShortcutAlert(Shelf::create(QStringLiteral("A"), {}, QStringLiteral("star")),
                                  std::nullopt, [&](std::optional<KeyCombo>) { ++calls; });
        QCOMPARE(calls, 0);
    }

    // The field in its four states and the alert, in every theme on a light and a dark desktop;
    // BRIMVALE_SCREENSHOTS names a folder to keep the pictures in.
    void looksInEachTheme_data() { ThemeScreenshots::addRows(); }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        m_settings->get().setTheme(theme);
        std::optional<KeyCombo> bound = kControlOptionD;
        QWidget panel;
        panel.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&panel);
        QList<HotkeyRecorderView*> views;
        for (int i = 0; i < 4; ++i) {
            // Only the first view has a combination. The setters are empty because no recording
            // here is completed: the third ends when the fourth takes over, the fourth by Escape.
            views << new HotkeyRecorderView({[&bound, i] { return i == 0 ? bound : std::nullopt; }, {}},
                                            HotkeyRecorderField::defaultPlaceholder, &panel);
            layout->addWidget(views.back());
        }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // One field records at a time: the third is looked at while it waits for a key, then the
        // fourth takes over and shows the modifiers held.
        QTest::mouseDClick(views[2]->field(), Qt::LeftButton);
        QVERIFY(views[2]->field()->isRecording());
        // Taken now, because the double-click on the fourth field ends this recording and its
        // outline with it.
        const QImage waiting = views[2]->field()->grab().toImage();
        QTest::mouseDClick(views[3]->field(), Qt::LeftButton);
        QTest::keyPress(views[3]->field(), Qt::Key_Control, Qt::NoModifier);
        QTest::keyPress(views[3]->field(), Qt::Key_Shift, Qt::ControlModifier);
        const QImage image = panel.grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(ThemeScreenshots::keep(image, QStringLiteral("recorder"), theme, darkDesktop));
        const qreal scale = image.devicePixelRatio();
        // Converts a field's place in the panel to image pixels, which differ from widget units
        // when the device pixel ratio is not 1.
        const auto area = [&](int i) { return PictureChecks::areaIn(&panel, views[i]->field(), scale); };
        // The bound combination reads against the field; the fields being recorded stand out from the
        // idle ones by their outline.
        const double boundText = PictureChecks::inkContrast(image, area(0).adjusted(2, 2, -2, -2));
        QVERIFY2(boundText >= 4.5, qPrintable(QString::number(boundText)));
        // Samples the left edge at half height, where the outline runs straight and no text
        // reaches.
        const auto outline = [&](int i) { return image.pixelColor(area(i).left(), area(i).center().y()); };
        // Having a combination or not makes no difference to the outline of an idle field, so
        // either one can serve as the reference below.
        QCOMPARE(outline(0), outline(1));
        // This picture holds the field alone, so its left edge is at x = 0, not at its place in
        // the panel.
        const QColor waitingOutline = waiting.pixelColor(0, waiting.height() / 2);
        for (const QColor& recording : {waitingOutline, outline(3)})
            QVERIFY2(PictureChecks::contrast(recording, outline(1)) > 1.2, qPrintable(recording.name()));
        QTest::keyClick(views[3]->field(), Qt::Key_Escape);

        whenAlertShows([&](QDialog* alert) {
            alert->adjustSize();
            const QImage picture = alert->grab().toImage();
            // All results are gathered while the alert is up and checked only after Cancel, since
            // a failed check returns early and would leave the alert open.
            const bool kept = ThemeScreenshots::keep(picture, QStringLiteral("alert"), theme, darkDesktop);
            // Its title, message and buttons are whole, and its texts read against the alert.
            const QStringList cut = PictureChecks::cutTexts(alert);
            QStringList faint;
            for (QLabel* label : alert->findChildren<QLabel*>()) {
                // Hidden or empty labels have no text in the picture to measure.
                if (!label->isVisibleTo(alert) || label->text().isEmpty())
                    continue;
                const double ratio = PictureChecks::inkContrast(
                    picture, PictureChecks::areaIn(alert, label, picture.devicePixelRatio()));
                // Collects each label that is too faint with its ratio, so one failure names them
                // all.
                if (ratio < 4.5)
                    faint.append(label->text() + u' ' + QString::number(ratio));
            }
            click(alert, QStringLiteral("cancel"));
            QVERIFY(kept);
            QCOMPARE(cut, QStringList());
            QCOMPARE(faint, QStringList());
        });
        // The completion can be empty because the alert is cancelled, and a cancel does not call
        // it.
        presentShelfShortcutAlert(Shelf::create(QStringLiteral("Inbox"), {}, QStringLiteral("tray")),
                                  kControlOptionD, {});
        m_settings->get().setTheme(AppTheme::system);
    }
};

// Runs each private slot as a test, taking rows from the slot with the same name plus _data. The
// moc output is included below because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestHotkeyRecorder)
#include "tst_hotkeyrecorder.moc"
