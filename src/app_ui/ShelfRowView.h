#pragma once

#include "model/Shelf.h"
#include "settings/KeyCombo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;

// One row of the shelf list: the shelf's visibility dot, icon and name, file count, default star and
// shortcut badge, a remove button while the pointer is over it, and its context menu. It owns only its
// hover state; the list supplies the actions.
class ShelfRowView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpen;
        std::function<void()> onClose;
        std::function<void()> onRename;
        std::function<void()> onDelete;
    };
    // Asks for a shelf's combination (Save, Clear, Cancel) and calls the completion on Save.
    using ShortcutAlert = std::function<void(const Shelf& shelf, std::optional<KeyCombo> current,
                                             std::function<void(std::optional<KeyCombo>)> completion)>;

    ShelfRowView(const Shelf& shelf, bool isVisible, Actions actions, QWidget* parent = nullptr);

    // The alert of the hot-key subsystem; without one, shortcuts cannot be edited from the list.
    static void setShortcutAlert(ShortcutAlert alert);

    // Shows `shelf` as it is now, in place: the hover state, and a context menu that is open, stay.
    void setShelf(const Shelf& shelf, bool isVisible);
    // Paints again in the colours of the desktop's current scheme.
    void applyAppearance();

    // The shelf as last set, without its files.
    const Shelf& shelf() const { return m_shelf; }
    bool isShelfVisible() const { return m_isVisible; }
    bool isHovering() const { return m_isHovering; }
    void handleHover(bool hovering);
    // Sets the hover state from where the pointer is now: a menu or a drag that held the pointer hid
    // the leave event.
    void followPointer();
    // A new menu, owned by the caller, with the items the current settings call for.
    QMenu* contextMenuItems();

    void editShortcut();
    void clearShortcut();
    void setAsDefault();
    void removeAsDefault();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<KeyCombo> combo() const;
    void updateFromSettings();
    void applyShelf();

    Shelf m_shelf;
    qsizetype m_fileCount = 0;
    bool m_isVisible;
    Actions m_actions;
    bool m_isHovering = false;
    QColor m_color;
    QLabel* m_handle;
    QToolButton* m_dot;
    QToolButton* m_name;
    QLabel* m_count;
    QLabel* m_star;
    QLabel* m_badge;
    QToolButton* m_remove;
};
