#pragma once

#include "shelf_ui/ShelfWindowTheme.h"

#include <QPainterPath>
#include <QWidget>

// The outline stroked over a shelf window's content, with the glow of a highlight blink. It takes no
// pointer events.
class ShelfWindowBorder final : public QWidget {
    Q_OBJECT
public:
    explicit ShelfWindowBorder(QWidget* parent = nullptr);

    void setBorder(const ShelfWindowTheme::Border& border, const QPainterPath& shape);
    const ShelfWindowTheme::Border& border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShelfWindowTheme::Border m_border{};
    QPainterPath m_shape;
};
