#pragma once

#include "shelf/ShelfProgressState.h"
#include "tools_ui/archive/ZipOptionsView.h"

#include <QObject>
#include <QPointer>

// Owns the one "Export Options" panel: each show closes the older panel and builds a new form whose
// choices start again from the settings. Main thread only.
class ZipOptionsWindowController final : public QObject {
    Q_OBJECT
public:
    static ZipOptionsWindowController& shared();

    void show(const QList<ShelfFile>& files, const QString& named, ShelfProgressState* progressState,
              const std::optional<ArchivePreset>& initialPreset,
              ZipOptionsView::CompletionHandler onComplete);

    // The panel shown last (kept after it closed), or null.
    QWidget* panel() const { return m_panel; }
    ZipOptionsView* view() const;

private:
    QPointer<QWidget> m_panel;
};
