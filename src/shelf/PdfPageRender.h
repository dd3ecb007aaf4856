#pragma once

#include <QImage>
#include <QString>

// The first page of a PDF, drawn by a separate program (brimvale-pdf-page) under a time limit: a
// malformed file can keep the PDF engine busy for good (a page tree that contains itself), and only a
// process can be stopped then. The engine is not safe to leave running in a thread either: it holds one
// lock for every document of the process.
namespace PdfPageRender {

inline constexpr int defaultTimeLimitMs = 5000;
inline constexpr char helperName[] = "brimvale-pdf-page";
// Helpers that run at once; more callers wait for a turn. A hostile PDF costs its helper hundreds of
// megabytes, and a grid of them must not start one each.
inline constexpr int maximumHelpers = 2;

// Fits `edge` pixels, on white paper. Null when the file is no readable PDF or the drawing took longer
// than the time limit. Safe on any thread; waits for the helper, so never on the main thread.
QImage firstPage(const QString& path, int edge);

int timeLimitMs();
void setTimeLimitMs(int ms);

} // namespace PdfPageRender
