#pragma once

#include "tutorial_ui/DemoTimeline.h"
#include "tutorial_ui/MockView.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>
#include <vector>

// A shelf card whose rows can be selected and lifted as for a drag; its count is the selection's.
class SelectionShelfCard final : public MockView {
    Q_OBJECT
    Q_PROPERTY(QVariantList selected READ selectedList)
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(bool liftSelection READ liftSelection)
public:
    struct Row {
        QUuid id = QUuid::createUuid();
        QString name;
        QString icon;
        QColor tint;
    };
    static Row row(const QString& name, const QString& icon, const QColor& tint) {
        return {QUuid::createUuid(), name, icon, tint};
    }

    SelectionShelfCard(QString title, QString icon, QColor color, QList<Row> rows, qreal width,
                       QWidget* parent = nullptr);

    QSet<int> selected() const { return m_selected; }
    QVariantList selectedList() const;
    void setSelected(const QSet<int>& selected);
    // Selected positions, rows or not.
    int count() const { return int(m_selected.size()); }
    bool liftSelection() const { return m_lift; }
    void setLiftSelection(bool lift);
    // Where the row's entry is drawn now, for the tests of the lift.
    QRectF entryRect(int position) const;

    int shadowMargin() const override { return 16; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QString m_title;
    QString m_icon;
    QColor m_color;
    QList<Row> m_rows;
    qreal m_width;
    QSet<int> m_selected;
    bool m_lift = false;
    std::vector<std::unique_ptr<DemoValue>> m_rowSelection;
    DemoValue m_liftValue{0};
};
