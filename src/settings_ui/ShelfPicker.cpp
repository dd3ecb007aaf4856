/*
 * Fills a combo box from the shelf list and refills it when the list changes; m_current holds the
 * choice and the shown row follows it. Code sets the choice through setCurrentShelf, which blocks
 * the box's signals, while a user's pick arrives through activated, updates m_current and emits
 * chosen.
 */
#include "settings_ui/ShelfPicker.h"

#include "model/ShelfManager.h"
#include "platform/LabelText.h"
#include "platform_ui/SymbolImage.h"
#include "settings_ui/SettingsForm.h"

#include <QSignalBlocker>

ShelfPicker::ShelfPicker(ShelfManager& manager, const QString& automaticText, QWidget* parent)
    : QComboBox(parent)
    , m_manager(manager)
    , m_automaticText(automaticText) {
    setAccessibleName(automaticText);
    SettingsForm::nameInnerControls(this);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rebuild();
    connect(&m_manager, &ShelfManager::shelvesChanged, this, &ShelfPicker::rebuild);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant data = itemData(index);
        // The automatic row carries no data, so picking it means no shelf.
        m_current = data.isValid() ? std::optional<QUuid>(data.toUuid()) : std::nullopt;
        Q_EMIT chosen(m_current);
    });
}

void ShelfPicker::rebuild() {
    // clear() drops the shown row but not m_current, from which the last line restores it.
    const QSignalBlocker blocker(this);
    clear();
    addItem(m_automaticText);
    insertSeparator(1);
    // The line before the shelves, read as what follows it.
    setItemData(1, QStringLiteral("Shelves"), Qt::AccessibleTextRole);
    for (const Shelf& shelf : m_manager.shelves())
        addItem(SymbolImage::icon(shelf.icon), LabelText::shown(shelf.name), shelf.id);
    setCurrentShelf(m_current);
}

void ShelfPicker::setCurrentShelf(const std::optional<QUuid>& id) {
    m_current = id;
    const QSignalBlocker blocker(this);
    setCurrentIndex(id ? findData(*id) : 0);
}

std::optional<QUuid> ShelfPicker::currentShelf() const {
    return m_current;
}
