/*
 * Hands the favourites code two functions: one that sounds the desktop beep, one that copies a
 * secret.
 */
#include "app_ui/GuiServiceWiring.h"

#include "favorites/FavoriteRunner.h"
#include "favorites/FavoriteToolRuns.h"
#include "platform_ui/SecretClipboard.h"

#include <QApplication>

void GuiServiceWiring::connectFavorites() {
    FavoriteRunner::setFailureBeep([] { QApplication::beep(); });
    FavoriteToolRuns::setSecretClipboard(&SecretClipboard::copy);
}
