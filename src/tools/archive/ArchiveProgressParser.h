#pragma once

#include "settings/SettingEnums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Reads an archive tool's running output and turns it into progress fractions below 0.98. zip and
// tar print one line per item archived (counted against the number of items of the inputs); 7zz
// redraws a percentage ("  45% 5 + dir/part4.bin"), separated by carriage returns, line feeds or
// backspaces. A line split across two reads is handled once, as soon as what it says is known.
class ArchiveProgressParser final {
public:
    ArchiveProgressParser(ArchiveFormat format, qint64 itemCount);

    // One read of the tool's output; the fractions to report, in order (often none).
    QList<double> feed(QByteArrayView bytes);

private:
    bool isSeparator(char c) const;
    bool decidedEarly(QByteArrayView piece) const;
    void handle(QByteArrayView piece, int& lines, QList<double>& fractions) const;

    ArchiveFormat m_format;
    qint64 m_itemCount;
    qint64 m_counted = 0;
    QByteArray m_tail;
    bool m_tailHandled = false;
};
