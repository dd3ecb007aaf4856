#pragma once

#include "tutorial_ui/DemoTimeline.h"
#include "tutorial_ui/MockView.h"

#include <QList>
#include <QUuid>

// A miniature shelf: header, count and the list of its files, or "Drop files here..." when empty.
class MiniShelf final : public MockView {
    Q_OBJECT
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QStringList fileNames READ fileNames)
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(bool highlightDrop READ highlightDrop)
public:
    struct MiniFile {
        QUuid id = QUuid::createUuid();
        QString name;
        QString icon;
    };
    static MiniFile file(const QString& name, const QString& icon) {
        return {QUuid::createUuid(), name, icon};
    }

    MiniShelf(QString name, QString icon, QColor color, qreal width, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const QColor& color);
    QList<MiniFile> files() const { return m_files; }
    void setFiles(const QList<MiniFile>& files);
    // Adds a file, with a new identifier, at the end of the list.
    void appendFile(const QString& name, const QString& icon);
    QStringList fileNames() const;
    int count() const { return int(m_files.size()); }
    bool highlightDrop() const { return m_highlightDrop; }
    void setHighlightDrop(bool on);

    int shadowMargin() const override { return 16; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QString m_name;
    QString m_icon;
    QColor m_color;
    qreal m_width;
    QList<MiniFile> m_files;
    bool m_highlightDrop = false;
    DemoValue m_highlight{0};
};
