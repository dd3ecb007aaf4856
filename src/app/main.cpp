/*
 * Starts the program: claims the bus name, then shows a tray icon with a Quit command and runs the
 * event loop. The claim comes first, so a start that hands over exits without showing an icon.
 */
#include "app/ApplicationBus.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimvale"));
    // The program lives in the tray, so closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Brimvale per user session: a second start asks the first to reopen and leaves at once.
    ApplicationBus bus;
    switch (bus.claimOrHandOver()) {
    case ApplicationBus::Claim::HandedOver:
        return 0;
    case ApplicationBus::Claim::Failed:
        std::fprintf(stderr, "brimvale: another Brimvale holds the session bus name but does not answer\n");
        return 1;
    case ApplicationBus::Claim::NoBus:
        std::fprintf(stderr, "brimvale: no session bus; other programs cannot send files to Brimvale\n");
        break;
    case ApplicationBus::Claim::Owned:
        break;
    }

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("folder")));
    QMenu menu;
    menu.addAction(QStringLiteral("Quit Brimvale"), &app, &QApplication::quit);
    // The tray icon does not take ownership; the menu lives on main()'s stack until exec()
    // returns.
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("Brimvale"));
    tray.show();
    return QApplication::exec();
}
