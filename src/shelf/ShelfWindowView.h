#pragma once

#include <QUuid>
#include <QWidget>

// The whole content of one shelf window, one per window for the life of that window.
class ShelfWindowView final : public QWidget {
    Q_OBJECT
public:
    explicit ShelfWindowView(const QUuid& shelfID, QWidget* parent = nullptr);

    QUuid shelfID() const { return m_shelfID; }

private:
    QUuid m_shelfID;
};
