#pragma once

#include <QComboBox>
#include <QUuid>

#include <optional>

class ShelfManager;

// A choice of shelf: the automatic row (no shelf), a divider, then one row per shelf in list order
// with its icon and name. Follows the shelf list as it changes; `chosen` reports the user's picks only.
class ShelfPicker final : public QComboBox {
    Q_OBJECT
public:
    ShelfPicker(ShelfManager& manager, const QString& automaticText, QWidget* parent = nullptr);

    // Shows `id`; an id of no listed shelf shows no row, and the setting keeps its value.
    void setCurrentShelf(const std::optional<QUuid>& id);
    std::optional<QUuid> currentShelf() const;

Q_SIGNALS:
    void chosen(const std::optional<QUuid>& id);

private:
    void rebuild();

    ShelfManager& m_manager;
    QString m_automaticText;
    std::optional<QUuid> m_current;
};
