#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimvale"));
    QApplication::setQuitOnLastWindowClosed(false);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("folder")));
    QMenu menu;
    menu.addAction(QStringLiteral("Quit Brimvale"), &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("Brimvale"));
    tray.show();
    return QApplication::exec();
}
