#pragma once

#include "platform/AnimatedValue.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/ProgressRingView.h"
#include "shelf_ui/RingStyle.h"

#include <QPointer>
#include <QWidget>

// The job's ring at 12 x 12 on the strip of a tucked shelf: the shelf's icon while idle, a small ring
// with a cancel cross on hover while a job runs, a check or a cross when it ended. A tap on a running
// job cancels it.
class TuckHandleProgressMini final : public QWidget {
    Q_OBJECT
public:
    static constexpr int badgeSize = 12;

    TuckHandleProgressMini(ShelfProgressState* progress, const QColor& color, const QString& icon,
                           QWidget* parent = nullptr);

    ShelfProgressState* progress() const { return m_progress; }
    // The shelf colour, handed in by the strip; the badge does not draw with it.
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    QString icon() const { return m_icon; }
    void setIcon(const QString& symbolName);
    void setColors(const RingStyle::Colors& colors);

    QSize sizeHint() const override { return {badgeSize, badgeSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void phaseChanged();

    QPointer<ShelfProgressState> m_progress;
    QColor m_color;
    QString m_icon;
    RingStyle::Colors m_colors;
    ShelfProgressState::Phase::Case m_shownCase;
    ProgressRingView m_ring;
    // 0 while idle, 1 otherwise; the content cross-fades between the two.
    AnimatedValue m_active;
};
