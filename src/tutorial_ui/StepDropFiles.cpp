/*
 * Animates files going from a painted file-manager window to a real MiniShelf child. Named state
 * fields tie the parts together: reset gives them starting values and empties the shelf, plan
 * schedules their changes, and the paint layer and sync read them back. The window and its rows
 * are only painted, while the shelf is a widget that sync positions. Both take their place from
 * windowRect, so window, arrow and shelf stay centred as one row.
 */
#include "tutorial_ui/StepDropFiles.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/MockShelfCard.h"

#include <QPainter>

namespace {
// Gives each row its own state field: index 0 becomes "dimmed0". reset, plan and the paint layer
// must all build the name here, or a row would read a field that nobody initialised.
QString dimmedField(qsizetype index) {
    return QStringLiteral("dimmed%1").arg(index);
}
constexpr qreal windowWidth = 130;
constexpr qreal shelfWidth = 174;
constexpr qreal arrowWidth = 16;
} // namespace

const QList<StepDropFiles::Item>& StepDropFiles::items() {
    static const QList<Item> list{
        {QStringLiteral("report.pdf"), QStringLiteral("doc.richtext"), NamedColor::red},
        {QStringLiteral("photo.png"), QStringLiteral("photo"), NamedColor::teal},
        {QStringLiteral("data.csv"), QStringLiteral("tablecells"), NamedColor::green}};
    return list;
}

StepDropFiles::StepDropFiles(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) {
        // The file manager's window, dark like the shelves.
        const MockShelfCard look = MockShelfCard::current(8);
        const QRectF window = windowRect();
        MockPaint::shadow(painter, window, 8, QColor(0, 0, 0, 77), 8, {0, 0});
        MockPaint::roundedRect(painter, window, 8, look.fill);
        const QFont font = TutorialColors::font(9);
        const qreal titleHeight = MockPaint::lineHeight(font) + 10;
        const QColor blue = TutorialColors::named(NamedColor::blue, look.dark);
        painter.save();
        painter.setClipRect(window);
        painter.fillRect(QRectF(window.left(), window.top(), window.width(), titleHeight),
                         TutorialColors::withOpacity(blue, 0.10));
        painter.restore();
        MockPaint::symbol(painter, QStringLiteral("folder.fill"),
                          QRectF(window.left() + 8, window.top(), 10, titleHeight), 9, blue);
        MockPaint::text(painter, QRectF(window.left() + 22, window.top(), window.width() - 30, titleHeight),
                        QStringLiteral("File Manager"), TutorialColors::font(9, QFont::DemiBold), look.text);
        look.paintDivider(painter, window.left(), window.right(), window.top() + titleHeight, 0.3);
        const qreal rowHeight = MockPaint::lineHeight(font) + 8;
        qreal y = window.top() + titleHeight + 1;
        for (qsizetype i = 0; i < items().size(); ++i) {
            const Item& item = items().at(i);
            painter.save();
            // A row that has left fades to 1 - 0.78 = 0.22 opacity instead of vanishing, so the
            // rows below it keep their places. The save and restore around it keep the fade from
            // reaching the next row.
            painter.setOpacity(1 - 0.78 * shown(dimmedField(i)));
            MockPaint::symbol(painter, item.symbol, QRectF(window.left() + 8, y, 10, rowHeight), 9,
                              TutorialColors::named(item.tint, look.dark));
            MockPaint::text(painter, QRectF(window.left() + 23, y, window.width() - 31, rowHeight), item.name,
                            font, look.text);
            painter.restore();
            y += rowHeight;
        }
        MockPaint::roundedRect(painter, window, 8, Qt::transparent, QColor(255, 255, 255, 20));
        const QRectF arrow(window.right() + 18, window.center().y() - 8, arrowWidth, 16);
        painter.setOpacity(0.5);
        MockPaint::symbol(painter, QStringLiteral("arrow.right"), arrow, 14, TutorialColors::secondary());
    });
    m_shelf = new MiniShelf(QStringLiteral("Project"), QStringLiteral("tray.fill"),
                            TutorialColors::named(NamedColor::teal), shelfWidth, this);
    m_shelf->setObjectName(QStringLiteral("Project"));
}

// Centres the whole row and returns its leftmost part. The row is 130 + 18 + 16 + 18 + 174 = 356
// wide, so the window spans -178 to -48 from the centre and the shelf spans 4 to 178.
QRectF StepDropFiles::windowRect() const {
    const qreal rowWidth = windowWidth + 18 + arrowWidth + 18 + shelfWidth;
    const QFont font = TutorialColors::font(9);
    // Title band, divider line and three rows, using the same paddings as the paint layer. The 3
    // has to match the number of entries in items(), or the last row would not fit the window.
    const qreal height = MockPaint::lineHeight(font) + 10 + 1 + (MockPaint::lineHeight(font) + 8) * 3;
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - rowWidth / 2, centre.y() - height / 2, windowWidth, height);
}

void StepDropFiles::reset() {
    for (qsizetype i = 0; i < items().size(); ++i)
        initState(dimmedField(i), false);
    initState(QStringLiteral("glow"), false);
    m_shelf->setFiles({});
}

void StepDropFiles::plan() {
    for (qsizetype i = 0; i < items().size(); ++i) {
        // Files start at 0.4, 0.98 and 1.56. Each glow is switched off at start + 0.44, which is
        // 0.14 before the next file switches it on again, so the shelf lights up separately for
        // each.
        const double start = 0.4 + 0.58 * double(i);
        change(start, QStringLiteral("glow"), true, Motion::easeIn(0.15));
        // The index is captured by value because the callback runs after the loop has ended.
        // Dimming the row and appending the file share one callback, so the file is handed over at
        // a single moment.
        timeline().at(start + 0.18, [this, i] {
            setState(dimmedField(i), true, Motion::easeOut(0.3));
            m_shelf->appendFile(items().at(i).name, items().at(i).symbol);
            // Repeats the placement straight after the append, with the new file already in the
            // shelf.
            sync();
        });
        change(start + 0.44, QStringLiteral("glow"), false, Motion::easeOut(0.3));
    }
}

void StepDropFiles::sync() {
    m_shelf->setHighlightDrop(flag(QStringLiteral("glow")));
    const QRectF window = windowRect();
    place(m_shelf, {window.right() + 18 + arrowWidth + 18 + shelfWidth / 2, QRectF(rect()).center().y()});
}
