/*
 * Draws a small shelf from its fields and works out the size it needs from the number of files.
 * Setters store a value and ask for a repaint; a different number of files also tells the layout
 * that the size hint has changed. The drop highlight is kept twice, as a flag that switches at
 * once and as a value that fades. Sizing and painting share the same row and header heights, so
 * they have to change together.
 */
#include "tutorial_ui/MiniShelf.h"

#include "tutorial_ui/MockShelfCard.h"

#include <QPainter>

#include <cmath>

namespace {
// Text height plus 8: a line of 12 gives rows of 20.
qreal rowHeight() {
    return MockPaint::lineHeight(TutorialColors::font(10)) + 8;
}
} // namespace

MiniShelf::MiniShelf(QString name, QString icon, QColor color, qreal width, QWidget* parent)
    : MockView(parent)
    , m_name(std::move(name))
    , m_icon(std::move(icon))
    , m_color(std::move(color))
    , m_width(width) {
    // Repaints at each step of the fade, as paintContent() reads the value afresh.
    connect(&m_highlight, &DemoValue::changed, this, qOverload<>(&QWidget::update));
}

void MiniShelf::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void MiniShelf::setColor(const QColor& color) {
    m_color = color;
    update();
}

void MiniShelf::setFiles(const QList<MiniFile>& files) {
    // The size hint depends on the number of files alone, so it is renewed for more or fewer files
    // but not for a renamed one.
    const bool grows = files.size() != m_files.size();
    m_files = files;
    if (grows)
        updateGeometry();
    update();
}

void MiniShelf::appendFile(const QString& name, const QString& icon) {
    QList<MiniFile> grown = m_files;
    grown << file(name, icon);
    setFiles(grown);
}

QStringList MiniShelf::fileNames() const {
    QStringList names;
    for (const MiniFile& file : m_files)
        names << file.name;
    return names;
}

void MiniShelf::setHighlightDrop(bool on) {
    // Demonstrations may set the same value over and over; returning here avoids starting the fade
    // anew each time.
    if (on == m_highlightDrop)
        return;
    m_highlightDrop = on;
    m_highlight.moveTo(on ? 1 : 0, Motion::easeInOut(0.2));
    update();
}

QSize MiniShelf::sizeHint() const {
    const qreal body = m_files.isEmpty() ? MockPaint::lineHeight(TutorialColors::font(10)) + 28
                                         : rowHeight() * qreal(m_files.size());
    // The 1 is the divider under the header. With a text line of 12 and a header of 28, three
    // files need 28 + 1 + 60 = 89, and an empty shelf 28 + 1 + 40 = 69, before the shadow margins.
    const qreal height = MockShelfCard::headerHeight() + 1 + body;
    return QSize(int(std::ceil(m_width)) + 2 * shadowMargin(), int(std::ceil(height)) + 2 * shadowMargin());
}

void MiniShelf::paintContent(QPainter& painter, const QRectF& content) {
    const MockShelfCard card = MockShelfCard::current(13);
    const double glow = m_highlight.value();
    // The header's opacity goes from 0.12 at rest to 0.25 at full highlight; halfway it is 0.185.
    MockShelfCard::Header header{m_name, m_icon, m_color, count(), 0.12 + 0.13 * glow, 0.7};
    // The outline follows the flag, so it changes at once while the header still fades.
    const QColor outline = m_highlightDrop ? TutorialColors::withOpacity(m_color, 0.7) : card.outline;
    card.paintFrame(painter, content, header, outline, QColor(0, 0, 0, 89), 14, 5);

    const qreal top = content.top() + MockShelfCard::headerHeight() + 1;
    const QFont font = TutorialColors::font(10);
    if (m_files.isEmpty()) {
        MockPaint::text(painter, QRectF(content.left(), top, content.width(), content.bottom() - top),
                        QStringLiteral("Drop files here..."), font, card.tertiary, Qt::AlignCenter);
        return;
    }
    const qreal h = rowHeight();
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const MiniFile& file = m_files.at(i);
        const QRectF row(content.left() + 10, top + h * qreal(i), content.width() - 20, h);
        MockPaint::symbol(painter, file.icon, QRectF(row.left(), row.top(), 14, h), 10,
                          TutorialColors::withOpacity(m_color, 0.8));
        MockPaint::text(painter, QRectF(row.left() + 21, row.top(), row.width() - 21, h), file.name, font,
                        card.text);
        // No line below the last file. Identifiers are compared because two files may have the
        // same name, so they must be unique within the list.
        if (file.id != m_files.constLast().id)
            card.paintDivider(painter, content.left() + 10, content.right(), row.bottom(), 0.18);
    }
}
