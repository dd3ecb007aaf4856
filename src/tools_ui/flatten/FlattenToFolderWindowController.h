#pragma once

#include "tools_ui/flatten/FlattenToFolderView.h"

#include <QObject>
#include <QPointer>

// Owns the one "Flatten to Folder" panel: each show closes the older panel and builds a new form whose
// choices start again from the settings. Main thread only.
class FlattenToFolderWindowController final : public QObject {
    Q_OBJECT
public:
    static FlattenToFolderWindowController& shared();

    void show(const QList<ShelfFile>& files, const QString& shelfName,
              const std::optional<FlattenPreset>& initialPreset,
              FlattenToFolderView::CompletionHandler onComplete);

    // The panel shown last (kept after it closed), or null.
    QWidget* panel() const { return m_panel; }
    FlattenToFolderView* view() const;

private:
    QPointer<QWidget> m_panel;
};
