// The one "Rename Shelf" alert, opened from a shelf window's title and from the shelf list, over a real
// shelf manager: what it shows, what each answer stores, and what happens when the shelf or a window goes
// away while it is open.
#include "app_ui/ShelfView.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "shelf_ui/RenameShelfAlert.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// The two places the alert can be opened from. open() turns the value into a real click or a
// direct call, and looks() also derives the expected parent widget from it: the shelf window for
// the title, none for the list.
enum class Entry { shelfTitle, shelfList };
// What happens while the alert is open, before it is answered.
enum class Meanwhile { nothing, shelfDeleted, shelfWindowClosed, shelfListClosed };
} // namespace

// QFETCH and addColumn carry these enums through QVariant, which needs them declared as meta
// types. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Meanwhile)

class TestRenameShelfAlert final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_clock;
    std::unique_ptr<ShelfManager> m_manager;
    // The window deletes itself when closed, so this must be a guarded pointer: it turns null by
    // itself, which answers() waits for and which makes the delete in cleanup() harmless.
    QPointer<ShelfWindowView> m_window;
    std::unique_ptr<ShelfView> m_list;
    QUuid m_id;

    // Reads the names from the manager, not from a widget, so the tests compare what was stored.
    // The order is the manager's own.
    QStringList names() const {
        QStringList result;
        for (const Shelf& shelf : m_manager->shelves())
            result.append(shelf.name);
        return result;
    }

    // In answers() this may block until the alert is answered, which is why the poll timer is
    // started first. looks() has no such timer and needs the call to return while the alert is
    // still open.
    void open(Entry entry) {
        if (entry == Entry::shelfTitle) {
            QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("headerTitle")), Qt::LeftButton);
            // The clock is manual, so work that the click scheduled without delay runs only once
            // the clock is advanced, even by 0.
            m_clock->get().advance(0);
        } else {
            m_list->renameShelf(m_id);
        }
    }

private Q_SLOTS:
    void init() {
        // Has to come before the manager is built: the rows compare the complete list of names, so
        // a shelf stored by an earlier row must not turn up beside "Old".
        QDir(AppPaths::applicationSupport()).removeRecursively();
        m_clock = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        const Shelf shelf = Shelf::create(QStringLiteral("Old"), ShelfColorData::fromColor(Qt::darkGreen),
                                          QStringLiteral("tray"));
        m_id = shelf.id;
        m_manager->appendShelf(shelf);
        AppSettings::shared().setDefaultShelfID(std::nullopt);
        m_window = new ShelfWindowView(m_id);
        m_window->show();
        m_list = std::make_unique<ShelfView>(*m_manager, ShelfView::Environment{});
        m_list->show();
    }
    // Runs after failed rows too, so each step copes with something already gone. Widgets go
    // first, then the manager they show, and the clock last, the reverse of init().
    void cleanup() {
        m_list.reset();
        delete m_window;
        // An alert opened from the list has no parent to delete it. Left open by a failed row, it
        // would be the active modal widget that the next row finds.
        if (QWidget* alert = QApplication::activeModalWidget())
            delete alert;
        // Widgets released with deleteLater() are destroyed here, while the manager and the clock
        // still exist, and not at some point during the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_manager.reset();
        m_clock.reset();
    }

    // Five cases for each of the two entries plus three single rows make 13. "rename" picks the
    // button to press; "answered" says whether the alert is still there to be pressed after the
    // interruption.
    void answers_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("names");
        const QList<std::pair<const char*, Entry>> entries{{"title", Entry::shelfTitle},
                                                           {"list", Entry::shelfList}};
        for (const auto& [tag, entryValue] : entries) {
            const Entry entry = entryValue;
            // The init capture is needed because C++17 doesn't let a lambda capture a structured
            // binding directly. The tag keeps row names distinct, for example "title: cancel" and
            // "list: cancel".
            const auto row = [tag = tag](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", tag, name);
            };
            row("renamed, trimmed") << entry << Meanwhile::nothing << QStringLiteral(" \t New\u00A0 ") << true
                                    << true << QStringList{"New"};
            row("inner spaces and \"&\" stay") << entry << Meanwhile::nothing << QStringLiteral("R&D  Notes")
                                               << true << true << QStringList{"R&D  Notes"};
            row("blank keeps the name") << entry << Meanwhile::nothing << QStringLiteral("  \t ") << true
                                        << true << QStringList{"Old"};
            row("cancel") << entry << Meanwhile::nothing << QStringLiteral("New") << false << true
                          << QStringList{"Old"};
            // The alert outlives its shelf and can still be answered, but "Rename" must not bring
            // the shelf back: the expected list is empty.
            row("shelf deleted meanwhile")
                << entry << Meanwhile::shelfDeleted << QStringLiteral("New") << true << true << QStringList{};
        }
        // The shelf window deletes itself when it closes: the alert over it goes with it, unanswered.
        QTest::newRow("title: shelf window closed meanwhile")
            << Entry::shelfTitle << Meanwhile::shelfWindowClosed << QStringLiteral("New") << true << false
            << QStringList{"Old"};
        // The list's alert stands on its own: the shelf is still there to rename.
        QTest::newRow("list: shelf window closed meanwhile")
            << Entry::shelfList << Meanwhile::shelfWindowClosed << QStringLiteral("New") << true << true
            << QStringList{"New"};
        QTest::newRow("list: shelf list closed meanwhile")
            << Entry::shelfList << Meanwhile::shelfListClosed << QStringLiteral("New") << true << true
            << QStringList{"New"};
    }
    void answers() {
        QFETCH(Entry, entry);
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QString, typed);
        QFETCH(bool, rename);

        // Driven from a timer, so that it works whether or not the alert runs its own event loop.
        QPointer<QDialog> alert;
        // The alert pointer is null before the alert opens as well as after it is gone. Waiting
        // for this flag first keeps the later wait for null from passing too early.
        bool reached = false;
        bool answered = false;
        QString shownName;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!alert)
                return;
            // Must precede the qWait() below, which runs the event loop: a timer still active
            // would enter this lambda again.
            poll.stop();
            reached = true;
            // Only saved here and compared at the end, since a failing QCOMPARE inside the lambda
            // would leave the lambda and not the test.
            shownName = alert->findChild<QLineEdit*>(QStringLiteral("shelfNameField"))->text();
            switch (meanwhile) {
            case Meanwhile::nothing:
                break;
            case Meanwhile::shelfDeleted:
                m_manager->deleteShelf(*m_manager->shelf(m_id));
                m_clock->get().advance(50);
                break;
            case Meanwhile::shelfWindowClosed:
                m_window->close();
                // Closing doesn't destroy the window at once. This gives it up to 200 × 5 ms,
                // about a second, and stops as soon as the pointer is null.
                for (int i = 0; i < 200 && m_window; ++i)
                    QTest::qWait(5);
                break;
            case Meanwhile::shelfListClosed:
                m_list.reset();
                break;
            }
            // Over a closed shelf window the alert has been destroyed with its parent, so there is
            // nothing to press and "answered" stays false.
            if (!alert)
                return;
            alert->findChild<QLineEdit*>(QStringLiteral("shelfNameField"))->setText(typed);
            const QString button = rename ? QStringLiteral("Rename") : QStringLiteral("Cancel");
            for (QPushButton* candidate : alert->findChildren<QPushButton*>()) {
                if (candidate->text() == button)
                    candidate->click();
            }
            answered = true;
        });
        poll.start();
        open(entry);
        QTRY_VERIFY(reached);
        // Null means destroyed, not merely hidden, so an alert that closes without being deleted
        // fails here.
        QTRY_VERIFY(!alert);
        QCOMPARE(shownName, QStringLiteral("Old"));
        QTEST(answered, "answered");
        QTEST(names(), "names");
        if (meanwhile == Meanwhile::shelfWindowClosed && entry == Entry::shelfTitle)
            QVERIFY(!m_window);
    }

    // Both places open the same alert: its texts, buttons, field and modality.
    void looks_data() {
        QTest::addColumn<Entry>("entry");
        QTest::newRow("title") << Entry::shelfTitle;
        QTest::newRow("list") << Entry::shelfList;
    }
    void looks() {
        QFETCH(Entry, entry);
        open(entry);
        QDialog* alert = nullptr;
        // The assignment sits inside the retried expression, so each try looks up the modal widget
        // afresh. The extra parentheses mark it as intended.
        QTRY_VERIFY((alert = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QCOMPARE(alert->objectName(), QStringLiteral("renameShelfAlert"));
        QCOMPARE(alert->windowTitle(), QStringLiteral("Rename Shelf"));
        QCOMPARE(alert->windowModality(), Qt::ApplicationModal);
        QCOMPARE(alert->parentWidget(),
                 entry == Entry::shelfTitle ? static_cast<QWidget*>(m_window) : nullptr);
        QStringList labels;
        for (const QLabel* label : alert->findChildren<QLabel*>())
            labels.append(label->text());
        QCOMPARE(labels, QStringList{"Rename Shelf"});
        auto* field = alert->findChild<QLineEdit*>(QStringLiteral("shelfNameField"));
        QCOMPARE(field->text(), QStringLiteral("Old"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Shelf name"));
        QCOMPARE(field->size(), QSize(260, 24));
        QCOMPARE(alert->focusWidget(), field);
        const QList<QAbstractButton*> buttons = alert->findChild<QDialogButtonBox*>()->buttons();
        QCOMPARE(buttons.size(), 2);
        // The button box orders its buttons by platform style, so "Rename" may be at either index.
        auto* renameButton =
            qobject_cast<QPushButton*>(buttons.at(0)->text() == "Rename" ? buttons.at(0) : buttons.at(1));
        QCOMPARE(renameButton->text(), QStringLiteral("Rename"));
        QVERIFY(renameButton->isDefault());
        QVERIFY(buttons.at(0)->text() == "Cancel" || buttons.at(1)->text() == "Cancel");
        // Return answers "Rename".
        field->setText(QStringLiteral("Typed"));
        // The key goes to the field, not to the button, which proves that Return while typing
        // reaches the default button.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(names(), QStringList{"Typed"});
    }

    // What the alert hands over is stored with space separators and tabs trimmed at both
    // ends, line breaks kept; nothing left means no name.
    void cleanedName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("cleaned");
        QTest::newRow("spaces and tabs") << " \tA b\t " << std::optional<QString>("A b");
        // An em space and a no-break space in front and an ideographic space behind are all
        // removed, leaving "A".
        QTest::newRow("other space separators")
            << QStringLiteral("\u2003\u00A0A\u3000") << std::optional<QString>("A");
        // Trimming stops at the first character that is neither a space separator nor a tab: the
        // space before "A" goes, while the line break ends the trimming at the back.
        QTest::newRow("line breaks stay") << " A\n" << std::optional<QString>("A\n");
        QTest::newRow("a leading line break stays") << "\nA" << std::optional<QString>("\nA");
        QTest::newRow("blank") << " \t\u00A0" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
    }
    void cleanedName() {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, cleaned);
        QCOMPARE(RenameShelfAlert::cleanedName(typed), cleaned);
    }
};

QTEST_MAIN(TestRenameShelfAlert)
#include "tst_renameshelfalert.moc"
