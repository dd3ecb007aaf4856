/*
 * Splits a stored shelf list in one forward pass, without building any JSON values. The scanner
 * moves a single position through the bytes, and split copies the stretches between long "files"
 * arrays into a smaller list while noting where the records of those arrays lie. These positions
 * are offsets into the original bytes, which the result therefore keeps. Any failed step gives up
 * the whole list, so a caller never gets half of one.
 */
#include "model/StoredShelfList.h"

#include <cstring>

namespace {

class Scanner {
public:
    explicit Scanner(const QByteArray& bytes)
        : m_begin(bytes.constData())
        , m_p(m_begin)
        , m_end(m_begin + bytes.size()) {}

    qsizetype at() const { return m_p - m_begin; }
    bool atEnd() const { return m_p == m_end; }
    // The end reads as a zero byte, so comparing with an expected character simply fails there.
    char peek() const { return m_p == m_end ? '\0' : *m_p; }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool take(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // After the opening quote: to just past the closing one. Most of a list is strings, so their ends
    // are searched for, not walked to.
    bool skipStringBody() {
        for (;;) {
            const void* quote = std::memchr(m_p, '"', size_t(m_end - m_p));
            if (!quote)
                return false;
            const char* q = static_cast<const char*>(quote);
            const char* b = q;
            // A quote closes the string only after an even number of backslashes: in \" the one
            // backslash escapes the quote and the search goes on behind it, in \\" the two are an
            // escaped backslash and the string ends. The walk back stops at m_p, so it never
            // leaves the string's own text.
            while (b > m_p && b[-1] == '\\')
                --b;
            m_p = q + 1;
            if ((q - b) % 2 == 0)
                return true;
        }
    }

    // One value of any kind; objects and arrays only as far as their nesting.
    bool skipValue() {
        skipSpace();
        if (m_p == m_end)
            return false;
        const char c = *m_p;
        if (c == '"') {
            ++m_p;
            return skipStringBody();
        }
        if (c == '{' || c == '[') {
            // Holds the closers still awaited, innermost last: after [{ it is ] then }, and a ]
            // arriving now fails. Nesting deeper than 64 is refused rather than written past the
            // array. Commas, colons and bare words in between are passed over unchecked.
            char stack[64];
            int depth = 0;
            while (m_p != m_end) {
                const char d = *m_p++;
                if (d == '"') {
                    if (!skipStringBody())
                        return false;
                } else if (d == '{' || d == '[') {
                    if (depth == int(sizeof stack))
                        return false;
                    stack[depth++] = d == '{' ? '}' : ']';
                } else if (d == '}' || d == ']') {
                    if (depth == 0 || stack[--depth] != d)
                        return false;
                    if (depth == 0)
                        return true;
                }
            }
            return false;
        }
        const char* start = m_p;
        // strchr also finds the terminating zero, so a zero byte ends a bare value too. Nothing
        // consumed means no value, which is how the end of [1,] is refused.
        while (m_p != m_end && !std::strchr(",]} \t\n\r", *m_p))
            ++m_p;
        return m_p != start;
    }

    // A key's text as stored (escapes left as they are).
    std::optional<QByteArrayView> key() {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_p;
        if (!skipStringBody())
            return std::nullopt;
        return QByteArrayView(start, m_p - 1 - start);
    }

private:
    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

// The records of an array whose '[' was just taken, up to and with its ']'.
bool scanRecords(Scanner& s, StoredShelfList::Files& files) {
    if (s.take(']'))
        return true;
    for (;;) {
        s.skipSpace();
        // Taken after the space and before the value, so that begins and ends frame exactly the
        // record, without space or comma.
        files.begins.append(s.at());
        if (!s.skipValue())
            return false;
        files.ends.append(s.at());
        if (s.take(']'))
            return true;
        if (!s.take(','))
            return false;
    }
}

} // namespace

// The surrounding brackets are not part of the view: with three records, from(1) runs from the
// start of the second to the end of the third. `first` must not be negative.
QByteArrayView StoredShelfList::Files::from(qsizetype first) const {
    if (first >= count())
        return {};
    return QByteArrayView(bytes).sliced(begins[first], ends.last() - begins[first]);
}

std::optional<StoredShelfList::Parts> StoredShelfList::split(const QByteArray& bytes) {
    Scanner s(bytes);
    Parts parts;
    parts.shelves.reserve(4096);
    parts.shelves.append('[');
    if (!s.take('['))
        return std::nullopt;
    if (!s.take(']')) {
        for (;;) {
            if (!s.take('{'))
                return std::nullopt;
            // Start of the stretch not yet copied to parts.shelves; one back, because take has
            // already passed the brace.
            qsizetype copied = s.at() - 1;
            std::optional<Files> deferred;
            if (!s.take('}')) {
                for (;;) {
                    const auto key = s.key();
                    if (!key || !s.take(':'))
                        return std::nullopt;
                    s.skipSpace();
                    // Once one array was left out, a second "files" in the same shelf refuses the
                    // list; otherwise its ranges could replace the first ones.
                    if (*key == "files" && deferred)
                        return std::nullopt;
                    if (*key == "files" && s.peek() == '[') {
                        const qsizetype open = s.at();
                        if (!s.take('['))
                            return std::nullopt;
                        Files files;
                        if (!scanRecords(s, files))
                            return std::nullopt;
                        // The length counts both brackets. A shorter array needs no step here:
                        // `copied` stays put, so it goes along with the next stretch.
                        if (s.at() - open >= deferredFilesBytes) {
                            // With copied 1, the array opening at 20 and ending at 300020, bytes 1
                            // to 19 are copied, then [] stands in for the array, and copying
                            // resumes at 300020.
                            parts.shelves.append(QByteArrayView(bytes).sliced(copied, open - copied));
                            parts.shelves.append("[]");
                            copied = s.at();
                            files.bytes = bytes;
                            deferred = std::move(files);
                        }
                    } else if (!s.skipValue()) {
                        return std::nullopt;
                    }
                    if (s.take('}'))
                        break;
                    if (!s.take(','))
                        return std::nullopt;
                }
            }
            parts.shelves.append(QByteArrayView(bytes).sliced(copied, s.at() - copied));
            // Appended for a shelf without a left-out array as well, so that entry i belongs to
            // shelf i.
            parts.files.append(std::move(deferred));
            if (s.take(']'))
                break;
            if (!s.take(','))
                return std::nullopt;
            parts.shelves.append(',');
        }
    }
    s.skipSpace();
    if (!s.atEnd())
        return std::nullopt;
    parts.shelves.append(']');
    return parts;
}
