#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

// Files sent to Brimvale from outside (brimvale-send, file-manager actions) land on a shelf: the default
// shelf when it exists, else the only shelf, else the first shelf named "Inbox", else a new "Inbox".
// The files are referenced, not copied, and the shelf's window is asked for. Main thread.
class FinderService final : public QObject {
    Q_OBJECT
public:
    explicit FinderService(QObject* parent = nullptr);

    // The entry point: connect ApplicationBus::filesReceived here. `paths` are absolute local paths.
    void sendToShelf(const QStringList& paths);
    // Hands the files to the shelf and asks for its window, whether or not a shelf manager lives.
    static void addFilesAndOpenShelf(const QList<QUrl>& urls, const QUuid& shelfID);

Q_SIGNALS:
    // Files arrived: the application comes forward, whatever happens to them next.
    void activationRequested();
};
