/*
 * Plays a paste: two badges fade in, the Ctrl and V keys go down together, the shelf glows, and a
 * text file is added to it. plan() drives this through three flags plus one direct call that
 * appends the file, and sync() copies the flags to the widgets and stacks badges, shelf and key
 * row around the middle. The hint beside the keys is painted, not a widget, so its width is
 * measured in sync() and its place is read back from the V key.
 */
#include "tutorial_ui/StepPaste.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/TutorialBadge.h"
#include "tutorial_ui/TutorialKeyCap.h"

#include <QPainter>

namespace {
// Painted by the constructor's layer and measured in sync(). Both use font size 11; if one changes
// alone, the key row is no longer centred.
const QString hint = QStringLiteral("Paste text, images, or files into the hovered shelf");
}

StepPaste::StepPaste(QWidget* parent)
    : Demonstration(parent) {
    const QColor orange = TutorialColors::named(NamedColor::orange);
    m_text = new TutorialBadge(QStringLiteral("Text -> .txt"), QStringLiteral("doc.text.fill"), orange, this);
    m_text->setObjectName(QStringLiteral("textBadge"));
    m_images =
        new TutorialBadge(QStringLiteral("Images -> .png"), QStringLiteral("photo.fill"), orange, this);
    m_images->setObjectName(QStringLiteral("imagesBadge"));
    m_shelf = new MiniShelf(QStringLiteral("Inbox"), QStringLiteral("tray.fill"), orange, 210, this);
    m_shelf->setObjectName(QStringLiteral("Inbox"));
    m_modifier = new TutorialKeyCap(QStringLiteral("Ctrl"), orange, 30, this);
    m_modifier->setObjectName(QStringLiteral("key-Ctrl"));
    m_v = new TutorialKeyCap(QStringLiteral("V"), orange, 30, this);
    m_v->setObjectName(QStringLiteral("key-V"));
    addLayer([this](QPainter& painter, const QRectF&) {
        // Taken from the key's current geometry, so the hint follows wherever sync() last put it.
        // The offset of 8 is the same 8 counted in rowWidth there.
        const QRect keys = m_v->geometry();
        MockPaint::text(painter,
                        QRectF(keys.right() + 8, keys.top(), width() - keys.right(), keys.height() - 4), hint,
                        TutorialColors::font(11), TutorialColors::secondary());
    });
}

void StepPaste::reset() {
    initState(QStringLiteral("keyPress"), false);
    initState(QStringLiteral("glow"), false);
    initState(QStringLiteral("clipboardVisible"), false);
    // The file list is set here and not in the constructor because plan() appends to it; a new run
    // has to start from the single file.
    m_shelf->setFiles({MiniShelf::file(QStringLiteral("readme.md"), QStringLiteral("doc.text"))});
}

void StepPaste::plan() {
    change(0.30, QStringLiteral("clipboardVisible"), true, Motion::easeIn(0.18));
    change(0.72, QStringLiteral("keyPress"), true, Motion::spring(0.14, 0.825));
    change(0.82, QStringLiteral("glow"), true, Motion::easeIn(0.15));
    change(0.92, QStringLiteral("keyPress"), false, Motion::spring(0.14, 0.825));
    // Appending a file is a call on the widget and not a state change, so it needs a callback. The
    // glow, on since 0.82, is dropped in the same callback so that it ends as the file arrives.
    timeline().at(1.18, [this] {
        m_shelf->appendFile(QStringLiteral("Pasted Text 171233.txt"), QStringLiteral("doc.text.fill"));
        setState(QStringLiteral("glow"), false, Motion::spring(0.4, 0.825));
    });
}

void StepPaste::sync() {
    // The flag decides whether the badges exist on screen, the clamped shown value how strongly.
    // The layout below counts their size hints either way, so the shelf does not depend on the
    // flag for its place.
    const bool badges = flag(QStringLiteral("clipboardVisible"));
    const double fade = qBound(0.0, shown(QStringLiteral("clipboardVisible")), 1.0);
    m_text->setVisible(badges);
    m_images->setVisible(badges);
    m_text->setPresence(fade);
    m_images->setPresence(fade);
    m_shelf->setHighlightDrop(flag(QStringLiteral("glow")));
    m_modifier->setActive(flag(QStringLiteral("keyPress")));
    m_v->setActive(flag(QStringLiteral("keyPress")));

    const QPointF centre = QRectF(rect()).center();
    const qreal badgeHeight = m_text->sizeHint().height();
    const QSizeF shelf = contentSize(m_shelf);
    const qreal keyHeight = m_v->sizeHint().height();
    const qreal total = badgeHeight + 16 + shelf.height() + 16 + keyHeight;
    // From here y is the top edge of the next row. With heights 24, 120 and 34 the total is 210,
    // so the stack starts 105 above the middle.
    qreal y = centre.y() - total / 2;
    const qreal badgesWidth = m_text->sizeHint().width() + 8 + m_images->sizeHint().width();
    place(m_text, {centre.x() - badgesWidth / 2 + m_text->sizeHint().width() / 2.0, y + badgeHeight / 2});
    place(m_images, {centre.x() + badgesWidth / 2 - m_images->sizeHint().width() / 2.0, y + badgeHeight / 2});
    y += badgeHeight + 16;
    place(m_shelf, {centre.x(), y + shelf.height() / 2});
    y += shelf.height() + 16;
    const qreal hintWidth = MockPaint::textWidth(hint, TutorialColors::font(11));
    // Both caps, the gaps of 4 and 8 and the painted hint count as one row, which is centred as a
    // whole.
    const qreal rowWidth = m_modifier->sizeHint().width() + 4 + m_v->sizeHint().width() + 8 + hintWidth;
    const qreal left = centre.x() - rowWidth / 2;
    place(m_modifier, {left + m_modifier->sizeHint().width() / 2.0, y + keyHeight / 2});
    place(m_v,
          {left + m_modifier->sizeHint().width() + 4 + m_v->sizeHint().width() / 2.0, y + keyHeight / 2});
}
