// A Qt drop target in a process of its own for the drag-and-drop tests: copies or moves the dropped
// files into FOLDER and reports that action. Prints "READY x y w h" once shown, "DROP <uri>..." per drop.
// usage: qt_drop_target copy|move FOLDER
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
class DropTarget final : public QWidget {
public:
    DropTarget(bool move, QString folder)
        : m_move(move)
        , m_folder(std::move(folder)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("qt drop target"));
        resize(240, 160);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { take(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { take(event); }
    void dropEvent(QDropEvent* event) override {
        QByteArray line = "DROP";
        for (const QUrl& url : event->mimeData()->urls()) {
            const QString path = url.toLocalFile();
            const QString destination = QDir(m_folder).filePath(QFileInfo(path).fileName());
            if (m_move)
                QFile::rename(path, destination);
            else
                QFile::copy(path, destination);
            line += ' ' + url.toEncoded();
        }
        take(event);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }

private:
    void take(QDropEvent* event) {
        event->setDropAction(m_move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

    bool m_move;
    QString m_folder;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    DropTarget target(qstrcmp(argv[1], "move") == 0, QString::fromLocal8Bit(argv[2]));
    target.show();
    QTimer::singleShot(500, &target, [&target] {
        const QPoint origin = target.mapToGlobal(QPoint(0, 0));
        std::printf("READY %d %d %d %d\n", origin.x(), origin.y(), target.width(), target.height());
        std::fflush(stdout);
    });
    return app.exec();
}
