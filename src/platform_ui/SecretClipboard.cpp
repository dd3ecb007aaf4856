/*
 * Offers a text on the clipboard under a secrecy mark and schedules its removal.
 */
#include "platform_ui/SecretClipboard.h"

#include "platform/Scheduler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SecretClipboard::copy(const QString& secret) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData; // the clipboard takes ownership
    data->setText(secret);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
    // Each copy has its own check holding its own secret, so an earlier check leaves a newer,
    // different secret alone.
    Scheduler::shared().after(clearDelayMs, clipboard, [clipboard, secret] {
        if (clipboard->text() == secret)
            clipboard->clear();
    });
}
