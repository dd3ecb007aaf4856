#pragma once

#include <QStyledItemDelegate>

// Paints one media file: the kind's symbol, the name shortened in the middle and the duration on the
// first line, the description chips under the name on the second.
class MediaFileRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MediaFileRowDelegate(bool dark, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_dark;
};
