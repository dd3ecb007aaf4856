#pragma once

#include "model/ShelfFile.h"

#include <QList>
#include <QUrl>

class PreviewPanel;
class QWidget;

// Opens the one preview panel on a list of files, or closes it when it shows, whatever it shows.
class QuickLook final {
public:
    QuickLook() = delete;

    // Nothing for an empty list. `startIndex` is clamped to the list. When the panel closes, the window
    // of `origin` (the shelf it was opened from) takes the focus back.
    static void toggleQuickLook(const QList<QUrl>& urls, int startIndex, QWidget* origin = nullptr);
    static void quickLookFile(const ShelfFile& file, QWidget* origin = nullptr);
    // The panel once made; none before the first opening.
    static PreviewPanel* panel();
    // The files of the latest opening, kept until the next.
    static const QList<QUrl>& activeQuickLookDataSource();
};
