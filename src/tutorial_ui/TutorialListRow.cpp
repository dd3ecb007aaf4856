/*
 * Builds a numbered row from a painted disc of fixed size and a wrapping label that takes the
 * remaining width. The row owns both as children, and text() reads from the label, which holds the
 * row's only copy of the text.
 */
#include "tutorial_ui/TutorialListRow.h"

#include "tutorial_ui/MockView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
class NumberDisc final : public QWidget {
public:
    NumberDisc(int number, QColor accent, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
        , m_accent(std::move(accent)) {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would outline the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(TutorialColors::withOpacity(m_accent, 0.12));
        painter.drawEllipse(QRectF(rect()));
        MockPaint::text(painter, QRectF(rect()), QString::number(m_number),
                        TutorialColors::roundedFont(11, QFont::Bold), m_accent, Qt::AlignCenter);
    }

private:
    int m_number;
    QColor m_accent;
};
} // namespace

TutorialListRow::TutorialListRow(int number, const QString& text, QColor accent, QWidget* parent)
    : QWidget(parent)
    , m_number(number) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Top alignment keeps the number beside the first line when the text wraps.
    layout->addWidget(new NumberDisc(number, accent, this), 0, Qt::AlignTop);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setFont(TutorialColors::font(13));
    QPalette palette = m_text->palette();
    // QLabel draws its text in this role. The palette is a copy, so it takes effect only once set
    // back.
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 224));
    m_text->setPalette(palette);
    layout->addWidget(m_text, 1);
}

QString TutorialListRow::text() const {
    return m_text->text();
}
