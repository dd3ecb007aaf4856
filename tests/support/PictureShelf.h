#pragma once

#include "model/ShelfManager.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <memory>

// One shelf "Inbox" holding one small picture, in a model of the test's own: what the tool windows and
// dialogs are opened on. Call make() from initTestCase and reset() from cleanupTestCase.
struct PictureShelf {
    QTemporaryDir dir;
    std::unique_ptr<ShelfManager> manager;
    QUuid id;
    QList<ShelfFile> files;

    void make() {
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath(QStringLiteral("photo.png"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        files = {{QUuid::createUuid(), QUrl::fromLocalFile(picture), std::nullopt, std::nullopt}};
        manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        shelf.files = files;
        id = shelf.id;
        manager->appendShelf(shelf);
    }

    void reset() { manager.reset(); }
};
