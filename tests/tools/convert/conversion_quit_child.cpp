// Starts a long video conversion and quits a moment later, as "Quit Brimvale" does while a job runs.
// usage: conversion_quit_child SOURCE OUTPUT-FOLDER
#include "tools/convert/ConversionExporter.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    ConversionRequest request;
    request.files = {ResolvedMediaFile{QUuid::createUuid(), QUrl::fromLocalFile(arguments.at(1)),
                                       MediaType::video, QStringLiteral("long.mp4"), std::nullopt}};
    request.options.outputFolder = QUrl::fromLocalFile(arguments.at(2));
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.sourceShelfName = QStringLiteral("Clips");
    std::printf("scratch %s\n", qPrintable(request.tempFolder.toLocalFile()));
    ConversionExporter::exportFiles(std::move(request));
    QTimer::singleShot(700, &app, [] {
        std::printf("quitting\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
