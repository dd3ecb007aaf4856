#pragma once

#include "model/RenamePreset.h"
#include "model/ShelfFile.h"
#include "tools/rename/RenameOptions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

// From a shelf file's identifier (upper-case UUID text) to its new name, extension included.
using RenameMap = QHash<QString, QString>;

// Turns a rename preset and shelf files into new names. Pure computation: no disk, no state, any thread.
// Characters are user-perceived characters (grapheme clusters) wherever names are counted or trimmed.
class RenameEngine final {
public:
    RenameEngine() = delete;

    // The new name of `file` at list position `index`, from the last path component of its stored
    // `url`. Unchecked: see isValidFileName.
    static QString newName(const RenamePreset& preset, const ShelfFile& file, qint64 index);
    static QString counterString(const RenamePreset& preset, qint64 index);
    // Every file's new name, or an empty map when the preset's regular expression does not compile or is
    // too slow (then `tooSlow` says so).
    static RenameMap previewNames(const RenamePreset& preset, const QList<ShelfFile>& files,
                                  bool* tooSlow = nullptr);
    // Every file's new name in list order, the preset prepared once. `keepGoing` (optional) is asked
    // before each file; once it says no, the names made so far are returned. A regular expression too
    // slow on some name ends the list there, and `tooSlow` says so.
    static QStringList newNames(const RenamePreset& preset, const QList<ShelfFile>& files,
                                const std::function<bool()>& keepGoing = {}, bool* tooSlow = nullptr);
    static QString applyCaseMode(const QString& name, CaseMode mode);

    // Whether a new name can be given to a file in its own folder: not empty, not "." or "..", without
    // "/" and NUL. Callers show any other name as invalid and never rename to it.
    static bool isValidFileName(const QString& name);
    // Whether `pattern` compiles as the find pattern of the advanced mode.
    static bool isValidPattern(const QString& pattern);
    // How long the regular expression may work on one name, in ICU's steps (about a millisecond each):
    // a pattern that backtracks without end ("(a+)+$") stops there and counts as too slow.
    static constexpr int32_t regexTimeLimit = 250;
    // And on all names of one list together, in milliseconds.
    static constexpr qint64 regexBatchTimeMs = 3000;
    static QString patternTooSlowText() { return QStringLiteral("Pattern too slow"); }
    static QString mapKey(const QUuid& id);
};
