#pragma once

#include <QPushButton>

// A flat button whose face is a layout of its own (a mark, a title and a wrapped description): the
// whole area takes clicks, and its size is the layout's, height for width included. Main thread only.
class LayoutButton : public QPushButton {
    Q_OBJECT
public:
    explicit LayoutButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
