// Starts a long video conversion and quits a moment later, as "Quit Brimvale" does while a job runs.
// usage: conversion_quit_child SOURCE OUTPUT-FOLDER
// With a third argument "audio" it converts SOURCE as audio to the end instead, says how many outputs
// it placed and quits once the notification is on its way.
#include "tools/convert/ConversionExporter.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 && arguments.size() != 4)
        return 2;
    const bool toTheEnd = arguments.size() == 4 && arguments.at(3) == QLatin1String("audio");
    ConversionRequest request;
    request.files = {ResolvedMediaFile{QUuid::createUuid(), QUrl::fromLocalFile(arguments.at(1)),
                                       toTheEnd ? MediaType::audio : MediaType::video,
                                       toTheEnd ? QStringLiteral("tone.wav") : QStringLiteral("long.mp4"),
                                       std::nullopt}};
    request.options.outputFolder = QUrl::fromLocalFile(arguments.at(2));
    request.options.audioFormat = AudioOutputFormat::m4a;
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.sourceShelfName = QStringLiteral("Clips");
    std::printf("scratch %s\n", qPrintable(request.tempFolder.toLocalFile()));
    std::fflush(stdout);
    if (toTheEnd) {
        request.onComplete = [&app](const QList<QUrl>& outputs, const QList<QUrl>&) {
            std::printf("outputs %lld\n", static_cast<long long>(outputs.size()));
            std::fflush(stdout);
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        };
        ConversionExporter::exportFiles(std::move(request));
        return app.exec();
    }
    ConversionExporter::exportFiles(std::move(request));
    QTimer::singleShot(700, &app, [] {
        std::printf("quitting\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
