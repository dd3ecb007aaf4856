/*
 * A sine of the animated value gives the sideways offset; nothing moves vertically.
 */
#include "shelf_ui/FavoriteShakeEffect.h"

#include <cmath>
#include <numbers>

QTransform FavoriteShakeEffect::effectValue(const QSizeF&) const {
    return QTransform::fromTranslate(amount * std::sin(animatableData * std::numbers::pi * shakesPerUnit), 0);
}
