/*
 * Keeps a set of selected ids and the id last clicked, which anchors Shift ranges. The file list
 * is passed in on each call and not kept, so order and range come from the list the caller gives,
 * and ids missing from it are skipped when files are collected.
 */
#include "shelf/ShelfSelection.h"

#include <algorithm>

namespace {
qsizetype indexOf(const QList<ShelfFile>& files, const QUuid& id) {
    const auto it =
        std::find_if(files.cbegin(), files.cend(), [&](const ShelfFile& f) { return f.id == id; });
    return it == files.cend() ? -1 : it - files.cbegin();
}
} // namespace

void ShelfSelection::setSelectedIDs(const QSet<QUuid>& ids) {
    m_selectedIDs = ids;
    emit changed();
}

void ShelfSelection::setLastTappedID(std::optional<QUuid> id) {
    m_lastTappedID = id;
    emit changed();
}

void ShelfSelection::handleFileTap(const QUuid& id, const QList<ShelfFile>& files, bool shiftHeld) {
    // Stays -1 without Shift, without an earlier click, or when the earlier file is not in the
    // list; the click then toggles.
    const qsizetype from = shiftHeld && m_lastTappedID ? indexOf(files, *m_lastTappedID) : -1;
    const qsizetype to = from >= 0 ? indexOf(files, id) : -1;
    if (from >= 0 && to >= 0) {
        // The range works in both directions and only adds: with the last click at index 3 and
        // this one at 1, files 1 to 3 join.
        for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
            m_selectedIDs.insert(files[i].id);
    } else if (!m_selectedIDs.remove(id)) {
        // Reached only when remove found nothing, so the file was not selected before.
        m_selectedIDs.insert(id);
    }
    m_lastTappedID = id;
    emit changed();
}

void ShelfSelection::selectAll(const QList<ShelfFile>& files) {
    // An empty list keeps the present selection and emits nothing.
    if (files.isEmpty())
        return;
    m_selectedIDs.clear();
    m_selectedIDs.reserve(files.size());
    for (const ShelfFile& file : files)
        m_selectedIDs.insert(file.id);
    m_lastTappedID = files.last().id;
    emit changed();
}

QList<ShelfFile> ShelfSelection::selectedFiles(const QList<ShelfFile>& files) const {
    QList<ShelfFile> selected;
    if (m_selectedIDs.isEmpty())
        return selected;
    // Walking the list, not the set, gives the result its shelf order.
    for (const ShelfFile& file : files) {
        if (m_selectedIDs.contains(file.id))
            selected.append(file);
    }
    return selected;
}

std::optional<QList<ShelfFile>> ShelfSelection::multiDragFiles(const QList<ShelfFile>& files) const {
    if (m_selectedIDs.size() < 2)
        return std::nullopt;
    return selectedFiles(files);
}

void ShelfSelection::forget(const QSet<QUuid>& ids) {
    for (const QUuid& id : ids)
        m_selectedIDs.remove(id);
    if (m_lastTappedID && ids.contains(*m_lastTappedID))
        m_lastTappedID.reset();
    emit changed();
}
