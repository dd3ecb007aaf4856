#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

// Files sent to Brimvale from outside (brimvale-send, file-manager actions) land on a shelf: the default
// shelf when it exists, else the only shelf, else the first shelf named "Inbox", else a new "Inbox".
// The files are referenced, not copied, and the shelf's window is asked for. Known on macOS as the
// Finder service. Main thread.
class SendToShelfService final : public QObject {
    Q_OBJECT
public:
    explicit SendToShelfService(QObject* parent = nullptr);

    // The entry point, ApplicationBus's intake. `paths` are absolute local paths. Returns how many files
    // will be added: those the shelf already holds, repeats and those beyond its limit do not count.
    int sendToShelf(const QStringList& paths);
    // Hands the files to the shelf and asks for its window, whether or not a shelf manager lives; returns
    // how many will be added.
    static qsizetype addFilesAndOpenShelf(const QList<QUrl>& urls, const QUuid& shelfID);

Q_SIGNALS:
    // Files arrived: the application comes forward, whatever happens to them next.
    void activationRequested();
};
