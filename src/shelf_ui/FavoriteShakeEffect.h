#pragma once

#include <QSizeF>
#include <QTransform>

// A sideways shake: raising animatableData by 1 moves the view through shakesPerUnit half-waves of
// `amount` points and back to where it started.
struct FavoriteShakeEffect final {
    double amount = 0;
    int shakesPerUnit = 0;
    double animatableData = 0;

    QTransform effectValue(const QSizeF& size) const;
};
