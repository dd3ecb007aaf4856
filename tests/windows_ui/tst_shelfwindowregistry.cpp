// The shelf window registry: which window shows which shelf, and the front-to-back record the hot keys
// follow.
#include "windows_ui/ShelfWindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>

// Each data row is a small script that runs against a fresh registry. The steps drive the registry
// and a matching set of real widgets side by side, so the widgets can be replaced or destroyed
// independently of it. Afterwards the registry's order and its lookups are turned back into shelf
// letters and compared with the row. Order and lookup are checked separately because a shelf can
// hold a place without having a window.
class TestShelfWindowRegistry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Steps: "+a" registers a new window for shelf a, "^a" brings a's newest window forward, "^?" a
    // window of no shelf, "-a" removes shelf a, "xa" destroys a's newest window.
    void orderAndLookup_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("frontToBack");
        QTest::addColumn<QString>("live");
        // Steps are two characters each with exactly one space between them, since the loop reads
        // positions 0 and 1 of each piece.
        const auto steps = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
        QTest::newRow("the last registered in front") << steps("+a +b +c") << "c b a"
                                                      << "a b c";
        QTest::newRow("brought forward") << steps("+a +b +c ^a") << "a c b"
                                         << "a b c";
        // The order goes from "c b a" to "b c a" after ^b, then to "a b c" after ^a.
        QTest::newRow("brought forward twice") << steps("+a +b +c ^b ^a") << "a b c"
                                               << "a b c";
        QTest::newRow("a window of no shelf changes nothing") << steps("+a +b ^?") << "b a"
                                                              << "a b";
        QTest::newRow("a second window replaces the first and comes forward")
            << steps("+a +b +c +a") << "a c b"
            << "a b c";
        // The first window of a is still alive here, so b alone in the last column shows that the
        // lookup does not fall back to it.
        QTest::newRow("the replaced window is no longer the shelf's") << steps("+a +b +a xa") << "a b"
                                                                      << "b";
        QTest::newRow("removed") << steps("+a +b +c -b") << "c a"
                                 << "a c";
        QTest::newRow("removed, then registered again") << steps("+a +b -a +a") << "a b"
                                                        << "a b";
        QTest::newRow("removing an unknown shelf") << steps("+a -b") << "a"
                                                   << "a";
        // A destroyed window keeps its shelf's place until the shelf unregisters; it is never handed out.
        QTest::newRow("destroyed window") << steps("+a +b xa") << "b a"
                                          << "b";
        QTest::newRow("destroyed, then removed") << steps("+a +b xa -a") << "b"
                                                 << "b";
    }
    void orderAndLookup() {
        QFETCH(QStringList, steps);
        QFETCH(QString, frontToBack);
        QFETCH(QString, live);

        // Declared before the widgets, so it is destroyed after them and still exists while they
        // go away.
        ShelfWindowRegistry registry;
        std::map<QChar, QUuid> ids;
        std::map<QChar, std::unique_ptr<QWidget>> newest;
        std::vector<std::unique_ptr<QWidget>> replaced;
        const auto idOf = [&](QChar name) {
            // An id is made on first use and then kept: "-b" without "+b" passes an id the
            // registry has never seen, and "-a +a" registers the same id again.
            if (!ids.count(name))
                ids[name] = QUuid::createUuid();
            return ids[name];
        };
        for (const QString& step : std::as_const(steps)) {
            const QChar name = step.at(1);
            switch (step.at(0).toLatin1()) {
            case '+':
                // The old window is kept alive; otherwise the assignment below would destroy it
                // before add() runs, and the row would test destruction instead of replacement.
                if (newest[name])
                    replaced.push_back(std::move(newest[name]));
                newest[name] = std::make_unique<QWidget>();
                registry.add(idOf(name), newest[name].get());
                break;
            case '^':
                if (name == u'?') {
                    QWidget stranger;
                    registry.bringForward(&stranger);
                } else {
                    registry.bringForward(newest[name].get());
                }
                break;
            case '-':
                registry.remove(idOf(name));
                break;
            case 'x':
                newest[name].reset();
                break;
            }
        }

        QStringList order;
        for (const QUuid& id : registry.frontToBack()) {
            for (const auto& [name, known] : ids) {
                if (known == id)
                    order.append(name);
            }
        }
        QCOMPARE(order.join(u' '), frontToBack);

        QStringList handedOut;
        // The map is sorted by letter, so the expected list is alphabetical whatever the order of
        // the steps.
        for (const auto& [name, id] : ids) {
            QWidget* window = registry.window(id);
            if (!window)
                continue;
            QCOMPARE(window, newest[name].get());
            QCOMPARE(registry.windows().value(id), window);
            handedOut.append(name);
        }
        QCOMPARE(handedOut.join(u' '), live);
        // Equal sizes rule out leftover entries in windows() for shelves whose lookup gave null.
        QCOMPARE(registry.windows().size(), handedOut.size());
    }
};

QTEST_MAIN(TestShelfWindowRegistry)
#include "tst_shelfwindowregistry.moc"
