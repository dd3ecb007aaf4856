#pragma once

#include "tutorial_ui/Demonstration.h"

class MiniShelf;

// Three files leave a file-manager window one after another and land on a shelf that lights up for each.
class StepDropFiles final : public Demonstration {
    Q_OBJECT
public:
    explicit StepDropFiles(QWidget* parent = nullptr);

protected:
    void reset() override;
    void plan() override;
    void sync() override;

private:
    struct Item {
        QString name;
        QString symbol;
        NamedColor tint;
    };
    static const QList<Item>& items();
    QRectF windowRect() const;

    MiniShelf* m_shelf;
};
