// In-process notifications: delivered before post() returns, observers that end with their context,
// and user info read by type.
#include "platform/EventBus.h"

#include <QTest>

#include <memory>

namespace {
const QString kHighlight = QStringLiteral("BrimvaleApp.highlightShelf");
const QString kRestore = QStringLiteral("BrimvaleApp.restoreAllShelves");
} // namespace

// Tests that post use a bus of their own, except the last, which needs the shared one.
class TestEventBus final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The log is compared right after post() with no event loop run in between, so a queued
    // delivery would leave it empty and fail.
    void deliveryIsSynchronousAndByName() {
        EventBus center;
        QObject context;
        QObject sender;
        QStringList log;
        center.addObserver(kHighlight, &context, [&](const Notification& n) {
            log << QStringLiteral("first:") + n.name;
            QCOMPARE(n.sender.data(), &sender);
            QCOMPARE(n.userInfo.value(QStringLiteral("fromHotkey")), QVariant(true));
        });
        center.addObserver(kHighlight, &context,
                           [&](const Notification&) { log << QStringLiteral("second"); });
        center.addObserver(kRestore, &context,
                           [&](const Notification&) { log << QStringLiteral("restore"); });

        center.post(kHighlight, {{QStringLiteral("fromHotkey"), true}}, &sender);
        // Two observers of one name are called in the order they were added, and the one for the
        // other name stays silent.
        QCOMPARE(log, QStringList({QStringLiteral("first:") + kHighlight, QStringLiteral("second")}));
        // Posted without user info or sender; only the third observer hears it, which takes the
        // log from two entries to three.
        center.post(kRestore);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.last(), QStringLiteral("restore"));
    }

    void postingFromAnObserverDeliversAtOnce() {
        EventBus center;
        QObject context;
        QStringList log;
        center.addObserver(kRestore, &context, [&](const Notification&) {
            log << QStringLiteral("restore:begin");
            // The inner post() must finish before this observer goes on. If it were queued,
            // "highlight" would come after "restore:end".
            center.post(kHighlight);
            log << QStringLiteral("restore:end");
        });
        center.addObserver(kHighlight, &context,
                           [&](const Notification&) { log << QStringLiteral("highlight"); });
        center.post(kRestore);
        QCOMPARE(log, QStringList({QStringLiteral("restore:begin"), QStringLiteral("highlight"),
                                   QStringLiteral("restore:end")}));
    }

    void observersEndWithTheirContextOrWhenRemoved() {
        EventBus center;
        int calls = 0;
        // Held by pointer so that it can be destroyed in the middle of the test.
        auto context = std::make_unique<QObject>();
        QObject other;
        center.addObserver(kRestore, context.get(), [&](const Notification&) { ++calls; });
        // Steps of 1 and 10 show in the sum which observer ran: 1 + 10 gives 11, then 10 alone
        // gives 21.
        const auto token = center.addObserver(kRestore, &other, [&](const Notification&) { calls += 10; });
        center.post(kRestore);
        QCOMPARE(calls, 11);

        context.reset();
        center.post(kRestore);
        QCOMPARE(calls, 21);

        // The token is enough to end an observer. Its context is still alive here, so only the
        // removal can keep the count at 21.
        EventBus::removeObserver(token);
        center.post(kRestore);
        QCOMPARE(calls, 21);
    }

    void aStringIdIsNotAUuid() {
        const QUuid uuid = QUuid::createUuid();
        Notification n{kHighlight, nullptr, {{QStringLiteral("id"), QVariant::fromValue(uuid)}}};
        QCOMPARE(n.uuid(), uuid);

        // QVariant would convert this string to a QUuid by itself; uuid() must look at the stored
        // type instead.
        n.userInfo[QStringLiteral("id")] = uuid.toString(QUuid::WithoutBraces).toUpper();
        QVERIFY(!n.uuid());
        n.userInfo[QStringLiteral("id")] = uuid.toByteArray();
        QVERIFY(!n.uuid());
        // A missing entry reads the same as one of the wrong type.
        n.userInfo.remove(QStringLiteral("id"));
        QVERIFY(!n.uuid());

        n.userInfo[QStringLiteral("fromHotkey")] = true;
        QCOMPARE(n.boolean(QStringLiteral("fromHotkey")), true);
        // QVariant would turn both this string and the number 1 into true, yet boolean() accepts
        // neither.
        n.userInfo[QStringLiteral("fromHotkey")] = QStringLiteral("true");
        QVERIFY(!n.boolean(QStringLiteral("fromHotkey")));
        n.userInfo[QStringLiteral("fromHotkey")] = 1;
        QVERIFY(!n.boolean(QStringLiteral("fromHotkey")));
    }

    void theDefaultCenterIsOneForTheProcess() {
        QObject context;
        std::optional<QUuid> received;
        // Observer and post each fetch the bus through their own shared() call, so delivery proves
        // both got the same one. The local context ends the observer with the test, which keeps
        // its captured reference from being used later.
        EventBus::shared().addObserver(kHighlight, &context,
                                       [&](const Notification& n) { received = n.uuid(); });
        const QUuid uuid = QUuid::createUuid();
        EventBus::shared().post(kHighlight, {{QStringLiteral("id"), QVariant::fromValue(uuid)}});
        QCOMPARE(received, uuid);
    }
};

QTEST_GUILESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"
