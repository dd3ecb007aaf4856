/*
 * Computes new file names from a preset as pure text work; nothing on disk is renamed here. A plan
 * prepares the search key or the compiled expression once, and each name then runs through
 * trimming, replacement, letter case, prefix and suffix, and the counter, before a kept extension
 * is put back. A batch shares one plan and with it one time budget for regular expressions; when
 * that runs out, the batch is abandoned. The preview runs such a batch and keys the names by file
 * id. ICU does the Unicode work, in the root locale, so results do not depend on the system
 * language.
 */
#include "tools/rename/RenameEngine.h"

#include "platform/PathExtension.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace {
// File names longer than this cannot exist anyway; it keeps a stored preset from asking for gigabytes.
constexpr qint64 kMaxCounterPad = 255;

// Copies the text, so the result does not depend on the lifetime of `s`.
icu::UnicodeString toIcu(QStringView s) {
    return icu::UnicodeString(s.utf16(), int32_t(s.size()));
}

// The ICU buffer need not end in a null character, so the length is passed along.
QString fromIcu(const icu::UnicodeString& u) {
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Printable ASCII needs no Unicode machinery: one character per code unit, already normalised.
bool isPlainAscii(QStringView s) {
    // Control characters are left out because CR and LF together form a single cluster, which
    // would break the rule of one character per code unit.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Gives null for a pattern that does not compile. Matchers made from the result refer to it, so it
// must outlive them.
std::unique_ptr<icu::RegexPattern> compilePattern(const QString& pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        toIcu(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

// Grapheme cluster boundaries, made once per preset and only when a name needs them.
class Graphemes final {
public:
    // The code-unit offset after the first `count` clusters of `s`, or -1 when `s` has no more than
    // `count` clusters. With `fromEnd`, the offset before the last `count` clusters.
    qsizetype offset(QStringView s, qint64 count, bool fromEnd) {
        if (isPlainAscii(s)) {
            // Trimming three characters from "abc" leaves nothing, which is reported as -1 just
            // like trimming more.
            if (count >= s.size())
                return -1;
            return fromEnd ? s.size() - qsizetype(count) : qsizetype(count);
        }
        icu::BreakIterator* it = iterator();
        if (!it)
            return -1;
        // The iterator keeps a reference to the text it is given, so the text lives in a member
        // beside it and not in a local variable.
        m_text = toIcu(s);
        it->setText(m_text);
        int32_t pos = fromEnd ? it->last() : it->first();
        // Steps cluster by cluster: with "e", a combining accent and "a", a count of 1 from the
        // front gives offset 2, so the accent goes with its letter. A huge count costs no more
        // than the length of the text, since the loop ends at DONE.
        for (qint64 i = 0; i < count; ++i) {
            pos = fromEnd ? it->previous() : it->next();
            if (pos == icu::BreakIterator::DONE)
                return -1;
        }
        // Arriving exactly at the far end means that there were just `count` clusters and nothing
        // remains.
        if (pos == (fromEnd ? 0 : m_text.length()))
            return -1;
        return pos;
    }

private:
    // Created on first use. After a failure the pointer is empty again, and the next call makes a
    // new attempt.
    icu::BreakIterator* iterator() {
        if (!m_iterator) {
            UErrorCode status = U_ZERO_ERROR;
            m_iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status))
                m_iterator.reset();
        }
        return m_iterator.get();
    }

    std::unique_ptr<icu::BreakIterator> m_iterator;
    icu::UnicodeString m_text;
};

// A text prepared for literal search: canonically equivalent spellings become equal (NFC) and, when
// case is ignored, case-folded in full. The text is cut into normalisation segments (a base character
// with its combining marks) so that a match always covers whole segments of the original.
struct SearchKey {
    QString key;
    std::vector<qsizetype>
        originalAtKeyStart;                  // per key offset: original offset where a segment starts, or -1
    std::vector<qsizetype> originalAtKeyEnd; // per key offset: original offset where a segment ends, or -1
};

// Folding "ß" gives the key "ss" with starts {0, -1, -1} and ends {0, -1, 1}. A search for "ss"
// covers the whole letter, while a search for "s" meets a -1 on one side and is refused. If ICU
// fails, the key is empty and nothing is found in it.
SearchKey makeSearchKey(QStringView text, bool foldCase) {
    SearchKey result;
    // Records one segment. Both tables grow to one entry more than the key has units, and offsets
    // inside the segment keep their -1.
    const auto mark = [&result](qsizetype keyStart, qsizetype keyEnd, qsizetype origStart,
                                qsizetype origEnd) {
        result.originalAtKeyStart.resize(std::size_t(keyEnd) + 1, -1);
        result.originalAtKeyEnd.resize(std::size_t(keyEnd) + 1, -1);
        result.originalAtKeyStart[std::size_t(keyStart)] = origStart;
        result.originalAtKeyEnd[std::size_t(keyEnd)] = origEnd;
    };
    // Offset 0 is a boundary even in an empty text, so the tables are not empty either.
    result.originalAtKeyStart.assign(1, 0);
    result.originalAtKeyEnd.assign(1, 0);

    if (isPlainAscii(text)) {
        result.key = foldCase ? text.toString().toLower() : text.toString();
        for (qsizetype i = 0; i < text.size(); ++i)
            mark(i, i + 1, i, i + 1);
        return result;
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return result;
    const icu::UnicodeString source = toIcu(text);
    int32_t start = 0;
    while (start < source.length()) {
        int32_t end = source.moveIndex32(start, 1);
        // Takes in the following characters for as long as they could combine with what comes
        // before them. Normalising each segment by itself then gives the same as normalising the
        // whole text.
        while (end < source.length() && !nfc->hasBoundaryBefore(source.char32At(end)))
            end = source.moveIndex32(end, 1);
        icu::UnicodeString segment = nfc->normalize(source.tempSubStringBetween(start, end), status);
        // Folding can undo the normalised form, so it is restored afterwards.
        if (foldCase)
            segment = nfc->normalize(segment.foldCase(U_FOLD_CASE_DEFAULT), status);
        if (U_FAILURE(status))
            return SearchKey{};
        const qsizetype keyStart = result.key.size();
        result.key += fromIcu(segment);
        mark(keyStart, result.key.size(), start, end);
        start = end;
    }
    return result;
}

// The replacement template of the regular-expression mode, parsed once: "$" and a group number
// inserts that group, taking as many digits as still name an existing group; a backslash makes the
// next character literal; anything else is text.
class ReplacementTemplate final {
public:
    // With one group, "$12" is group 1 followed by the text "2"; with twelve groups it is group
    // 12. "$0" is the whole match, and "$5" with two groups stays as text.
    ReplacementTemplate(const QString& text, int32_t groupCount) {
        QString literal;
        // Ends the current run of text, leaving `literal` empty for the next one.
        const auto flush = [&] {
            if (!literal.isEmpty())
                m_parts.emplace_back(std::exchange(literal, {}));
        };
        // Gives -1 past the end as well, so callers may look ahead without a bounds check.
        const auto digit = [&](qsizetype i) {
            return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')
                       ? text[i].unicode() - u'0'
                       : -1;
        };
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            // A backslash at the very end has nothing to escape and falls through to plain text.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                // A character outside the basic plane takes two code units, which must stay
                // together.
                const qsizetype width = text[i + 1].isHighSurrogate() && i + 2 < text.size() ? 2 : 1;
                literal += text.mid(i + 1, width);
                i += 1 + width;
            } else if (c == QLatin1Char('$') && digit(i + 1) >= 0 && digit(i + 1) <= groupCount) {
                int32_t group = digit(i + 1);
                qsizetype j = i + 2;
                // The 64-bit product keeps a long row of digits from overflowing before it is
                // compared with the group count.
                while (digit(j) >= 0 && qint64(group) * 10 + digit(j) <= groupCount)
                    group = group * 10 + digit(j++);
                // The text before the group must be stored first, as the parts are put out in this
                // order.
                flush();
                m_parts.emplace_back(group);
                i = j;
            } else {
                literal += c;
                ++i;
            }
        }
        flush();
    }

    void expand(const icu::RegexMatcher& matcher, const icu::UnicodeString& input,
                icu::UnicodeString& out) const {
        for (const auto& part : m_parts) {
            if (const auto* text = std::get_if<QString>(&part)) {
                out.append(text->utf16(), int32_t(text->size()));
                continue;
            }
            UErrorCode status = U_ZERO_ERROR;
            const int32_t group = std::get<int32_t>(part);
            const int32_t start = matcher.start(group, status);
            const int32_t end = matcher.end(group, status);
            // A group that took no part in the match has start -1 and inserts nothing.
            if (U_SUCCESS(status) && start >= 0)
                out.append(input, start, end - start);
        }
    }

private:
    std::vector<std::variant<QString, int32_t>> m_parts;
};

// Time spent while running, over any number of runs.
class PausedClock final {
public:
    void resume() { m_clock.start(); }
    void pause() { m_spentNs += m_clock.nsecsElapsed(); }
    // Counts finished spans only: a span under way is added by pause(), so every resume() needs
    // its pause().
    qint64 elapsed() const { return m_spentNs / 1'000'000; }

private:
    QElapsedTimer m_clock;
    qint64 m_spentNs = 0;
};

// Everything of a preset that does not depend on the file, prepared once for a batch of names.
class RenamePlan final {
public:
    // Keeps a reference to the preset, which must outlive the plan. A pattern that does not
    // compile leaves both the expression and the search key unset, and names then go through
    // without any replacement.
    explicit RenamePlan(const RenamePreset& preset)
        : m_preset(preset)
        , m_advanced(preset.isAdvanced)
        , m_caseMode(enumFromRaw<CaseMode>(preset.caseMode).value_or(CaseMode::unchanged)) {
        if (preset.findText.isEmpty())
            return;
        if (preset.isAdvanced && preset.useRegex) {
            m_regex = compilePattern(preset.findText, !preset.caseSensitive);
            UErrorCode status = U_ZERO_ERROR;
            // This matcher serves only to learn the number of groups, which the template needs to
            // read "$12". Expression and template are set together or not at all, so
            // replaceRegex() may use the template unchecked.
            const std::unique_ptr<icu::RegexMatcher> probe(m_regex ? m_regex->matcher(status) : nullptr);
            if (probe && U_SUCCESS(status))
                m_template = std::make_unique<ReplacementTemplate>(preset.replaceWith, probe->groupCount());
            else
                m_regex.reset();
        } else {
            // Outside the advanced mode the search always respects case.
            m_foldCase = preset.isAdvanced && !preset.caseSensitive;
            m_findKey = makeSearchKey(preset.findText, m_foldCase).key;
        }
    }

    // With a kept extension, a head trim of 4, the prefix "Trip_" and a counter behind "-" (start
    // 1, step 1, pad 3), "IMG_0042.jpg" at index 1 becomes "0042", "Trip_0042", "Trip_0042-002"
    // and at last "Trip_0042-002.jpg".
    QString newName(const ShelfFile& file, qint64 index) {
        QString path = file.url.path(QUrl::FullyDecoded);
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString component = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);

        QString base = component;
        QString extension;
        if (m_preset.keepExt) {
            if (const QString ext = pathExtension(component); !ext.isEmpty()) {
                base = deletingPathExtension(component);
                extension = QLatin1Char('.') + ext;
            }
        }

        // The trims run one after the other, the second on what the first left. A negative offset
        // means that nothing is left, and the base becomes empty.
        if (m_preset.trimHead >= 1) {
            const qsizetype cut = m_graphemes.offset(base, m_preset.trimHead, false);
            base = cut < 0 ? QString() : base.mid(cut);
        }
        if (m_preset.trimTail >= 1) {
            const qsizetype cut = m_graphemes.offset(base, m_preset.trimTail, true);
            base = cut < 0 ? QString() : base.left(cut);
        }

        if (m_regex)
            base = replaceRegex(base);
        else if (!m_findKey.isEmpty())
            base = replaceLiteral(base);

        // Comes before prefix, suffix and counter are added, so these keep their case as typed, as
        // does a kept extension.
        if (m_advanced)
            base = RenameEngine::applyCaseMode(base, m_caseMode);

        QString name = m_preset.prefix + base + m_preset.suffix;
        if (m_preset.useCounter) {
            const QString counter = RenameEngine::counterString(m_preset, index);
            // Any other stored value puts the counter at the end, still before the extension.
            if (m_preset.counterPosition == QLatin1String("prefix"))
                name = counter + m_preset.counterSep + name;
            else
                name = name + m_preset.counterSep + counter;
        }
        return name + extension;
    }

    // Whether the regular expression ran out of time on some name so far.
    bool tooSlow() const { return m_tooSlow; }

private:
    // On a failure or a timeout the base comes back whole, never half replaced. The matcher refers
    // to `input`, which is declared first so that it is destroyed last.
    QString replaceRegex(const QString& base) const {
        const icu::UnicodeString input = toIcu(base);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(m_regex->matcher(input, status));
        // Many names each just under the limit ("(.*)*x") take as long as one without end.
        const qint64 left = RenameEngine::regexBatchTimeMs - m_regexTime.elapsed();
        if (left <= 0) {
            m_tooSlow = true;
            return base;
        }
        // ICU counts this limit in steps of its match engine, on the order of milliseconds. Taking
        // the smaller value keeps one name from using more than the batch has left.
        if (U_SUCCESS(status))
            matcher->setTimeLimit(int32_t(std::min<qint64>(RenameEngine::regexTimeLimit, left)), status);
        if (U_FAILURE(status))
            return base;
        m_regexTime.resume();
        // The guard stops the clock on each way out, early returns included.
        const auto pause = qScopeGuard([this] { m_regexTime.pause(); });
        icu::UnicodeString out;
        int32_t last = 0;
        // Each round copies the text since the last match and then the expanded template. For
        // "a1b2" with "(\d)" and "[$1]" it appends "a", "[1]", "b" and "[2]".
        while (matcher->find(status) && U_SUCCESS(status)) {
            const int32_t start = matcher->start(status);
            out.append(input, last, start - last);
            m_template->expand(*matcher, input, out);
            last = matcher->end(status);
        }
        if (status == U_REGEX_TIME_OUT)
            m_tooSlow = true;
        if (U_FAILURE(status))
            return base;
        out.append(input, last, input.length() - last);
        return fromIcu(out);
    }

    // Searches in the key but copies from the original, so the text around a match keeps its own
    // spelling and case. The search goes on behind each match: "aa" is found once in "aaa", and
    // replacements are not searched again.
    QString replaceLiteral(const QString& base) const {
        const SearchKey hay = makeSearchKey(base, m_foldCase);
        QString out;
        qsizetype copiedUpTo = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = hay.key.indexOf(m_findKey, from);
            if (at < 0)
                break;
            const qsizetype end = at + m_findKey.size();
            const qsizetype origStart = hay.originalAtKeyStart[std::size_t(at)];
            const qsizetype origEnd = hay.originalAtKeyEnd[std::size_t(end)];
            if (origStart < 0 || origEnd < 0) {
                from = at + 1; // would split a character: not a match
                continue;
            }
            out += QStringView(base).mid(copiedUpTo, origStart - copiedUpTo);
            out += m_preset.replaceWith;
            copiedUpTo = origEnd;
            from = end;
        }
        // A match covers at least one unit of the original, so 0 here means that there was none.
        if (copiedUpTo == 0)
            return base;
        out += QStringView(base).mid(copiedUpTo);
        return out;
    }

    const RenamePreset& m_preset;
    const bool m_advanced;
    const CaseMode m_caseMode;
    bool m_foldCase = false;
    QString m_findKey;
    std::unique_ptr<icu::RegexPattern> m_regex;
    std::unique_ptr<ReplacementTemplate> m_template;
    Graphemes m_graphemes;
    // Mutable because the const replaceRegex() updates it and the clock. Once set it stays set for
    // the life of the plan.
    mutable bool m_tooSlow = false;
    mutable PausedClock m_regexTime;
};

// Expects a word that is not empty. Splitting after the first cluster keeps combining accents with
// the letter they belong to; without a break iterator the split falls after the first code point.
QString firstUpperRestLower(const QString& word) {
    icu::UnicodeString text = toIcu(word);
    int32_t split = text.moveIndex32(0, 1);
    if (!isPlainAscii(word)) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status)) {
            it->setText(text);
            it->first();
            split = it->next();
        }
    }
    icu::UnicodeString head = text.tempSubStringBetween(0, split);
    icu::UnicodeString rest = text.tempSubStringBetween(split);
    head.toUpper(icu::Locale::getRoot());
    rest.toLower(icu::Locale::getRoot());
    return fromIcu(head) + fromIcu(rest);
}
} // namespace

// Prepares a whole plan for a single name; for many files newNames() does that work once. A
// timeout is not reported here, and the name comes out without the replacement.
QString RenameEngine::newName(const RenamePreset& preset, const ShelfFile& file, qint64 index) {
    return RenamePlan(preset).newName(file, index);
}

// Start 1, step 5 and index 2 give 11, which a pad of 3 turns into "011". The pad is a minimum
// width, so 1000 stays "1000".
QString RenameEngine::counterString(const RenamePreset& preset, qint64 index) {
    // Values beyond 64 bits (only from presets edited by hand) stop at the nearest end of the range.
    const __int128 exact = __int128(preset.counterStart) + __int128(index) * __int128(preset.counterStep);
    const qint64 value = qint64(
        std::clamp<__int128>(exact, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    const QString text = QString::number(value);
    const qint64 pad = std::min(preset.counterPad, kMaxCounterPad);
    if (text.size() >= pad)
        return text;
    return QString(qsizetype(pad) - text.size(), QLatin1Char('0')) + text;
}

// Gives an empty map for an invalid pattern or one that takes too long, and tells the two apart
// through `tooSlow`.
RenameMap RenameEngine::previewNames(const RenamePreset& preset, const QList<ShelfFile>& files,
                                     bool* tooSlow) {
    if (preset.useRegex && preset.isAdvanced && !preset.findText.isEmpty() &&
        !isValidPattern(preset.findText))
        return {};
    bool slow = false;
    const QStringList names = newNames(preset, files, {}, &slow);
    if (tooSlow)
        *tooSlow = slow;
    // Past this point the batch ran to its end, as no `keepGoing` was passed either. So there is
    // one name per file, and names[i] below is in range.
    if (slow)
        return {};
    RenameMap map;
    map.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        map.insert(mapKey(files[i].id), names[i]);
    return map;
}

// The position in `files` is the counter index, so the order of the list shapes the names. If
// `keepGoing` says no or time runs out, the list is shorter than `files` and holds only finished
// names; the one that hit the limit is left out.
QStringList RenameEngine::newNames(const RenamePreset& preset, const QList<ShelfFile>& files,
                                   const std::function<bool()>& keepGoing, bool* tooSlow) {
    RenamePlan plan(preset);
    QStringList names;
    names.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (keepGoing && !keepGoing())
            break;
        QString name = plan.newName(files[i], i);
        if (plan.tooSlow())
            break;
        names.append(std::move(name));
    }
    if (tooSlow)
        *tooSlow = plan.tooSlow();
    return names;
}

QString RenameEngine::applyCaseMode(const QString& name, CaseMode mode) {
    switch (mode) {
    case CaseMode::unchanged:
        return name;
    case CaseMode::lower:
        return fromIcu(toIcu(name).toLower(icu::Locale::getRoot()));
    case CaseMode::upper:
        return fromIcu(toIcu(name).toUpper(icu::Locale::getRoot()));
    case CaseMode::title: {
        // Only spaces separate words, so "foo-bar" becomes "Foo-bar". Empty parts are dropped,
        // which turns "my  trip " into "My Trip" and ensures that no word is empty.
        QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& word : words)
            word = firstUpperRestLower(word);
        return words.join(QLatin1Char(' '));
    }
    }
    // Reached only by a value outside the enumeration, which leaves the name unchanged.
    return name;
}

// "." and ".." name folders, a slash would lead into another folder, and a null character would
// end the path early in system calls.
bool RenameEngine::isValidFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

bool RenameEngine::isValidPattern(const QString& pattern) {
    return compilePattern(pattern, false) != nullptr;
}

// Look names up in a RenameMap with this same form, upper case and without braces, or the key will
// not match.
QString RenameEngine::mapKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}
