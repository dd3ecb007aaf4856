// The pointer watch on the manual clock: it polls only while needed, every 16 ms, and tells each look
// whether the pointer moved since the one before.
#include "platform/Scheduler.h"
#include "windows_ui/PointerWatch.h"

#include <QTest>

class TestPointerWatch final : public QObject {
    Q_OBJECT

    struct Look {
        QPointF position;
        bool moved;
        bool operator==(const Look&) const = default;
    };

private Q_SLOTS:
    void pollsOnlyWhileNeeded() {
        ScopedManualScheduler clock;
        bool needed = false;
        // Whether the watch is needed after the current look.
        bool neededAfterLook = true;
        QPointF pointer(10, 10);
        QList<Look> looks;
        PointerWatch watch([&] { return needed; },
                           [&](QPointF p, bool moved) {
                               looks.append({p, moved});
                               needed = neededAfterLook;
                           });
        watch.setPointer({[&] { return pointer; }, [] { return false; }});

        // Not needed: nothing is scheduled.
        watch.update();
        QVERIFY(!watch.isRunning());
        QCOMPARE(clock->callsMade(), quint64(0));

        needed = true;
        watch.update();
        watch.update();
        QVERIFY(watch.isRunning());
        QCOMPARE(clock->pendingCount(), 1);
        clock->advance(PointerWatch::pollMs - 1);
        QVERIFY(looks.isEmpty());
        clock->advance(1);
        QCOMPARE(looks, (QList<Look>{{{10, 10}, false}}));

        pointer = {20, 10};
        clock->advance(PointerWatch::pollMs);
        clock->advance(PointerWatch::pollMs);
        QCOMPARE(looks.mid(1), (QList<Look>{{{20, 10}, true}, {{20, 10}, false}}));
        QCOMPARE(clock->pendingCount(), 1);

        // No longer needed from outside: the waiting poll is cancelled.
        needed = false;
        watch.update();
        QVERIFY(!watch.isRunning());
        QCOMPARE(clock->pendingCount(), 0);

        // A movement while stopped is no movement for the next start: the watch starts from where the
        // pointer is.
        pointer = {30, 30};
        needed = true;
        watch.update();
        clock->advance(PointerWatch::pollMs);
        QCOMPARE(looks.last(), (Look{{30, 30}, false}));

        // No longer needed after a look: no further poll.
        neededAfterLook = false;
        clock->advance(PointerWatch::pollMs);
        QVERIFY(!watch.isRunning());
        QCOMPARE(clock->pendingCount(), 0);
        const qsizetype seen = looks.size();
        clock->advance(10 * PointerWatch::pollMs);
        QCOMPARE(looks.size(), seen);
    }
};

QTEST_GUILESS_MAIN(TestPointerWatch)
#include "tst_pointerwatch.moc"
