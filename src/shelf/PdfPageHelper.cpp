// brimvale-pdf-page EDGE PARENT-PID: draws the first page of the PDF on standard input, fitted to EDGE
// pixels, as PNG on standard output; exit status 0 when it did. Started by PdfPageRender, which stops it
// when it takes too long; it also ends with that process. It links Qt alone, so that it starts quickly.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {
// The PDF that `name` opens, its first page as PNG on `output`.
bool renderFirstPage(const QString& name, int edge, QIODevice& output) {
    QPdfDocument document;
    if (document.load(name) != QPdfDocument::Error::None || document.pageCount() < 1)
        return false;
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return false;
    const QSize size = page.scaled(edge, edge, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    const QImage image = document.render(0, size);
    if (image.isNull())
        return false;
    // Pages are drawn on nothing: give them their paper.
    QImage paper(image.size(), QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    painter.end();
    QImageWriter writer(&output, "png");
    return writer.write(paper);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above.
    if (QByteArray(argv[2]).toLongLong() != qint64(::getppid()))
        return 3;
    QCoreApplication app(argc, argv);
    const int edge = QByteArray(argv[1]).toInt();
    if (edge < 1 || edge > 4096)
        return 2;
    QFile output;
    if (!output.open(STDOUT_FILENO, QIODevice::WriteOnly))
        return 1;
    return renderFirstPage(QStringLiteral("/proc/self/fd/0"), edge, output) && output.flush() ? 0 : 1;
}
