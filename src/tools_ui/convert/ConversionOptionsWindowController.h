#pragma once

#include "model/ConversionPreset.h"
#include "model/ShelfFile.h"
#include "shelf/ShelfProgressState.h"
#include "tools_ui/convert/ConversionOptionsView.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Owns the one "Convert Files" panel: each show closes the older panel, scans the chosen items for
// media on a thread of its own while the panel shows its scanning view, then shows the options or says
// that nothing convertible was found. Main thread only.
class ConversionOptionsWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int contentWidth = 480;
    static constexpr int maximumContentHeight = 700;

    static ConversionOptionsWindowController& shared();

    // Returns at once; the scan and the change of content come later.
    void show(const QList<ShelfFile>& files, const QString& shelfName, ShelfProgressState* progressState,
              ConversionOptionsView::CompletionHandler onComplete,
              const std::optional<ConversionPreset>& initialPreset);

    // The panel shown last (kept after it closed), or null.
    QWidget* panel() const { return m_panel; }
    ConversionOptionsView* view() const;
    // The content height a measured height gets.
    static int contentHeight(int measured);

    static QString noMediaTitle();
    static QString noMediaText();

private:
    void scanEnded(QWidget* panel, QList<ResolvedMediaFile> found, const QString& shelfName,
                   ShelfProgressState* progressState, ConversionOptionsView::CompletionHandler onComplete,
                   const std::optional<ConversionPreset>& initialPreset);

    static void fitPanel(QWidget* panel, QWidget* view);

    QPointer<QWidget> m_panel;
};
