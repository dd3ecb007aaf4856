#pragma once

#include <QWidget>

class AnimatedValue;
class QPainter;
struct ShelfFileItemLook;

// What an empty shelf shows: a dashed frame asking for files, lit and a little larger while a drag
// with files is over the shelf.
class EmptyDropZone final : public QWidget {
    Q_OBJECT
public:
    static constexpr int zoneHeight = 80;
    static constexpr qreal targetedScale = 1.02;

    explicit EmptyDropZone(QWidget* parent = nullptr);

    static QString dropText() { return QStringLiteral("Drop files here"); }
    static QString pasteText() { return QStringLiteral("or Ctrl+V to paste"); }

    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);
    // The size it is drawn at now, 1 at rest.
    qreal scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintZone(QPainter& painter, const ShelfFileItemLook& look) const;

    bool m_targeted = false;
    AnimatedValue* m_scale;
};
