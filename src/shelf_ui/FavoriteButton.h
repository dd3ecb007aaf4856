#pragma once

#include "favorites/FavoriteRunner.h"
#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFavoriteEnums.h"
#include "settings/AppTheme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

#include <optional>

class AnimatedValue;

// One pinned favourite as a capsule in the favourites bar: the tool's symbol (a spinner while it runs)
// and its name, coloured by the run's feedback, with the run-order badge while runs wait. A click runs
// or queues the favourite; a secondary click opens its menu.
class FavoriteButton final : public QAbstractButton {
    Q_OBJECT
public:
    // What the button shows besides its favourite; the bar works it out afresh at every change.
    struct State {
        ShelfFavoriteButtonDisplayMode displayMode = ShelfFavoriteButtonDisplayMode::iconAndName;
        AppTheme theme = AppTheme::system;
        bool dark = false;
        bool running = false;
        FavoriteRunFeedback feedback = FavoriteRunFeedback::idle;
        std::optional<int> position;

        friend bool operator==(const State&, const State&) = default;
    };

    // Room around the capsule for the badge (up and right) and the shake (both sides).
    static constexpr int sideOverhang = 5;
    static constexpr int topOverhang = 5;
    static constexpr int shakeAmount = 5;
    static constexpr int shakesPerUnit = 3;
    static constexpr int shakeDurationMs = 450;

    FavoriteButton(const QUuid& shelfID, const ShelfFavoriteAction& favorite, int shakeCount,
                   QWidget* parent = nullptr);

    const ShelfFavoriteAction& favorite() const { return m_favorite; }
    const State& state() const { return m_state; }
    void setState(const State& state);

    // The colour behind the content: a waiting position wins over any feedback.
    static QColor backgroundColor(const State& state);
    // The favourites' colour of `theme`: the star, the texts and the capsules, each at its own opacity.
    static QColor favoritesTint(AppTheme theme, bool dark);

    QString badgeText() const;
    bool isShowingSpinner() const;
    // The capsule, in this widget's coordinates, where it rests.
    QRect capsuleRect() const;
    // The shake's sideways offset now; zero whenever the count has settled.
    qreal shakeOffset() const;
    // The favourite's failure count moved to `count`: the button shakes on the way there.
    void shakeTo(int count);
    // The menu of a secondary click; the caller owns it.
    QMenu* contextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A click or the menu's "Run".
    void runRequested(const ShelfFavoriteAction& favorite);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString displayName() const;
    QFont nameFont() const;
    QFont symbolFont() const;
    QSize contentSize() const;

    const QUuid m_shelfID;
    const ShelfFavoriteAction m_favorite;
    State m_state;
    AnimatedValue* m_shake;
    QVariantAnimation m_spinner;
};
