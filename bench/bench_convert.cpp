// Converts the same media through Brimvale's conversion job and through the `ffmpeg` program (and
// `lame` run by hand) with the same encoder settings, and prints the wall times side by side: the best of
// the runs of each, and the median of the ratios of the runs taken in pairs (each first in turn).
// usage: bench_convert [work folder] [runs=2] [photos=100] [only the cases whose name holds this]
// Pin it to one core (taskset -c N) for the cases with one encoder process (lame): given two cores of a
// shared machine, one side was seen to stay a quarter slower for a whole run, either side in turn.
#include "ScratchFolder.h"
#include "tools/convert/ConversionExporter.h"
#include "tools/convert/VideoOutputSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Any failure ends the benchmark, so a broken run never enters the figures as a fast one.
// waitForFinished() also returns false when the program cannot be started, and the program's own
// error text goes straight to this process's stderr.
void run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(program + u' ' + arguments.join(u' ')));
}

// -y lets later runs overwrite the output of earlier ones under the same name; without it ffmpeg
// would not replace an existing file unasked.
void ffmpeg(const QStringList& arguments) {
    run(QStringLiteral("/usr/bin/ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
}

// Measures wall time only, including the start of any process that `work` launches.
double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// The whole job as the shelf runs it: discovery and probing, conversion, placement.
void brimvale(const QStringList& inputs, ConversionOptions options, const QString& outputFolder) {
    // Each run starts with an empty output folder, so no result of an earlier run is in its way.
    // This clearing is part of the timed work.
    QDir(outputFolder).removeRecursively();
    QDir().mkpath(outputFolder);
    QList<ShelfFile> items;
    for (const QString& input : inputs)
        items.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(input), std::nullopt, std::nullopt});
    ConversionRequest request;
    request.files = ConversionExporter::resolveMediaFiles(items);
    // `options` is a copy, so setting the folder here leaves the settings that main() reuses for
    // every run unchanged.
    options.outputFolder = QUrl::fromLocalFile(outputFolder);
    request.options = options;
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.lamePath = ConversionExporter::lamePath();
    QEventLoop loop;
    // Stays -1 until the job reports back, a value that no number of outputs can equal.
    qsizetype placed = -1;
    // The callback refers to locals of this function, which stay alive because exec() below blocks
    // until it has run. It has to arrive while that loop is running: a quit() before exec() has no
    // effect.
    request.onComplete = [&](const QList<QUrl>& outputs, const QList<QUrl>&) {
        placed = outputs.size();
        loop.quit();
    };
    ConversionExporter::exportFiles(std::move(request));
    loop.exec();
    // A job that placed fewer files than it was given did less work, so its time could not be
    // compared.
    if (placed != inputs.size())
        qFatal("Brimvale converted %lld of %lld files", qlonglong(placed), qlonglong(inputs.size()));
}

// One row of the table: the same conversion done by both sides. The functions made in main()
// capture its locals by reference, so a Case must not outlive them.
struct Case {
    const char* name;
    std::function<void()> ours;
    std::function<void()> theirs;
    const char* peer;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Sources, profile and outputs of both sides all live in here and are removed when main()
    // returns.
    QTemporaryDir scratch(args.value(1, QDir::tempPath()) + QStringLiteral("/bench_convert-XXXXXX"));
    const QString work = scratch.path();
    // The conversions keep their scratch folders in the data folder.
    useOwnProfile(work + QStringLiteral("/profile"));
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one pair to
    // take the median of.
    const int runs = std::max(1, args.value(2, QStringLiteral("2")).toInt());
    const int photos = std::max(1, args.value(3, QStringLiteral("100")).toInt());

    std::printf("making the sources in %s…\n", qPrintable(work));
    // Both video cases read this clip. It has sound too, so each side encodes a video and an audio
    // stream.
    const QString clip = work + QStringLiteral("/clip.mp4");
    ffmpeg({"-f",        "lavfi",   "-i",       "testsrc2=size=1920x1080:rate=30:duration=30",
            "-f",        "lavfi",   "-i",       "sine=frequency=440:sample_rate=48000:duration=30",
            "-c:v",      "libx264", "-preset",  "veryfast",
            "-b:v",      "8M",      "-pix_fmt", "yuv420p",
            "-c:a",      "aac",     "-b:a",     "192k",
            "-shortest", clip});
    // 240 s of 16-bit stereo at 44.1 kHz: 44100 × 2 × 2 × 240 is about 42 MB of samples.
    const QString wav = work + QStringLiteral("/song.wav");
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=240", "-ac", "2", "-c:a",
            "pcm_s16le", wav});
    const QString shortWav = work + QStringLiteral("/short.wav");
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=120", "-ac", "2", "-c:a",
            "pcm_s16le", shortWav});
    QDir().mkpath(work + QStringLiteral("/photos"));
    // The test source has no duration of its own, so -frames:v is what ends it, after one frame
    // per photo.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3000x2000:rate=1", "-frames:v", QString::number(photos),
            "-q:v", "3", work + QStringLiteral("/photos/photo%03d.jpg")});
    QStringList photoFiles;
    // ffmpeg numbers its image files from 1, so the loop does as well, with the same padding as
    // %03d: i = 7 gives photo007.jpg.
    for (int i = 1; i <= photos; ++i)
        photoFiles.append(work + QStringLiteral("/photos/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));

    ConversionOptions h264;
    h264.videoFormat = VideoOutputFormat::h264;
    h264.videoCRF = VideoQualityCRF::high;
    h264.aacBitrate = 256;
    // The peer is given the bit rate that the exporter itself works out for this quality, so both
    // aim at the same size. The width, height and frame rate have to stay those of the clip above.
    const QString h264Rate = QString::number(
        ConversionExporter::averageBitRate(VideoOutputFormat::h264, VideoQualityCRF::high, 1920, 1080, 30));
    // Matched by the peer's "-profile:v 2" and pcm_s16le: ProRes 422 with 16-bit PCM sound. A
    // change to one side's settings needs the same change on the other, here and in the cases
    // below.
    ConversionOptions prores;
    prores.videoFormat = VideoOutputFormat::prores;
    prores.proResProfile = ProResProfile::p422;
    prores.audioFormat = AudioOutputFormat::wav;
    prores.bitDepth = AudioBitDepth::b16;
    ConversionOptions aac;
    aac.audioFormat = AudioOutputFormat::m4a;
    aac.aacBitrate = 256;
    ConversionOptions mp3;
    mp3.audioFormat = AudioOutputFormat::mp3;
    mp3.mp3Bitrate = 320;
    ConversionOptions webp;
    webp.imageFormat = ImageOutputFormat::webp;
    webp.imageQuality = 90;
    webp.preserveImageMetadata = false; // as ffmpeg, which carries no EXIF into WebP
    const QString out = work + QStringLiteral("/out");
    const QString peerOut = work + QStringLiteral("/peer");
    QDir().mkpath(peerOut);
    // For both video peers: the scale filter converts the pixels to the BT.709 matrix in limited
    // range, and the remaining options tag the stream to match.
    const QStringList bt709{"-vf",
                            "scale=out_color_matrix=bt709:out_range=tv",
                            "-color_primaries",
                            "bt709",
                            "-color_trc",
                            "bt709",
                            "-colorspace",
                            "bt709"};

    // Nothing runs while this list is built; each function does its work when the loop below calls
    // it.
    const QList<Case> cases{
        {"H.264 1080p30, 30 s", [&] { brimvale({clip}, h264, out); },
         [&] {
             ffmpeg(QStringList{"-i", clip} + bt709 +
                    QStringList{"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-b:v",
                                h264Rate, "-tag:v", "avc1", "-c:a", "aac", "-b:a", "256k",
                                peerOut + "/clip.mp4"});
         },
         "ffmpeg"},
        {"ProRes 422, 30 s", [&] { brimvale({clip}, prores, out); },
         [&] {
             ffmpeg(QStringList{"-i", clip} + bt709 +
                    QStringList{"-c:v", "prores_ks", "-profile:v", "2", "-vendor", "apl0", "-pix_fmt",
                                "yuv422p10le", "-c:a", "pcm_s16le", peerOut + "/clip.mov"});
         },
         "ffmpeg"},
        {"AAC 256k from a 4 min WAV", [&] { brimvale({wav}, aac, out); },
         [&] {
             ffmpeg({"-i", wav, "-c:a", "aac", "-b:a", "256k", peerOut + "/song.m4a"});
         },
         "ffmpeg"},
        {"MP3 320k from a 2 min WAV", [&] { brimvale({shortWav}, mp3, out); },
         [&] {
             // lame reads the WAV by itself, so this peer is a single process with no ffmpeg in
             // front of it.
             run("/usr/bin/lame", {"--quiet", "--nohist", "--noreplaygain", "--cbr", "-b", "320", shortWav,
                                   peerOut + "/short.mp3"});
         },
         "lame"},
        {"MP3 320k from a 4 min WAV", [&] { brimvale({wav}, mp3, out); },
         [&] {
             run("/usr/bin/lame",
                 {"--quiet", "--nohist", "--noreplaygain", "--cbr", "-b", "320", wav, peerOut + "/song.mp3"});
         },
         "lame"},
        {"JPEG photos to WebP q90", [&] { brimvale(photoFiles, webp, out); },
         [&] {
             // One ffmpeg process converts the whole numbered sequence, while Brimvale is handed
             // the photos as a list of separate files.
             ffmpeg({"-i", work + "/photos/photo%03d.jpg", "-c:v", "libwebp", "-quality", "90",
                     peerOut + "/photo%03d.webp"});
         },
         "ffmpeg"},
    };

    std::printf("%-28s %12s %12s %8s %13s\n", "case", "Brimvale s", "peer s", "ratio", "median pair");
    // Left out, this is an empty string, which every name contains, so all cases run. The match is
    // case-sensitive: "MP3" picks both MP3 cases, "mp3" none.
    const QString only = args.value(4);
    for (const Case& c : cases) {
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        double ours = 1e9, theirs = 1e9;
        std::vector<double> pairs;
        for (int i = 0; i < runs; ++i) {
            // Each goes first in every other pair, so neither always follows the same one.
            double peer = 0;
            double own = 0;
            // With the default of two runs, each side goes first once.
            if (i % 2 == 0) {
                peer = seconds(c.theirs);
                own = seconds(c.ours);
            } else {
                own = seconds(c.ours);
                peer = seconds(c.theirs);
            }
            theirs = std::min(theirs, peer);
            ours = std::min(ours, own);
            // Dividing within a pair compares two runs made right after each other, so a slow
            // spell of the machine tends to affect both.
            pairs.push_back(own / peer);
        }
        // Only the middle element has to be in place, so a full sort is not needed. For an even
        // count it is the upper of the two middle ones: 0.98 and 1.04 give 1.04.
        std::nth_element(pairs.begin(), pairs.begin() + qsizetype(pairs.size() / 2), pairs.end());
        // The first ratio divides best by best, which may come from different pairs. With 12 s and
        // 10 s for Brimvale against 8 s and 10 s it is 10 / 8 = 1.25, while the pairs are 1.5 and
        // 1.0 and the median column shows 1.5. Above 1, Brimvale was slower.
        std::printf("%-28s %12.2f %12.2f %7.2fx %12.3fx  (peer: %s)\n", c.name, ours, theirs, ours / theirs,
                    pairs[pairs.size() / 2], c.peer);
        std::fflush(stdout);
    }
    return 0;
}
