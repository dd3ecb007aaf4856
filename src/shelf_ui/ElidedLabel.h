#pragma once

#include <QLabel>

// One line of plain text that ends in "…" where it does not fit, never cut through a glyph. text()
// and the accessible name stay the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize textSize() const;

    mutable QString m_sizedText;
    mutable QFont m_sizedFont;
    mutable QSize m_textBounds;
};
