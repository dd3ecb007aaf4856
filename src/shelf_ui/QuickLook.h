#pragma once

#include "model/ShelfFile.h"

#include <QList>
#include <QUrl>

class PreviewPanel;

// Opens the one preview panel on a list of files, or closes it when it shows, whatever it shows.
class QuickLook final {
public:
    QuickLook() = delete;

    // Nothing for an empty list. `startIndex` is clamped to the list.
    static void toggleQuickLook(const QList<QUrl>& urls, int startIndex);
    static void quickLookFile(const ShelfFile& file);
    // The panel once made; none before the first opening.
    static PreviewPanel* panel();
    // The files of the latest opening, kept until the next.
    static const QList<QUrl>& activeQuickLookDataSource();
};
