/*
 * Cuts a tool's output into pieces at separators and reads each piece by format. feed() joins the
 * kept tail to the new bytes and hands each complete piece to handle(). The unfinished last piece
 * goes there too once decidedEarly() finds its meaning settled, and a flag kept with the tail
 * stops it from counting again when its separator arrives.
 */
#include "tools/archive/ArchiveProgressParser.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double maxRunningFraction = 0.98;
// A tool that never ends its line must not make the buffer grow without bound.
constexpr qsizetype maxTail = 64 * 1024;

QByteArrayView trimmedSpacesAndTabs(QByteArrayView piece) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!piece.isEmpty() && blank(piece.front()))
        piece = piece.sliced(1);
    while (!piece.isEmpty() && blank(piece.back()))
        piece.chop(1);
    return piece;
}

} // namespace

ArchiveProgressParser::ArchiveProgressParser(ArchiveFormat format, qint64 itemCount)
    : m_format(format)
    , m_itemCount(itemCount) {
}

bool ArchiveProgressParser::isSeparator(char c) const {
    if (m_format == ArchiveFormat::sevenZip)
        return c == '\n' || c == '\r' || c == '\b';
    return c == '\n';
}

bool ArchiveProgressParser::decidedEarly(QByteArrayView piece) const {
    switch (m_format) {
    case ArchiveFormat::zip:
        return piece.contains("adding:");
    case ArchiveFormat::tarGz:
        return !piece.isEmpty();
    case ArchiveFormat::sevenZip:
        // Spaces at the ends don't count, so "  4" still waits, as it may become "45%"; "45% 5"
        // has a complete first word.
        return trimmedSpacesAndTabs(piece).contains(' ');
    }
    return false;
}

void ArchiveProgressParser::handle(QByteArrayView piece, int& lines, QList<double>& fractions) const {
    switch (m_format) {
    case ArchiveFormat::zip:
        if (piece.contains("adding:"))
            ++lines;
        return;
    case ArchiveFormat::tarGz:
        if (!piece.isEmpty())
            ++lines;
        return;
    case ArchiveFormat::sevenZip: {
        QByteArrayView word = trimmedSpacesAndTabs(piece);
        if (const qsizetype space = word.indexOf(' '); space >= 0)
            word = word.first(space);
        if (!word.endsWith('%'))
            return;
        bool ok = false;
        const double percent = word.chopped(1).toByteArray().toDouble(&ok);
        // 0% gives 0.1, 45% gives 0.505, and 100% is held at 0.98.
        if (ok && std::isfinite(percent))
            fractions.append(std::clamp(0.1 + 0.9 * percent / 100.0, 0.0, maxRunningFraction));
        return;
    }
    }
}

QList<double> ArchiveProgressParser::feed(QByteArrayView bytes) {
    QList<double> fractions;
    // Line counts are divided by the item count, so without one there is nothing to report; 7z
    // output carries its own percentage.
    if (m_format != ArchiveFormat::sevenZip && m_itemCount <= 0)
        return fractions;

    QByteArray data = m_tail;
    data.append(bytes);
    int lines = 0;
    bool handled = m_tailHandled; // of the piece that starts the data
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (!isSeparator(data.at(i)))
            continue;
        if (!handled)
            handle(QByteArrayView(data).sliced(start, i - start), lines, fractions);
        // The carried flag belongs to the first piece only.
        handled = false;
        start = i + 1;
    }
    m_tail = data.sliced(start);
    if (!handled && decidedEarly(m_tail)) {
        handle(m_tail, lines, fractions);
        handled = true;
    }
    // Marking the dropped tail as handled makes the rest of that line be skipped up to its
    // separator.
    if (m_tail.size() > maxTail) {
        m_tail.clear();
        handled = true;
    }
    m_tailHandled = handled;

    if (lines > 0) {
        m_counted += lines;
        // One read gives at most one counted fraction: 3 lines of 4 items give 0.75.
        fractions.append(std::min(double(m_counted) / double(m_itemCount), maxRunningFraction));
    }
    return fractions;
}
