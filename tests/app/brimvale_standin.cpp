// Stands in for brimvale when brimvale-send starts it: owns Brimvale's bus name with the real bus
// object, writes the paths it receives to the file named by its argument, then ends.
#include "app/ApplicationBus.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString record = QCoreApplication::arguments().value(1);
    ApplicationBus bus;
    if (record.isEmpty() || bus.claimOrHandOver() != ApplicationBus::Claim::Owned)
        return 1;
    QObject::connect(&bus, &ApplicationBus::filesReceived, &app, [record](const QStringList& paths) {
        QFile file(record);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QTimer::singleShot(30'000, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
