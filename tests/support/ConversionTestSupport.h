/*
 * Builds conversion requests from plain paths, runs them through the exporter and collects what
 * their callbacks report. The wait spins the event loop, so callbacks delivered through it can
 * arrive. Separately, a small D-Bus object takes the notification service's name and keeps each
 * message for the test to compare.
 */
#pragma once

// Runs conversion jobs to their end in a test, and a notification server that records what it is sent.
#include "platform/DesktopNotifier.h"
#include "tools/convert/ConversionExporter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QFile>
#include <QTest>

// Both flags still false after a wait means that the job timed out.
struct JobRun {
    bool completed = false;
    bool cancelled = false;
    QList<QUrl> outputs;
    QList<QUrl> sources;
};

// Starts the job and waits for its end (at most two minutes: video under the sanitizers is slow).
inline std::shared_ptr<JobRun> runJob(ConversionRequest request, bool wait = true) {
    // The callbacks share ownership, so a job that ends after the wait has given up, or that was
    // never waited for, still writes into live memory.
    auto run = std::make_shared<JobRun>();
    // Replaces whatever callbacks the request already carried.
    request.onComplete = [run](const QList<QUrl>& outputs, const QList<QUrl>& sources) {
        run->completed = true;
        run->outputs = outputs;
        run->sources = sources;
    };
    request.onCancel = [run] { run->cancelled = true; };
    ConversionExporter::exportFiles(std::move(request));
    if (wait)
        (void)QTest::qWaitFor([&] { return run->completed || run->cancelled; }, 120000);
    return run;
}

inline QList<ShelfFile> shelfFiles(const QStringList& paths) {
    QList<ShelfFile> files;
    for (const QString& path : paths)
        files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
    return files;
}

// Each call asks for a temporary folder anew. The files are resolved first, so the request may
// hold something other than the paths given.
inline ConversionRequest requestFor(const QStringList& paths, const ConversionOptions& options) {
    ConversionRequest request;
    request.files = ConversionExporter::resolveMediaFiles(shelfFiles(paths));
    request.options = options;
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.lamePath = ConversionExporter::lamePath();
    request.sourceShelfName = QStringLiteral("Photos");
    return request;
}

// Creates missing parent folders and overwrites an existing file; a short write counts as failure.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, just like an empty one.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A desktop notification server on the test's private session bus.
class RecordingNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QPair<QString, QString>> received; // title, body

    // A named connection of its own keeps the server apart from the default session connection.
    // The object is registered before the service name, so whoever sees the name also finds the
    // object.
    RecordingNotificationServer()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("recording-server"))) {
        m_bus.registerObject(DesktopNotifier::objectPath, this, QDBusConnection::ExportScriptableSlots);
        m_bus.registerService(DesktopNotifier::serviceName);
    }
    ~RecordingNotificationServer() override {
        m_bus.unregisterService(DesktopNotifier::serviceName);
        m_bus.unregisterObject(DesktopNotifier::objectPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("recording-server"));
    }

public Q_SLOTS:
    // The parameter types form the D-Bus signature callers must match, and only scriptable slots
    // are exported. The ids returned run 1, 2, 3 and so on, never 0; a replacing notification is
    // recorded as a further entry.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int) {
        received.append({summary, body});
        return uint(received.size());
    }

private:
    QDBusConnection m_bus;
};
