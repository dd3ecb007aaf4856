/*
 * Plays the saving of a preset in a mock converter window: a popover opens, a name is typed, and
 * the name then joins the preset pills, selected, while the chips take new values. All of this
 * lives in named states that reset() fills and plan() changes. sync() copies the chip values and
 * lays out the widgets, while paintWindow() and paintPopover() draw the rest from the same states.
 * windowRect() and the two height helpers are shared by layout and painting, so a change to a
 * height there moves the chips and the drawn window together.
 */
#include "tutorial_ui/StepPresets.h"

#include "tutorial_ui/TutorialBadge.h"
#include "tutorial_ui/TutorialSettingChip.h"

#include <QPainter>

namespace {
// Used for the typed text, the added pill and the selection. paintWindow() finds the selected pill
// by comparing names, so the last two have to be equal.
const QString saved = QStringLiteral("Podcast AAC");
constexpr qreal windowWidth = 360;

// The 16 is 8 above the title and 8 below the subtitle, and the 2 is the gap between them.
// paintWindow() starts its text at 8 and repeats the gap, so these numbers have to change
// together.
qreal headerHeight() {
    return 16 + MockPaint::lineHeight(TutorialColors::font(15, QFont::DemiBold)) + 2 +
           MockPaint::lineHeight(TutorialColors::font(11));
}
// A pill is one line plus 10 high, which leaves 18 of this height, or 9 above and 9 below it.
qreal presetsHeight() {
    return 16 + MockPaint::lineHeight(TutorialColors::font(11)) + 10 + 2;
}
} // namespace

StepPresets::StepPresets(QWidget* parent)
    : Demonstration(parent) {
    const QColor mint = TutorialColors::named(NamedColor::mint);
    // The window layer is added first and the popover layer last, since the popover reaches over
    // the window's top-right part.
    addLayer([this](QPainter& painter, const QRectF&) { paintWindow(painter); });
    // These three chips start without a value and get theirs from state in sync(). The Batch
    // Rename chip has fixed text and is never updated.
    m_format = new TutorialSettingChip(QStringLiteral("Format"), QString(), mint, this);
    m_format->setObjectName(QStringLiteral("Format"));
    m_quality = new TutorialSettingChip(QStringLiteral("Quality"), QString(), mint, this);
    m_quality->setObjectName(QStringLiteral("Quality"));
    m_output = new TutorialSettingChip(QStringLiteral("Output"), QString(), mint, this);
    m_output->setObjectName(QStringLiteral("Output"));
    m_rename = new TutorialSettingChip(QStringLiteral("Batch Rename"), QStringLiteral("Has presets too"),
                                       TutorialColors::named(NamedColor::blue), this);
    m_rename->setObjectName(QStringLiteral("BatchRename"));
    m_apply = new TutorialBadge(QStringLiteral("Apply the same convert setup in one click"),
                                QStringLiteral("play.circle.fill"), mint, this);
    m_renameBadge =
        new TutorialBadge(QStringLiteral("Batch Rename uses presets too"), QStringLiteral("textformat"),
                          TutorialColors::named(NamedColor::blue), this);
    addLayer([this](QPainter& painter, const QRectF&) { paintPopover(painter); });
}

void StepPresets::reset() {
    initState(QStringLiteral("showSavePopover"), false);
    initState(QStringLiteral("typedName"), QString());
    initState(QStringLiteral("presets"),
              QStringList{QStringLiteral("Social MP4"), QStringLiteral("Client Review")});
    // Has to name an entry of the list above, or no pill is highlighted at the start.
    initState(QStringLiteral("selectedPreset"), QStringLiteral("Social MP4"));
    initState(QStringLiteral("format"), QStringLiteral("MP4"));
    initState(QStringLiteral("quality"), QStringLiteral("1080p"));
    initState(QStringLiteral("output"), QStringLiteral("Converted shelf"));
}

void StepPresets::plan() {
    // The popover opens at 0.6 so that it is there before typing into it starts at 1.0.
    change(0.6, QStringLiteral("showSavePopover"), true, Motion::spring(0.32, 0.82));
    type(QStringLiteral("typedName"), saved, 1.0, 0.07);
    // List, selection and chip values change in one callback, so no frame shows the new pill
    // beside the old settings. The list is read when the callback runs and grows from two names to
    // three; reset() brings it back to two for the next run.
    timeline().at(2.0, [this] {
        // The saved name is the fixed one, whatever the field holds.
        setState(QStringLiteral("presets"), state(QStringLiteral("presets")).toStringList() << saved);
        setState(QStringLiteral("selectedPreset"), saved);
        setState(QStringLiteral("format"), QStringLiteral("AAC"));
        setState(QStringLiteral("quality"), QStringLiteral("48 kHz"));
        setState(QStringLiteral("output"), QStringLiteral("Overwrite"));
        setState(QStringLiteral("showSavePopover"), false, Motion::spring(0.25, 0.82));
    });
}

// Adds up header, divider, preset row, divider and two rows of chips. The badge row counts towards
// the centring but lies outside the returned rectangle. With header 50, presets 42, chips 40 and
// badges 24, the window is 210 high and the total 246, so it runs from 123 above the middle to 87
// below it.
QRectF StepPresets::windowRect() const {
    const qreal chips = 14 + 2 * m_format->sizeHint().height() + 8 + 14;
    const qreal height = headerHeight() + 1 + presetsHeight() + 1 + chips;
    const qreal total = height + 12 + m_apply->sizeHint().height();
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - windowWidth / 2, centre.y() - total / 2, windowWidth, height);
}

void StepPresets::sync() {
    m_format->setValue(state(QStringLiteral("format")).toString());
    m_quality->setValue(state(QStringLiteral("quality")).toString());
    m_output->setValue(state(QStringLiteral("output")).toString());
    const QRectF window = windowRect();
    // Takes off 14 at either side and the gap of 8: (360 - 28 - 8) / 2 = 162.
    const qreal chipWidth = (window.width() - 28 - 8) / 2;
    const qreal chipHeight = m_format->sizeHint().height();
    // Repeats the sum in windowRect() down to the padding above the chips, which puts them under
    // the second divider drawn by paintWindow().
    const qreal top = window.top() + headerHeight() + 1 + presetsHeight() + 1 + 14;
    const QList<TutorialSettingChip*> chips{m_format, m_quality, m_output, m_rename};
    for (int i = 0; i < chips.size(); ++i) {
        // The remainder picks the column and the quotient the row, so index 3 lands right in the
        // second row. Widget geometry is in whole pixels, hence the rounding.
        chips.at(i)->setGeometry(QRectF(window.left() + 14 + (i % 2) * (chipWidth + 8),
                                        top + (i / 2) * (chipHeight + 8), chipWidth, chipHeight)
                                     .toRect());
    }
    const qreal badgesWidth = m_apply->sizeHint().width() + 8 + m_renameBadge->sizeHint().width();
    // The centre of the badge row, whose top lies 12 below the window, as counted in windowRect().
    const qreal by = window.bottom() + 12 + m_apply->sizeHint().height() / 2.0;
    const qreal cx = window.center().x();
    place(m_apply, {cx - badgesWidth / 2 + m_apply->sizeHint().width() / 2.0, by});
    place(m_renameBadge, {cx + badgesWidth / 2 - m_renameBadge->sizeHint().width() / 2.0, by});
}

// Draws the window from top to bottom: header, divider, preset pills, divider. The space below
// stays empty for the chips that sync() places there.
void StepPresets::paintWindow(QPainter& painter) {
    const QRectF window = windowRect();
    const QColor primary = TutorialColors::primary();
    const QColor mint = TutorialColors::named(NamedColor::mint);
    MockPaint::shadow(painter, window, 16, QColor(0, 0, 0, 51), 12, {0, 4});
    MockPaint::roundedRect(painter, window, 16, QColor(250, 250, 250, 245), QColor(255, 255, 255, 20));
    const QFont title = TutorialColors::font(15, QFont::DemiBold);
    const QFont small = TutorialColors::font(11);
    qreal y = window.top() + 8;
    MockPaint::text(painter, QRectF(window.left() + 14, y, 200, MockPaint::lineHeight(title)),
                    QStringLiteral("Convert Files"), title, primary);
    MockPaint::text(
        painter,
        QRectF(window.left() + 14, y + MockPaint::lineHeight(title) + 2, 200, MockPaint::lineHeight(small)),
        QStringLiteral("2 selected media files"), small, TutorialColors::secondary());
    const QFont buttonFont = TutorialColors::font(11, QFont::DemiBold);
    const qreal bw = MockPaint::textWidth(QStringLiteral("Save..."), buttonFont) + 20;
    // Centred on the header height: the button is 22 high and starts 11 above the header's middle.
    const QRectF button(window.right() - 14 - bw, window.top() + headerHeight() / 2 - 11, bw, 22);
    MockPaint::roundedRect(painter, button, 6, Qt::white, TutorialColors::withOpacity(primary, 0.15));
    MockPaint::text(painter, button, QStringLiteral("Save..."), buttonFont, primary, Qt::AlignCenter);
    y = window.top() + headerHeight();
    // This line fills the 1 that windowRect() adds after the header, so the preset row begins one
    // further down.
    painter.fillRect(QRectF(window.left(), y, window.width(), 1), QColor(0, 0, 0, 25));

    const qreal rowTop = y + 1;
    const QFont label = TutorialColors::font(9, QFont::DemiBold);
    const qreal lw = MockPaint::textWidth(QStringLiteral("PRESETS"), label);
    MockPaint::text(painter, QRectF(window.left() + 14, rowTop, lw + 2, presetsHeight()),
                    QStringLiteral("PRESETS"), label, TutorialColors::tertiary());
    qreal x = window.left() + 14 + lw + 8;
    const QString selected = state(QStringLiteral("selectedPreset")).toString();
    const qreal pillHeight = MockPaint::lineHeight(small) + 10;
    painter.save();
    // Pills are cut off at the window's right padding, since their total width depends on the
    // names and has no limit. The clip must be undone before the lower divider is drawn, because
    // that line lies just below the clipped area and would vanish.
    painter.setClipRect(QRectF(x, rowTop, window.right() - 14 - x, presetsHeight()));
    for (const QString& preset : state(QStringLiteral("presets")).toStringList()) {
        const qreal pw = MockPaint::textWidth(preset, small) + 18;
        // The width is the text plus 9 at either side; x then moves on by that width plus a gap of
        // 6.
        const QRectF pill(x, rowTop + (presetsHeight() - pillHeight) / 2, pw, pillHeight);
        const bool on = preset == selected;
        MockPaint::roundedRect(painter, pill, 7,
                               on ? TutorialColors::withOpacity(mint, 0.16)
                                  : TutorialColors::withOpacity(primary, 0.07));
        MockPaint::text(painter, pill, preset, small, on ? mint : primary, Qt::AlignCenter);
        x += pw + 6;
    }
    painter.restore();
    painter.fillRect(QRectF(window.left(), rowTop + presetsHeight(), window.width(), 1), QColor(0, 0, 0, 25));
}

void StepPresets::paintPopover(QPainter& painter) {
    const double presence = qBound(0.0, shown(QStringLiteral("showSavePopover")), 1.0);
    if (presence <= 0.01)
        return;
    const QRectF window = windowRect();
    const QFont title = TutorialColors::font(12, QFont::DemiBold);
    const QFont field = TutorialColors::font(11);
    const QFont save = TutorialColors::font(10, QFont::DemiBold);
    const qreal fieldHeight = MockPaint::lineHeight(field) + 12;
    const qreal saveHeight = MockPaint::lineHeight(save) + 10;
    // The field is 148 wide with 12 of padding at both sides, 172 in all. The 24 in the height
    // below is the same padding, top and bottom.
    const qreal w = 148 + 24;
    const qreal h = 24 + MockPaint::lineHeight(title) + 10 + fieldHeight + 10 + saveHeight;
    const QRectF pop(window.right() - 10 - w, window.top() + 12, w, h);
    painter.save();
    painter.setOpacity(presence);
    const qreal scale = 0.88 + 0.12 * presence;
    // Moving the corner to the origin, scaling and moving it back keeps the top-right corner
    // fixed, so the popover grows down and to the left. At presence 0.5 the scale is 0.94.
    painter.translate(pop.topRight());
    painter.scale(scale, scale);
    painter.translate(-pop.topRight());
    MockPaint::shadow(painter, pop, 12, QColor(0, 0, 0, 46), 10, {0, 4});
    MockPaint::roundedRect(painter, pop, 12, QColor(252, 252, 252, 250), QColor(0, 0, 0, 20));
    const QRectF inner = pop.adjusted(12, 12, -12, -12);
    qreal y = inner.top();
    MockPaint::text(painter, QRectF(inner.left(), y, inner.width(), MockPaint::lineHeight(title)),
                    QStringLiteral("Save as Preset"), title, TutorialColors::primary());
    y += MockPaint::lineHeight(title) + 10;
    const QRectF box(inner.left(), y, 148, fieldHeight);
    MockPaint::roundedRect(painter, box, 7, TutorialColors::withOpacity(TutorialColors::primary(), 0.06));
    // While nothing has been typed, a paler placeholder takes the name's place.
    const QString typed = state(QStringLiteral("typedName")).toString();
    MockPaint::text(painter, box.adjusted(8, 0, -8, 0),
                    typed.isEmpty() ? QStringLiteral("Preset name...") : typed, field,
                    typed.isEmpty() ? TutorialColors::tertiary() : TutorialColors::primary());
    y += fieldHeight + 10;
    const QRectF capsule(inner.left(), y, MockPaint::textWidth(QStringLiteral("Save"), save) + 16,
                         saveHeight);
    MockPaint::capsule(painter, capsule, TutorialColors::named(NamedColor::mint));
    MockPaint::text(painter, capsule, QStringLiteral("Save"), save, Qt::white, Qt::AlignCenter);
    // Takes back the opacity and the scaling, which would otherwise carry over to whatever this
    // painter draws next.
    painter.restore();
}
