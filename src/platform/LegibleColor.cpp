/*
 * Finds the colour nearest to a given one that still has enough contrast. ink changes what is
 * drawn on the grounds, fillUnder what lies beneath the text. Both go through remembered, which
 * returns a kept answer or runs the search; each search first raises the opacity, then mixes the
 * opaque colour towards black or white, and takes the first step that passes on every ground.
 */
#include "platform/LegibleColor.h"

#include <QByteArray>
#include <QHash>
#include <QRgba64>

#include <algorithm>
#include <cmath>

namespace {
// Relative luminance from 0 for black to 1 for white: each channel is made linear before
// weighting. Alpha is ignored, so a translucent colour must first be laid over its ground.
double luminance(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

constexpr int steps = 50;

// Every shelf window of one colour asks the same questions, and each answer is a search of a hundred
// steps: answers are kept, per thread, for colours held as 16-bit channels (the usual kind), whose value
// the key then holds exactly.
template <typename Search>
QColor remembered(char kind, const QColor& a, const QColor& b, std::initializer_list<QColor> grounds,
                  double floor, Search search) {
    // One table per thread, so no lock is needed.
    thread_local QHash<QByteArray, QColor> answers;
    QByteArray key;
    key.reserve(int(2 + sizeof floor + (2 + grounds.size()) * sizeof(QRgba64)));
    // The kind keeps ink and fill answers apart, since the same colours and floor can have a
    // different answer in each search.
    key.append(kind);
    key.append(reinterpret_cast<const char*>(&floor), sizeof floor);
    for (const QColor* color : {&a, &b}) {
        // Colours of another spec are searched afresh every time, as their 16-bit value might not
        // be exact.
        if (color->spec() != QColor::Rgb)
            return search();
        const QRgba64 value = color->rgba64();
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    for (const QColor& ground : grounds) {
        if (ground.spec() != QColor::Rgb)
            return search();
        const QRgba64 value = ground.rgba64();
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    if (const auto it = answers.constFind(key); it != answers.cend())
        return *it;
    const QColor answer = search();
    // Emptying the whole table at 256 answers bounds its memory; a lost answer only costs another
    // search.
    if (answers.size() >= 256)
        answers.clear();
    answers.insert(key, answer);
    return answer;
}
} // namespace

namespace LegibleColor {

// Blends the stored channel values directly, without making them linear: white at alpha 0.5 over
// black gives 0.5 in each channel. The result is opaque.
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double u) { return float(t * a + u * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()));
}

// The order of the colours does not matter. White and black give 1.05 / 0.05 = 21, equal colours
// 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor overBlack(const QColor& fill) {
    return over(fill, Qt::black);
}

QColor overWhite(const QColor& fill) {
    return over(fill, Qt::white);
}

namespace {
QColor searchInk(const QColor& ink, std::initializer_list<QColor> grounds, double floor) {
    const auto standsOut = [&](const QColor& tried) {
        return std::all_of(grounds.begin(), grounds.end(), [&](const QColor& ground) {
            return contrast(over(tried, ground), ground) >= floor;
        });
    };
    const double from = ink.alphaF();
    // Step 0 tries the colour unchanged, so one that already passes keeps its look. From alpha
    // 0.5, step 25 tries 0.75 and step 50 is opaque.
    for (int i = 0; i <= steps; ++i) {
        const QColor tried = withAlpha(ink, from + (1 - from) * i / steps);
        if (standsOut(tried))
            return tried;
    }
    // Opaque is not enough: darker on a light ground, lighter on a dark one.
    const QColor opaque = withAlpha(ink, 1);
    // The first ground alone decides the direction. An empty list never gets here, because it
    // passes at step 0.
    const QColor toward =
        luminance(opaque) < luminance(*grounds.begin()) ? QColor(Qt::black) : QColor(Qt::white);
    // Starts at 1, since the opaque colour itself was the last one tried above.
    for (int i = 1; i <= steps; ++i) {
        const QColor tried = over(withAlpha(toward, double(i) / steps), opaque);
        if (standsOut(tried))
            return tried;
    }
    // Pure black or white is the furthest the search goes, even where it misses the floor on some
    // ground.
    return toward;
}

// Here the text stays fixed and the fill moves. The 0.18 below is about the luminance at which
// black and white contrast equally with the text: (0.18 + 0.05) / 0.05 and 1.05 / (0.18 + 0.05)
// are both near 4.6.
QColor searchFill(const QColor& text, const QColor& fill, std::initializer_list<QColor> unders, double floor) {
    const auto readable = [&](const QColor& tried) {
        return std::all_of(unders.begin(), unders.end(),
                           [&](const QColor& under) { return contrast(text, over(tried, under)) >= floor; });
    };
    const double from = fill.alphaF();
    for (int i = 0; i <= steps; ++i) {
        const QColor tried = withAlpha(fill, from + (1 - from) * i / steps);
        if (readable(tried))
            return tried;
    }
    // Opaque is not enough: towards black under light text, towards white under dark text.
    const QColor toward = luminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor opaque = withAlpha(fill, 1);
    for (int i = 1; i <= steps; ++i) {
        const QColor tried = over(withAlpha(toward, double(i) / steps), opaque);
        if (readable(tried))
            return tried;
    }
    return toward;
}
} // namespace

QColor ink(const QColor& ink, std::initializer_list<QColor> grounds, double floor) {
    return remembered('i', ink, ink, grounds, floor, [&] { return searchInk(ink, grounds, floor); });
}

QColor fillUnder(const QColor& text, const QColor& fill, std::initializer_list<QColor> unders, double floor) {
    return remembered('f', text, fill, unders, floor, [&] { return searchFill(text, fill, unders, floor); });
}

} // namespace LegibleColor
