// The program's own alerts with buttons and with a text field, answered by a user through the real
// dialog offscreen: which button came back, with what text, and nothing when the alert was closed.
#include "platform_ui/WidgetUserPrompts.h"

#include <QApplication>
#include <QDialog>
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
    QTimer::singleShot(0, qApp, [=] {
        QWidget* alert = QApplication::activeModalWidget();
        QVERIFY(alert);
        if (auto* field = alert->findChild<QLineEdit*>()) {
            QCOMPARE(field->accessibleName(), alert->windowTitle());
            field->selectAll();
            QTest::keyClicks(field, typed);
        }
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        if (!folder.isEmpty())
            alert->grab().save(folder + u'/' + picture + QStringLiteral(".png"));
        if (button.isEmpty()) {
            QTest::keyClick(alert, Qt::Key_Escape);
            return;
        }
        for (QPushButton* b : alert->findChildren<QPushButton*>()) {
            if (b->text() == button)
                return b->click();
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    });
}

} // namespace

class TestWidgetUserPrompts final : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("reset") << "Reset"
                               << "ignored" << 1;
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
        QTimer::singleShot(0, qApp, [&] {
            QWidget* alert = QApplication::activeModalWidget();
            QVERIFY(alert);
            auto* field = alert->findChild<QLineEdit*>();
            QVERIFY(field);
            shown = field->text();
            size = field->size();
            QStringList texts;
            for (const QLabel* label : alert->findChildren<QLabel*>())
                texts << label->text();
            QCOMPARE(texts, (QStringList{"Favorite Label", "Set a label."}));
            QTest::keyClick(alert, Qt::Key_Escape);
        });
        prompts.askText({QStringLiteral("Favorite Label"),
                         QStringLiteral("Set a label."),
                         {QStringLiteral("Save"), QStringLiteral("Cancel")},
                         QStringLiteral("R&D"),
                         QSize(240, 24)});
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
        QTest::newRow("tar.gz") << "Holiday"
                                << "tar.gz"
                                << "Holiday.tar.gz";
        QTest::newRow("typed with it") << "Holiday.zip"
                                       << "zip"
                                       << "Holiday.zip";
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
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            if (!typed.isEmpty()) {
                name->selectAll();
                QTest::keyClicks(name, typed);
            }
            QTest::keyClick(name, Qt::Key_Return);
        });
        const std::optional<QString> chosen =
            prompts.askSavePath({folder.filePath(QStringLiteral("Shelf.") + extension),
                                 QStringLiteral("Save \"Shelf\" archive"),
                                 {QStringLiteral("*.") + extension.section(u'.', -1)},
                                 extension});
        QCOMPARE(chosen, std::optional(folder.filePath(saved)));
    }
};

QTEST_MAIN(TestWidgetUserPrompts)
#include "tst_widgetuserprompts.moc"
