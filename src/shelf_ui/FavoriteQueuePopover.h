#pragma once

#include "favorites/FavoriteQueueContent.h"
#include "platform/AnimatedValue.h"

#include <QFrame>
#include <QPointer>
#include <QRect>

class FavoriteRunner;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// A run's place in the queue: its number, "9+" from 10 on, white on an orange circle.
class FavoriteQueueIndexBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 16;

    explicit FavoriteQueueIndexBadge(int position, QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The popup under the header's ring that lists a window's running and waiting favourite runs, with
// "Cancel Current" and "Clear Waiting". It follows the runner while it is open; only the user closes it
// (a click outside), which clears the runner's popover flag.
class FavoriteQueuePopover final : public QFrame {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 285;
    static constexpr int inset = 12;
    static constexpr int spacing = 10;

    FavoriteQueuePopover(FavoriteRunner& runner, QWidget* parent = nullptr);

    // Opens it attached to the control at `anchor` (global coordinates).
    void popUp(const QRect& anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void placeButtons();
    void rebuildWaitingRows(const QList<FavoriteQueueContent::PopoverRow>& rows);
    void clearWaiting();
    void leaveStep();
    void fitToContent();

    QPointer<FavoriteRunner> m_runner;
    QRect m_anchor;
    QHBoxLayout* m_header;
    QLabel* m_title;
    QWidget* m_buttons;
    bool m_buttonsOnOwnRow = false;
    QToolButton* m_cancelCurrent;
    QToolButton* m_clearWaiting;
    QWidget* m_runningRow;
    QLabel* m_runningLabel;
    QLabel* m_runningNow;
    QWidget* m_waiting;
    QVBoxLayout* m_waitingLayout;
    QLabel* m_emptyText;
    QList<FavoriteQueueContent::PopoverRow> m_shownRows;
    // The waiting rows fold away after "Clear Waiting": 1 shown, 0 gone.
    AnimatedValue m_leaving;
    int m_leavingHeight = 0;
    bool m_springNextClear = false;
};
