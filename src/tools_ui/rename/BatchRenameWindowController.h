#pragma once

#include "tools_ui/rename/BatchRenameView.h"

#include <QObject>
#include <QPointer>

// Owns the one "Batch Rename" panel: each show closes the older panel, without applying anything, and
// builds a fresh form. Main thread only.
class BatchRenameWindowController final : public QObject {
    Q_OBJECT
public:
    static BatchRenameWindowController& shared();

    void show(const QList<ShelfFile>& files, const std::optional<RenamePreset>& initialPreset,
              BatchRenameView::ApplyHandler onApply);

    // The open panel, or null once it closed.
    QWidget* panel() const { return m_panel; }
    BatchRenameView* view() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void panelWillClose();

    QPointer<QWidget> m_panel;
};
