#pragma once

#include "tutorial_ui/Demonstration.h"

// The customiser opens under a shelf's header, the colour steps through the palette with the card, and
// a new name is typed into the header.
class StepCustomize final : public Demonstration {
    Q_OBJECT
public:
    explicit StepCustomize(QWidget* parent = nullptr);

    static const QString name;
    static QList<NamedColor> palette();
    // What the header shows now.
    QString headerText() const;

protected:
    void reset() override;
    void plan() override;

private:
    void paintCard(QPainter& painter);
};
