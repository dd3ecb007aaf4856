#include "tools_ui/LayoutButton.h"

#include <QLayout>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LayoutButton::LayoutButton(QWidget* parent)
    : QPushButton(parent) {
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LayoutButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

QSize LayoutButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

bool LayoutButton::hasHeightForWidth() const {
    return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth();
}

int LayoutButton::heightForWidth(int width) const {
    if (layout() && layout()->hasHeightForWidth())
        return layout()->totalHeightForWidth(width);
    return QPushButton::heightForWidth(width);
}

// The face is the layout's own widgets. The style's button panel (sunken while checked) would cover them,
// and hiding it with a style sheet would cut the children off from the window's themed palette, so
// only the keyboard focus is drawn here.
void LayoutButton::paintEvent(QPaintEvent*) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    if (!hasFocus() || !(option.state & QStyle::State_KeyboardFocusChange))
        return;
    QStylePainter painter(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
