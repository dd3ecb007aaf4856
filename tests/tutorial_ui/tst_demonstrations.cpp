// Every demonstration's script on the manual clock: at the moments its topic's scene names, the
// fields of the demonstration and of its miniature views hold what the scene shows.
#include "platform/Scheduler.h"
#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/TutorialTopicPage.h"

#include <QApplication>
#include <QTest>

namespace {
// "field" is a field of the demonstration; "view.property" a property of its child of that name.
QVariant read(Demonstration* demonstration, const QString& key) {
    const qsizetype dot = key.indexOf(u'.');
    if (dot < 0)
        return demonstration->state(key);
    const QObject* child = demonstration->findChild<QObject*>(key.left(dot));
    if (!child)
        return QStringLiteral("<no view %1>").arg(key.left(dot));
    return child->property(key.mid(dot + 1).toLatin1().constData());
}

bool same(const QVariant& actual, const QVariant& expected) {
    if (expected.typeId() == QMetaType::QStringList)
        return actual.toStringList() == expected.toStringList();
    if (expected.typeId() == QMetaType::QVariantList)
        return actual.toList() == expected.toList();
    return actual.isValid() && actual.toString() == expected.toString();
}

QString shownText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts << item.toString();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return value.toString();
}

using Moment = std::pair<QString, QVariant>;

void row(const char* name, TutorialTopic::Case topic, double seconds,
         std::initializer_list<Moment> expected) {
    QTest::newRow(name) << int(topic) << seconds << QList<Moment>(expected);
}

QVariantList ints(std::initializer_list<int> values) {
    QVariantList list;
    for (int value : values)
        list << value;
    return list;
}
} // namespace

Q_DECLARE_METATYPE(QList<Moment>)

class TestDemonstrations final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TutorialColors::setThemeForTesting(AppTheme::dark); }

    void momentsOfEachScript_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QList<Moment>>("expected");
        const QString t = QStringLiteral("true");
        const QString f = QStringLiteral("false");

        using T = TutorialTopic;
        row("overview on screen", T::overview, 0,
            {{"barGlow", t},
             {"firstShelfVisible", f},
             {"secondShelfVisible", f},
             {"Work.count", 3},
             {"Assets.count", 3}});
        row("overview first shelf", T::overview, 0.3, {{"firstShelfVisible", t}, {"secondShelfVisible", f}});
        row("overview both shelves", T::overview, 0.5, {{"firstShelfVisible", t}, {"secondShelfVisible", t}});

        row("create popup opens", T::createShelf, 0,
            {{"popupVisible", t}, {"typedName", ""}, {"shelfVisible", f}});
        row("create first letter", T::createShelf, 0.3, {{"typedName", "C"}});
        row("create three letters", T::createShelf, 0.4, {{"typedName", "Cli"}});
        row("create name typed", T::createShelf, 0.95,
            {{"typedName", "Client Assets"}, {"selectedColor", 1}});
        row("create last colour", T::createShelf, 1.5, {{"selectedColor", 4}, {"popupVisible", t}});
        row("create shelf shown", T::createShelf, 1.9,
            {{"popupVisible", f},
             {"shelfVisible", t},
             {"createdShelf.name", "Client Assets"},
             {"createdShelf.count", 0}});

        row("drop before", T::dropFiles, 0.39, {{"glow", f}, {"Project.count", 0}, {"dimmed0", f}});
        row("drop first highlight", T::dropFiles, 0.5, {{"glow", t}, {"Project.count", 0}});
        row("drop first lands", T::dropFiles, 0.6,
            {{"glow", t},
             {"Project.count", 1},
             {"dimmed0", t},
             {"dimmed1", f},
             {"Project.highlightDrop", t}});
        row("drop first highlight off", T::dropFiles, 0.9, {{"glow", f}, {"Project.count", 1}});
        row("drop second lands", T::dropFiles, 1.2, {{"Project.count", 2}, {"dimmed1", t}, {"dimmed2", f}});
        row("drop all landed", T::dropFiles, 2.31,
            {{"glow", f},
             {"dimmed2", t},
             {"Project.fileNames", QStringList{"report.pdf", "photo.png", "data.csv"}}});

        row("paste start", T::paste, 0.1,
            {{"clipboardVisible", f}, {"Inbox.fileNames", QStringList{"readme.md"}}, {"key-Ctrl.active", f}});
        row("paste badges", T::paste, 0.5,
            {{"clipboardVisible", t},
             {"textBadge.text", "Text -> .txt"},
             {"imagesBadge.text", "Images -> .png"}});
        row("paste keys down", T::paste, 0.8, {{"key-Ctrl.active", t}, {"key-V.active", t}, {"glow", f}});
        row("paste keys up", T::paste, 1.0, {{"key-Ctrl.active", f}, {"key-V.active", f}, {"glow", t}});
        row("paste landed", T::paste, 1.2,
            {{"glow", f},
             {"Inbox.count", 2},
             {"Inbox.fileNames", QStringList{"readme.md", "Pasted Text 171233.txt"}}});

        row("selection nothing yet", T::selection, 0.3, {{"card.count", 0}, {"key-Shift.active", f}});
        row("selection click", T::selection, 0.4, {{"card.selected", ints({1})}, {"card.count", 1}});
        row("selection shift range", T::selection, 1.0,
            {{"card.selected", ints({1, 2, 3})},
             {"key-Shift.active", t},
             {"key-Ctrl.active", f},
             {"key-Space.active", f}});
        row("selection select all", T::selection, 1.7,
            {{"card.selected", ints({0, 1, 2, 3, 4})},
             {"key-Shift.active", f},
             {"key-Ctrl.active", t},
             {"key-A.active", t}});
        row("selection quick look", T::selection, 2.4,
            {{"key-Ctrl.active", f},
             {"key-A.active", f},
             {"key-Space.active", t},
             {"quickLookVisible", t},
             {"quickLookText", "5 files selected"},
             {"card.liftSelection", f}});
        row("selection lifted", T::selection, 3.0,
            {{"quickLookVisible", f}, {"card.liftSelection", t}, {"key-Space.active", f}, {"card.count", 5}});

        row("drag at rest", T::dragBehavior, 0.5,
            {{"dragging", f},
             {"modeLabel", "Default Copy"},
             {"destinationCaption", "Dropped and kept"},
             {"keyText", "No modifier: use the saved default"},
             {"Exports.fileNames", QStringList{"master.mov"}}});
        row("drag copies", T::dragBehavior, 1.0, {{"dragging", t}, {"optionHeld", f}, {"key-Alt.active", f}});
        row("drag with Alt moves", T::dragBehavior, 1.5,
            {{"optionHeld", t},
             {"key-Alt.active", t},
             {"modeLabel", "Temporarily Move"},
             {"destinationCaption", "Dropped and removed"},
             {"keyText", "Alt flips Copy into Move for this drag"},
             {"destinationGlow", f}});
        row("drag lands", T::dragBehavior, 2.2,
            {{"destinationGlow", t}, {"optionHeld", t}, {"key-Alt.active", t}});
    }
    void momentsOfEachScript() {
        QFETCH(int, topic);
        QFETCH(double, seconds);
        QFETCH(QList<Moment>, expected);
        ScopedManualScheduler clock;
        TutorialTopicPage page(*TutorialTopic::fromRawValue(topic));
        page.resize(660, page.sizeHint().height());
        page.show();
        Demonstration* demonstration = page.demonstration();
        QVERIFY(demonstration);
        clock->advance(qint64(seconds * 1000));
        for (const auto& [key, value] : expected) {
            const QVariant actual = read(demonstration, key);
            QVERIFY2(
                same(actual, value),
                qPrintable(
                    QStringLiteral("%1: %2, expected %3").arg(key, shownText(actual), shownText(value))));
        }
        // Painting every moment shows no fault (the sanitizers watch it).
        QVERIFY(!demonstration->grab().isNull());
    }

    // Reopening a topic starts its scene from the beginning; a closed page leaves nothing behind.
    void everyPageStartsAfreshAndStopsWhenClosed() {
        ScopedManualScheduler clock;
        for (const TutorialTopic& topic : TutorialTopic::allCases()) {
            auto page = std::make_unique<TutorialTopicPage>(topic);
            page->show();
            if (!page->demonstration())
                continue;
            clock->advance(1000);
            page.reset();
            QCOMPARE(clock->pendingCount(), 0);
        }
    }
};

QTEST_MAIN(TestDemonstrations)
#include "tst_demonstrations.moc"
