/*
 * Hands the favorites code its failure beep and its clipboard copy for secrets as callables.
 */
#include "app/ServiceWiring.h"

#include "favorites/FavoriteRunner.h"
#include "favorites/FavoriteToolRuns.h"
#include "platform_ui/SecretClipboard.h"

#include <QApplication>

void ServiceWiring::connectFavorites() {
    FavoriteRunner::setFailureBeep([] { QApplication::beep(); });
    FavoriteToolRuns::setSecretClipboard(&SecretClipboard::copy);
}
