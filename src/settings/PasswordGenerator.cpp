/*
 * Generates random passwords from up to four character classes. Each class is split into
 * user-perceived characters and stripped of the excluded ones; the minimums are drawn first, the
 * rest comes from the combined pool, and a shuffle then hides which came first. Every random
 * choice goes through uniform, so a caller's own RandomSource controls the whole result.
 */
#include "settings/PasswordGenerator.h"

#include <QRandomGenerator>
#include <QSet>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

QStringList PasswordGenerator::characters(const QString& text) {
    QStringList out;
    if (text.isEmpty())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without a break iterator the text is split by UTF-16 unit, so a character outside the
        // basic plane comes apart into two entries.
        for (const QChar c : text)
            out.append(QString(c));
        return out;
    }
    const icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    it->setText(u);
    int32_t start = it->first();
    // ICU's boundaries count UTF-16 units, as QString::mid does, so they need no conversion.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.append(text.mid(start, end - start));
    return out;
}

namespace {
quint32 systemRandom() {
    return QRandomGenerator::system()->generate();
}
} // namespace

quint32 PasswordGenerator::uniform(quint32 bound) {
    return uniform(bound, systemRandom);
}

quint32 PasswordGenerator::uniform(quint32 bound, const RandomSource& random) {
    // A bound of 0 would divide by zero below, so callers must check for an empty list first.
    Q_ASSERT(bound > 0);
    // The largest multiple of `bound` that fits in 2^32; draws at or above it are thrown away.
    const quint64 span = quint64(1) << 32;
    // Dropping the uneven tail keeps the remainders equally likely. For bound 10 the limit is
    // 4294967290, so the top six draws are repeated.
    const quint64 limit = span - span % bound;
    for (;;) {
        const quint64 draw = random();
        if (draw < limit)
            return quint32(draw % bound);
    }
}

std::optional<QString> PasswordGenerator::generate(const Options& options) {
    return generate(options, systemRandom);
}

std::optional<QString> PasswordGenerator::generate(const Options& options, const RandomSource& random) {
    const QStringList excludedList = characters(options.excludeChars);
    const QSet<QString> excluded(excludedList.begin(), excludedList.end());
    auto available = [&](const QString& text) {
        QStringList chars = characters(text);
        chars.removeIf([&](const QString& c) { return excluded.contains(c); });
        return chars;
    };

    struct Class {
        bool on;
        QStringList chars;
        qint64 minimum;
    };
    const Class classes[] = {
        {options.uppercase, available(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")), options.minUppercase},
        {options.lowercase, available(QStringLiteral("abcdefghijklmnopqrstuvwxyz")), options.minLowercase},
        {options.numbers, available(QStringLiteral("0123456789")), options.minNumbers},
        {options.symbols, available(options.symbolSet), options.minSymbols},
    };

    QStringList pool;
    for (const Class& c : classes) {
        if (c.on)
            pool += c.chars;
    }
    // Happens when every class is off or the exclusions have emptied those that are on.
    if (pool.isEmpty())
        return std::nullopt;

    const qint64 length = std::clamp<qint64>(options.length, 4, 128);
    QStringList picked;
    for (const Class& c : classes) {
        if (!c.on)
            continue;
        // Capping each minimum at a quarter keeps four classes within the length. With length 10
        // each gives at most 2, leaving at least 2 for the pool; a negative minimum counts as 0.
        const qint64 count = std::min(std::max<qint64>(c.minimum, 0), length / 4);
        for (qint64 i = 0; i < count && !c.chars.isEmpty(); ++i)
            picked.append(c.chars[uniform(quint32(c.chars.size()), random)]);
    }
    while (picked.size() < length)
        picked.append(pool[uniform(quint32(pool.size()), random)]);

    // A Fisher-Yates shuffle: j runs from i to the last index. Without it the required characters
    // would stand at the front in class order.
    for (qsizetype i = 0; i + 1 < picked.size(); ++i) {
        const qsizetype j = i + qsizetype(uniform(quint32(picked.size() - i), random));
        picked.swapItemsAt(i, j);
    }
    return picked.join(QString());
}
