#pragma once

#include "platform/AnimatedValue.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/CompletedRingView.h"
#include "shelf_ui/ProgressRingView.h"
#include "shelf_ui/RingStyle.h"

#include <QAbstractButton>
#include <QPointer>

#include <array>
#include <functional>

// The round button at the right of a shelf header: the shelf's icon while idle, the job's ring while
// it runs, a check or a cross when it ended, and an orange count of waiting favourite runs. The 26 x 26
// ring area sits at the bottom left; the badge stands out 5 to the right of it and 5 above it.
class ShelfProgressRingButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int ringSize = 26;
    static constexpr int badgeOverhang = 5;

    explicit ShelfProgressRingButton(ShelfProgressState* progress, QWidget* parent = nullptr);

    ShelfProgressState* progress() const { return m_progress; }
    QString icon() const { return m_icon; }
    void setIcon(const QString& symbolName);
    bool isCustomizerOpen() const { return m_isCustomizerOpen; }
    void setCustomizerOpen(bool open);
    int queueCount() const { return m_queueCount; }
    void setQueueCount(int count);
    bool isFavoriteActivity() const { return m_isFavoriteActivity; }
    void setFavoriteActivity(bool favorite);
    // While a job runs; without one a tap cancels the job and resets the state.
    void setOnRunningTap(std::function<void()> action) { m_onRunningTap = std::move(action); }
    void setOnIdleTap(std::function<void()> action) { m_onIdleTap = std::move(action); }
    void setColors(const RingStyle::Colors& colors);

    static QString helpText(bool isFavoriteActivity, const ShelfProgressState::Phase& phase,
                            const QString& etaString, const QString& fileCountLabel, bool isCustomizerOpen,
                            int queueCount);
    // Empty when nothing waits.
    static QString queueBadgeText(int queueCount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tapped();
    void phaseChanged();
    void refresh();
    void paintIdle(QPainter& painter, QPointF centre) const;
    void paintBadge(QPainter& painter) const;

    QPointer<ShelfProgressState> m_progress;
    QString m_icon;
    bool m_isCustomizerOpen = false;
    int m_queueCount = 0;
    bool m_isFavoriteActivity = false;
    std::function<void()> m_onRunningTap;
    std::function<void()> m_onIdleTap;
    RingStyle::Colors m_colors;

    ShelfProgressState::Phase::Case m_shownCase;
    ProgressRingView m_ring;
    // How far each phase's layer is in, indexed by ShelfProgressState::Phase::Case.
    std::array<AnimatedValue*, 4> m_layers{};
    AnimatedValue m_customizer;
    AnimatedValue m_badge;
    int m_badgeCount = 0;
};
