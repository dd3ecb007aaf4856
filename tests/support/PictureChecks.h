#pragma once

// What a person would see going wrong in a picture of a view: text too faint to read against what it is
// drawn on, text cut by its widget, an item that should stand out looking like the others.
#include "PictureGround.h"

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace PictureChecks {

// The contrast ratio of two colours as the web's accessibility guidelines define it: 1 to 21.
inline double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most common colour of `area` in `image`: what the text there is drawn on.
inline QColor groundOf(const QImage& image, const QRect& area) {
    return QColor(PictureGround::colour(image.copy(area.intersected(image.rect())), 1));
}

// The contrast of the strongest ink in `area` against its ground: for an area holding one text, the
// text's own contrast (a glyph's stems reach its full colour).
inline double inkContrast(const QImage& image, const QRect& area) {
    const QColor ground = groundOf(image, area);
    double strongest = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrast(QColor(image.pixel(x, y)), ground));
    }
    return strongest;
}

// Where `widget` lies in a picture of `root` taken at `scale` device pixels per pixel.
inline QRect areaIn(const QWidget* root, const QWidget* widget, qreal scale = 1) {
    const QRect area(widget->mapTo(root, QPoint()), widget->size());
    return QRect(QPoint(qRound(area.left() * scale), qRound(area.top() * scale)),
                 QSize(qRound(area.width() * scale), qRound(area.height() * scale)));
}

// The labels and buttons under `root`, shown, whose text is wider than the room they give it.
inline QStringList cutTexts(const QWidget* root) {
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText)
            continue;
        const int room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
        if (label->fontMetrics().horizontalAdvance(label->text()) > room)
            cut.append(label->text());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        // The style's own margins around the text are its business; the text itself must fit.
        QString text = button->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
        if (button->fontMetrics().horizontalAdvance(text) > button->width() - icon)
            cut.append(button->text());
    }
    return cut;
}

// How well the outline of a control drawn in `area` (a check box's or radio button's mark, a button's
// frame) stands out from `ground`, the window around it: on each side, the strongest of the pixels a
// few steps in from the middle of that side; then the weakest side, since a control shows where its
// faintest edge lets it (controls want at least 3).
inline double outlineContrast(const QImage& image, const QRect& area, const QColor& ground) {
    const QRect inside = area.intersected(image.rect());
    const QPoint middle = inside.center();
    const auto strongest = [&](QPoint from, QPoint step) {
        double best = 1;
        for (int i = 0; i < 3; ++i, from += step) {
            if (inside.contains(from))
                best = std::max(best, contrast(QColor(image.pixel(from)), ground));
        }
        return best;
    };
    return std::min({strongest(QPoint(inside.left(), middle.y()), QPoint(1, 0)),
                     strongest(QPoint(inside.right(), middle.y()), QPoint(-1, 0)),
                     strongest(QPoint(middle.x(), inside.top()), QPoint(0, 1)),
                     strongest(QPoint(middle.x(), inside.bottom()), QPoint(0, -1))});
}

// The labels and buttons under `root`, shown, that reach past the left or right edge of `frame` (a
// scroll area's viewport, say), which cuts them there whatever room their own widget gives their text.
inline QStringList textsPastTheSides(const QWidget* root, const QWidget* frame) {
    QStringList outside;
    const auto check = [&](const QWidget* widget, const QString& text) {
        if (!widget->isVisibleTo(root) || text.isEmpty())
            return;
        const int left = widget->mapTo(frame, QPoint()).x();
        if (left < 0 || left + widget->width() > frame->width())
            outside.append(text);
    };
    for (const QLabel* label : root->findChildren<QLabel*>())
        check(label, label->text());
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        check(button, button->text());
    return outside;
}

// How many pixels of two pictures of the same size differ.
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return differing;
}

} // namespace PictureChecks
