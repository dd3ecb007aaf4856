/*
 * Computes the new names on a worker thread and serves them to the table beside the current ones.
 * Changed settings raise a generation counter and start a pass. The pass posts its result back to
 * the main thread, where it is accepted if its generation is still the latest. Until then, and
 * after a pass that ran out of time, the renamed column repeats the current names.
 */
#include "tools_ui/rename/RenamePreviewModel.h"

#include "platform/DetachedWork.h"
#include "tools/rename/RenameEngine.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace {
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

// Passes hold a share of the counter, so they can still read it after the model is gone.
RenamePreviewModel::RenamePreviewModel(QList<ShelfFile> files, QObject* parent)
    : QAbstractTableModel(parent)
    , m_files(std::move(files))
    , m_generation(std::make_shared<std::atomic<quint64>>(0)) {
}

RenamePreviewModel::~RenamePreviewModel() {
    // A pass still running sees that it is no longer wanted and stops.
    ++*m_generation;
}

// Joins the settings that affect the names into one text for comparison. A setting left out here
// would not renew the preview when it changes. The separator keeps neighboring fields apart: find
// "ab" with replace "c" differs from "a" with "bc".
QString RenamePreviewModel::signature(const RenamePreset& p) {
    const QStringList fields{boolText(p.isAdvanced),
                             QString::number(p.trimHead),
                             QString::number(p.trimTail),
                             p.findText,
                             p.replaceWith,
                             boolText(p.useRegex),
                             boolText(p.caseSensitive),
                             p.caseMode,
                             p.prefix,
                             p.suffix,
                             boolText(p.useCounter),
                             p.counterPosition,
                             p.counterSep,
                             QString::number(p.counterStart),
                             QString::number(p.counterStep),
                             QString::number(p.counterPad),
                             boolText(p.keepExt)};
    return fields.join(QChar(0x1f));
}

// Trailing slashes of folders are dropped first, so "/a/Photos/" gives "Photos" and not an empty
// name. The root "/" gives an empty name.
QString RenamePreviewModel::currentName(const ShelfFile& file) {
    QString path = file.url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void RenamePreviewModel::setPreset(const RenamePreset& preset) {
    QString newSignature = signature(preset);
    // Equal settings do not start another pass, even when the last one was too slow.
    if (m_hasPreset && newSignature == m_signature)
        return;
    m_hasPreset = true;
    m_preset = preset;
    m_signature = std::move(newSignature);
    // The old results must be dropped before startPass(). With no files the pass finishes inside
    // that call, and a reset after it would undo m_complete.
    m_names.clear();
    m_complete = false;
    m_tooSlow = false;
    startPass();
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0, renamedColumn), index(int(m_files.size()) - 1, renamedColumn));
}

// Raising the counter is also what tells an older pass to stop.
void RenamePreviewModel::startPass() {
    const quint64 generation = ++*m_generation;
    if (m_files.isEmpty()) {
        finishPass(generation, {}, 0, false);
        return;
    }
    // A thread of its own: a pattern that is slow on every name must never hold up quitting.
    DetachedWork::start([guard = QPointer<RenamePreviewModel>(this), files = m_files, preset = m_preset,
                         latest = m_generation, generation] {
        const auto wanted = [&latest, generation] { return latest->load() == generation; };
        bool tooSlow = false;
        QStringList names = RenameEngine::newNames(preset, files, wanted, &tooSlow);
        // An outdated pass ends here, as does one whose list does not match the files row by row.
        // A slow pattern is let through, since the main thread has to hear of it.
        if (!wanted() || (!tooSlow && names.size() != files.size()))
            return;
        const qsizetype invalid = std::count_if(names.cbegin(), names.cend(), [](const QString& name) {
            return !RenameEngine::isValidFileName(name);
        });
        // Posted to the application object because the model may be destroyed at any moment while
        // this thread runs. The guard is tested on the main thread, where the model lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, generation, names = std::move(names), invalid, tooSlow] {
                if (guard)
                    guard->finishPass(generation, names, invalid, tooSlow);
            },
            Qt::QueuedConnection);
    });
}

void RenamePreviewModel::finishPass(quint64 generation, const QStringList& names, qsizetype invalid,
                                    bool tooSlow) {
    // Settings can change while a result waits in the event queue: if pass 4 is queued and a
    // change starts pass 5, the result of 4 is dropped here.
    if (generation != m_generation->load())
        return;
    m_tooSlow = tooSlow;
    // m_complete stays false, so no partial names appear, and namesComplete() is not emitted for
    // this pass.
    if (tooSlow) {
        Q_EMIT patternTooSlow();
        return;
    }
    m_names = names;
    m_invalidCount = invalid;
    m_complete = true;
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_files.size()) - 1, columnCount_ - 1));
    Q_EMIT namesComplete();
}

void RenamePreviewModel::setStyle(const Style& style) {
    m_style = style;
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_files.size()) - 1, columnCount_ - 1));
}

void RenamePreviewModel::setHoveredFile(const std::optional<QString>& name) {
    m_hoveredFile = name;
}

// The row must be within the file list. An unfinished pass yields the current name, which the
// other roles then treat as unchanged.
QString RenamePreviewModel::newName(int row) const {
    return m_complete ? m_names.value(row) : currentName(m_files.at(row));
}

int RenamePreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_files.size());
}

int RenamePreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RenamePreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const int row = index.row();
    const int column = index.column();
    // The arrow is answered first because it needs no file name. It also takes no hover tint.
    if (column == arrowColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("\u2192");
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            return m_style.secondary;
        default:
            return {};
        }
    }
    const QString current = currentName(m_files.at(row));
    const bool renamed = column == renamedColumn;
    switch (role) {
    case Qt::DisplayRole:
        return renamed ? newName(row) : current;
    case invalidRole:
        return renamed && !RenameEngine::isValidFileName(newName(row));
    case Qt::ForegroundRole:
        if (!renamed)
            return m_style.secondary;
        if (!RenameEngine::isValidFileName(newName(row)))
            return m_style.invalid;
        // A name the settings leave alone is dimmed like the current one, so real changes stand
        // out.
        return newName(row) == current ? m_style.secondary : m_style.primary;
    case Qt::FontRole: {
        QFont font = m_style.font;
        font.setPointSizeF(11);
        font.setWeight(renamed && newName(row) != current ? QFont::DemiBold : QFont::Normal);
        return font;
    }
    case Qt::DecorationRole:
        if (renamed && !RenameEngine::isValidFileName(newName(row)))
            return m_style.invalidIcon;
        return {};
    case Qt::ToolTipRole:
        if (renamed && !RenameEngine::isValidFileName(newName(row)))
            return QStringLiteral("Not a valid file name");
        return {};
    case Qt::BackgroundRole:
        // Hovering is matched by name, not by row, so files with the same name from different
        // folders are tinted together.
        if (m_hoveredFile && *m_hoveredFile == current) {
            QColor tint = m_style.accent;
            tint.setAlphaF(0.08f);
            return tint;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}
