#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;

// The plus button opens "New Shelf", a name is typed, the colour steps through the palette, and the
// new shelf springs into place.
class StepCreateShelf final : public Demonstration {
    Q_OBJECT
public:
    explicit StepCreateShelf(QWidget* parent = nullptr);

    static const QString name;
    static QList<NamedColor> palette();

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    void paintPopup(QPainter& painter, const QRectF& area);

    MiniShelf* m_shelf;
};
