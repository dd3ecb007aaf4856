#pragma once

#include "model/ShelfFile.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

// The click selection of one shelf window: never stored, lost when the window closes.
class ShelfSelection final : public QObject {
    Q_OBJECT
public:
    explicit ShelfSelection(QObject* parent = nullptr)
        : QObject(parent) {}

    const QSet<QUuid>& selectedIDs() const { return m_selectedIDs; }
    void setSelectedIDs(const QSet<QUuid>& ids);
    std::optional<QUuid> lastTappedID() const { return m_lastTappedID; }
    void setLastTappedID(std::optional<QUuid> id);

    bool isFileSelected(const QUuid& id) const { return m_selectedIDs.contains(id); }
    // A click on `id`: with Shift after an earlier click, the range between both joins the selection;
    // otherwise the file is toggled. Either way it becomes the last clicked one.
    void handleFileTap(const QUuid& id, const QList<ShelfFile>& files, bool shiftHeld);
    // Every file, the last one as the last clicked; nothing for no files.
    void selectAll(const QList<ShelfFile>& files);
    // The selected files in shelf order while two or more are selected.
    std::optional<QList<ShelfFile>> multiDragFiles(const QList<ShelfFile>& files) const;
    QList<ShelfFile> selectedFiles(const QList<ShelfFile>& files) const;
    // Files that left the shelf leave the selection and the last-clicked mark.
    void forget(const QSet<QUuid>& ids);

Q_SIGNALS:
    void changed();

private:
    QSet<QUuid> m_selectedIDs;
    std::optional<QUuid> m_lastTappedID;
};
