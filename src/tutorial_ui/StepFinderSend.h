#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;

// In a file manager's window a file is selected, its menu offers "Send to Brimvale", and the file
// lands in the "Inbox" shelf.
class StepFinderSend final : public Demonstration {
    Q_OBJECT
public:
    explicit StepFinderSend(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    // The first element's width: the window's, or the menu's while it is open.
    qreal firstWidth() const;
    void paintScene(QPainter& painter);
    QRectF windowRect() const;

    MiniShelf* m_shelf;
};
