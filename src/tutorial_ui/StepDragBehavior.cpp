/*
 * Shows how Alt switches a drag from copying to moving, with a settings panel on the left and a
 * shelf, an arrow and a folder on the right. plan() changes named values over time; sync() places
 * the shelf and the key cap, which are child widgets, and the two painted layers draw the rest.
 * settingsRect() gives the anchor from which sync() lays out the scene. paintScene() measures from
 * where the shelf and the key cap stand, so sync() has to have placed them before that layer is
 * drawn.
 */
#include "tutorial_ui/StepDragBehavior.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/TutorialKeyCap.h"

#include <QPainter>

namespace {
constexpr qreal settingsWidth = 200;
constexpr qreal indicatorWidth = 100;
constexpr qreal destinationWidth = 118;
constexpr qreal destinationHeight = 108;

} // namespace

StepDragBehavior::StepDragBehavior(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) { paintSettings(painter); });
    m_shelf = new MiniShelf(QStringLiteral("Exports"), QStringLiteral("tray.fill"),
                            TutorialColors::named(NamedColor::blue), 160, this);
    m_shelf->setObjectName(QStringLiteral("Exports"));
    m_shelf->setFiles({MiniShelf::file(QStringLiteral("master.mov"), QStringLiteral("film.fill"))});
    m_alt = new TutorialKeyCap(QStringLiteral("Alt"), TutorialColors::named(NamedColor::orange), 30, this);
    m_alt->setObjectName(QStringLiteral("key-Alt"));
    addLayer([this](QPainter& painter, const QRectF&) { paintScene(painter); });
}

void StepDragBehavior::reset() {
    initState(QStringLiteral("dragging"), false);
    initState(QStringLiteral("optionHeld"), false);
    initState(QStringLiteral("destinationGlow"), false);
    initState(QStringLiteral("modeLabel"), QStringLiteral("Default Copy"));
    initState(QStringLiteral("destinationCaption"), QStringLiteral("Dropped and kept"));
    initState(QStringLiteral("keyText"), QStringLiteral("No modifier: use the saved default"));
}

void StepDragBehavior::plan() {
    change(0.55, QStringLiteral("dragging"), true, Motion::spring(0.35, 0.82));
    timeline().at(1.45, [this] {
        // Every text and colour of the mode switches in this one change.
        setState(QStringLiteral("modeLabel"), QStringLiteral("Temporarily Move"));
        setState(QStringLiteral("destinationCaption"), QStringLiteral("Dropped and removed"));
        setState(QStringLiteral("keyText"), QStringLiteral("Alt flips Copy into Move for this drag"));
        // Only this value is given a motion; the texts switch at once while the colour and the
        // tile move over on the spring.
        setState(QStringLiteral("optionHeld"), true, Motion::spring(0.22, 0.82));
    });
    change(2.10, QStringLiteral("destinationGlow"), true, Motion::easeIn(0.2));
}

QRectF StepDragBehavior::settingsRect() const {
    const QSizeF shelf = contentSize(m_shelf);
    // Shelf, gap, arrow column, gap and folder; sync() and paintScene() use the same numbers, so a
    // change here has to be made there too. A shelf 160 wide gives a scene of 402 and a total of
    // 620, which is centred as one block.
    const qreal scene = shelf.width() + 12 + indicatorWidth + 12 + destinationWidth;
    const qreal total = settingsWidth + 18 + scene;
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - total / 2, centre.y() - 92, settingsWidth, 184);
}

void StepDragBehavior::sync() {
    m_alt->setActive(flag(QStringLiteral("optionHeld")));
    const QRectF settings = settingsRect();
    const QSizeF shelf = contentSize(m_shelf);
    const qreal sceneLeft = settings.right() + 18;
    const QPointF centre = QRectF(rect()).center();
    const qreal keyHeight = m_alt->sizeHint().height();
    const qreal sceneHeight = destinationHeight + 14 + keyHeight;
    // Folder, gap and key row are centred as one column; the shelf stands at the middle of the
    // folder's height, which lines the two up.
    const qreal top = centre.y() - sceneHeight / 2;
    place(m_shelf, {sceneLeft + shelf.width() / 2, top + destinationHeight / 2});
    // The width of cap, gap and text together, so that the row is centred whatever the text says.
    // The font has to be the one paintScene() draws the text with, or the row sits off centre.
    const qreal keyRow =
        m_alt->sizeHint().width() + 8 +
        MockPaint::textWidth(state(QStringLiteral("keyText")).toString(), TutorialColors::font(11));
    const qreal sceneWidth = shelf.width() + 12 + indicatorWidth + 12 + destinationWidth;
    place(m_alt, {sceneLeft + sceneWidth / 2 - keyRow / 2 + m_alt->sizeHint().width() / 2.0,
                  top + destinationHeight + 14 + keyHeight / 2});
}

void StepDragBehavior::paintSettings(QPainter& painter) {
    const QRectF panel = settingsRect();
    const QColor primary = TutorialColors::primary();
    MockPaint::roundedRect(painter, panel, 14, TutorialColors::withOpacity(primary, 0.05),
                           TutorialColors::withOpacity(primary, 0.07));
    const QRectF inner = panel.adjusted(14, 14, -14, -14);
    qreal y = inner.top();
    // Draws one line at y and moves y below it; y is captured by reference, so the gaps added
    // between calls move the next line too.
    auto line = [&](const QString& text, const QFont& font, const QColor& colour, qreal x = 0) {
        const qreal h = MockPaint::lineHeight(font);
        MockPaint::text(painter, QRectF(inner.left() + x, y, inner.width() - x, h), text, font, colour);
        y += h;
    };
    line(QStringLiteral("Settings > General"), TutorialColors::font(10, QFont::DemiBold),
         TutorialColors::secondary());
    y += 10;
    line(QStringLiteral("When dragging a file out:"), TutorialColors::font(11, QFont::Medium), primary);
    y += 10;
    const QColor blue = TutorialColors::named(NamedColor::blue);
    const QList<std::pair<QString, QString>> options{
        {QStringLiteral("Copy"), QStringLiteral("Files stay on the shelf")},
        {QStringLiteral("Move"), QStringLiteral("Files leave after a successful drop")}};
    for (int i = 0; i < options.size(); ++i) {
        // Copy stays the chosen option for the whole scene, since Alt changes one drag and not the
        // saved setting.
        const bool chosen = i == 0;
        // A pen of 1.5 reaches 0.75 outside the ellipse, so the inset of 0.75 fits the ring into
        // 14 by 14.
        const QRectF indicator(inner.left() + 0.75, y + 0.75, 12.5, 12.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(chosen ? blue : TutorialColors::withOpacity(TutorialColors::secondary(), 0.45), 1.5));
        painter.drawEllipse(indicator);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(blue);
            painter.drawEllipse(QRectF(indicator.center().x() - 3.5, indicator.center().y() - 3.5, 7, 7));
        }
        line(options.at(i).first, TutorialColors::font(11, QFont::DemiBold), primary, 22);
        y += 2;
        line(options.at(i).second, TutorialColors::font(9), TutorialColors::secondary(), 22);
        y += 8;
    }
    y += 2;
    painter.setFont(TutorialColors::font(10));
    painter.setPen(TutorialColors::secondary());
    // The added 14 gives back the panel's bottom padding, so the wrapped text has room down to the
    // panel's edge.
    painter.drawText(QRectF(inner.left(), y, inner.width(), inner.bottom() - y + 14), Qt::TextWordWrap,
                     QStringLiteral("Hold Alt to temporarily switch the drag behavior."));
}

void StepDragBehavior::paintScene(QPainter& painter) {
    const double option = qBound(0.0, shown(QStringLiteral("optionHeld")), 1.0);
    const QColor mode = TutorialColors::mix(TutorialColors::named(NamedColor::blue),
                                            TutorialColors::named(NamedColor::orange), option);
    const QRectF shelf = m_shelf->contentRect().translated(m_shelf->pos());
    const QRectF destination(shelf.right() + 12 + indicatorWidth + 12,
                             shelf.center().y() - destinationHeight / 2, destinationWidth, destinationHeight);

    // The mode indicator: the label and the arrow.
    const QFont labelFont = TutorialColors::font(10, QFont::DemiBold);
    const QString label = state(QStringLiteral("modeLabel")).toString();
    const qreal lw = MockPaint::textWidth(label, labelFont) + 16;
    const qreal lh = MockPaint::lineHeight(labelFont) + 10;
    const qreal ix = shelf.right() + 12 + indicatorWidth / 2;
    // Label, gap of 8 and arrow of 20 are stacked and centred as one on the shelf's middle.
    const QRectF pill(ix - lw / 2, shelf.center().y() - (lh + 8 + 20) / 2, lw, lh);
    MockPaint::capsule(painter, pill, TutorialColors::withOpacity(mode, 0.12));
    MockPaint::text(painter, pill, label, labelFont, mode, Qt::AlignCenter);
    painter.save();
    // The arrow is never gone: it rests at a quarter of its opacity and is full once the drag is
    // under way.
    painter.setOpacity(0.25 + 0.75 * qBound(0.0, shown(QStringLiteral("dragging")), 1.0));
    MockPaint::symbol(painter, QStringLiteral("arrow.right"), QRectF(ix - 10, pill.bottom() + 8, 20, 20), 20,
                      mode);
    painter.restore();

    // The destination folder.
    const double glow = qBound(0.0, shown(QStringLiteral("destinationGlow")), 1.0);
    MockPaint::roundedRect(painter, destination, 12, TutorialColors::withOpacity(mode, 0.06 + 0.08 * glow));
    MockPaint::symbol(painter, QStringLiteral("folder.fill"),
                      QRectF(destination.left(), destination.top() + 22, destination.width(), 30), 26,
                      TutorialColors::mix(TutorialColors::secondary(), mode, glow));
    MockPaint::text(painter, QRectF(destination.left(), destination.top() + 62, destination.width(), 16),
                    state(QStringLiteral("destinationCaption")).toString(),
                    TutorialColors::font(9, QFont::DemiBold), TutorialColors::secondary(), Qt::AlignCenter);

    // The key row's text.
    const QRect key = m_alt->geometry();
    MockPaint::text(painter, QRectF(key.right() + 8, key.top(), 300, key.height() - 4),
                    state(QStringLiteral("keyText")).toString(), TutorialColors::font(11),
                    TutorialColors::secondary());

    // The drag tile, hanging off the shelf towards the folder.
    const double drag = qBound(0.0, shown(QStringLiteral("dragging")), 1.2);
    if (drag <= 0.01)
        return;
    const QFont tileFont = TutorialColors::font(10, QFont::DemiBold);
    // The text starts 26 in, after the icon, and gets tw - 30, which is 2 more than its measured
    // width.
    const qreal tw = MockPaint::textWidth(QStringLiteral("master.mov"), tileFont) + 16 + 16;
    const qreal th = MockPaint::lineHeight(tileFont) + 12;
    // Alt moves the tile from (96, 34) to (122, 20), halfway being (109, 27). The tile's right
    // edge is the shelf's edge plus that x, and the folder starts 12 + 100 + 12 = 124 from the
    // shelf, so at full size the tile stops 2 short of it.
    const QPointF offset = QPointF(96, 34) + (QPointF(122, 20) - QPointF(96, 34)) * option;
    QRectF tile(shelf.right() - tw + offset.x(), shelf.top() + offset.y(), tw, th);
    painter.save();
    painter.setOpacity(qMin(1.0, drag));
    const qreal scale = 0.8 + 0.2 * drag;
    painter.translate(tile.center());
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    MockPaint::shadow(painter, tile, 8, QColor(0, 0, 0, 46), 8, {0, 4});
    MockPaint::roundedRect(painter, tile, 8, QColor(250, 250, 250, 245));
    MockPaint::symbol(painter, QStringLiteral("film.fill"), QRectF(tile.left() + 8, tile.top(), 12, th), 10,
                      TutorialColors::named(NamedColor::blue));
    MockPaint::text(painter, QRectF(tile.left() + 26, tile.top(), tw - 30, th), QStringLiteral("master.mov"),
                    tileFont, TutorialColors::primary());
    painter.restore();
}
