#pragma once

#include "platform/AnimatedValue.h"
#include "platform/SpringCurve.h"

#include <QWidget>

class QGraphicsOpacityEffect;

// A section of a tool form that opens and closes: its height follows a spring while the content keeps
// its own height and fades with it. Hidden while fully closed.
class ToolSectionReveal final : public QWidget {
    Q_OBJECT
public:
    // How the content shows while the section is partly open: uncovered from its top down (clipped at
    // the bottom), or moved in from above the section's top edge.
    enum class Motion { unfold, moveFromTop };

    // Takes `content` as its child.
    ToolSectionReveal(QWidget* content, const SpringCurve& spring, QWidget* parent,
                      Motion motion = Motion::unfold);

    bool isOpen() const { return m_motion->target() > 0; }
    // 0 closed, 1 open; a spring may pass a little beyond 1 before it settles.
    double openness() const { return m_motion->value(); }
    bool isMoving() const { return m_motion->isMoving(); }
    // Opens or closes with the spring, or at once; nothing happens when it already heads there.
    void setOpen(bool open, bool animated);
    // Opens or closes along `spring` instead of the section's own.
    void springOpen(bool open, const SpringCurve& spring);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The height the section asks for changed.
    void heightChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void placeContent();
    int contentHeight(int width) const;
    int shownHeight(int full) const;

    QWidget* m_content;
    QGraphicsOpacityEffect* m_fade = nullptr;
    SpringCurve m_spring;
    Motion m_entry;
    AnimatedValue* m_motion;
};
