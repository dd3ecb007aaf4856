#pragma once

#include "shelf_ui/ShelfWindowTheme.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The backing of a shelf window's content: its fill in the window's outline, with the theme's drop
// shadow showing in the corners the outline leaves free. The content sits on it.
class ShelfWindowChrome final : public QWidget {
    Q_OBJECT
public:
    explicit ShelfWindowChrome(QWidget* parent = nullptr);

    // `opaqueFill`: nothing behind the window can show, so a translucent fill would only darken.
    void setLook(const ShelfWindowTheme& theme, std::optional<TuckEdge> collapsedEdge, bool opaqueFill);
    QPainterPath windowShape() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shadowImage(qreal dpr);
    int cornerShadowSide() const;

    ShelfWindowTheme m_theme;
    std::optional<TuckEdge> m_collapsedEdge;
    bool m_opaqueFill = false;
    QImage m_shadow;
    QString m_shadowKey;
    int m_shadowPad = 0;
    // The size the shadow was made for: this window's, or a square whose corners serve it.
    QSize m_shadowFor;
};
