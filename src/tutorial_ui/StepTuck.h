#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;
class TuckStrip;

// A shelf slides off the stage's right edge and becomes a strip; the pointer hovers the strip, the
// shelf peeks out, and when the pointer leaves it tucks away again.
class StepTuck final : public Demonstration {
    Q_OBJECT
public:
    explicit StepTuck(QWidget* parent = nullptr);

    static constexpr qreal containerWidth = 310;
    static constexpr qreal containerHeight = 158;
    static constexpr qreal shelfWidth = 155;
    static constexpr qreal floatingCenterX = 105;
    static constexpr qreal tuckedCenterX = 395;
    static constexpr qreal peekedCenterX = 233;
    static constexpr qreal stripCenterX = 299;

    // The stage, which clips what lies beyond its edges.
    QWidget* stage() const { return m_stage; }

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    QWidget* m_stage;
    MiniShelf* m_shelf;
    TuckStrip* m_strip;
    QWidget* m_overlay;
};
