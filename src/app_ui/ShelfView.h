#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ShelfManager;
class ShelfRowView;

// The tray item's window: the shelf list with its header (new shelf, Input Monitoring warning), one row
// per shelf that can be dragged to a new place, and the footer (remove all behind a confirmation,
// settings, check for updates, quit). It keeps no state but the confirmation; everything else is read
// from the shelf manager, the settings and the delegate whenever it is drawn.
class ShelfView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int listWidth = 240;
    static constexpr int maximumListHeight = 220;

    struct Environment {
        // Opens the window group's window for a shelf, or brings it forward.
        std::function<void(const QUuid&)> openWindow;
        std::function<void()> openSettings;
        std::function<void()> quit;
        // Closes the window the list sits in, before a modal alert or another window takes over.
        std::function<void()> dismiss;
    };
    // Asks for a shelf's new name in place of the "Rename Shelf" alert; none when the user cancels.
    using RenamePrompt = std::function<std::optional<QString>(const QString& currentName)>;

    ShelfView(ShelfManager& manager, Environment environment, QWidget* parent = nullptr);

    void setRenamePrompt(RenamePrompt prompt) { m_renamePrompt = std::move(prompt); }

    void addNewShelf();
    void openShelf(const QUuid& id);
    void hideShelfWindow(const QUuid& id);
    void renameShelf(const QUuid& id);
    void deleteShelf(const QUuid& id);
    // Moves the shelves at `sourceOffsets` to stand, in their order, before the shelf that was at
    // `destination` (at the end when it is the number of shelves).
    void moveShelves(QList<int> sourceOffsets, int destination);
    void removeAllShelves();
    void openSettings();
    void requestInputMonitoring();
    // Runs each time the window is shown.
    void refreshOnAppear();

    bool confirmingClear() const { return m_confirmingClear; }
    void setConfirmingClear(bool confirming);
    QList<ShelfRowView*> rows() const { return m_rows; }
    // Brings the rows up to the manager and the windows as they are now: rows of new shelves are added,
    // those of removed shelves go, moved ones move, and every other row is updated in place.
    void reload();
    // Reloads now if a change came while the list was hidden.
    void reloadIfStale();
    // Paints again in the colours of the desktop's current scheme.
    void applyAppearance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildFooter(QVBoxLayout* layout);
    void updateChrome();
    void reloadWhenSeen();
    bool isShelfWindowVisible(const QUuid& id) const;
    int dropIndexAt(int y) const;
    void clearDefaultIfRemoved(const QList<QUuid>& removed);

    ShelfManager& m_manager;
    Environment m_environment;
    RenamePrompt m_renamePrompt;
    bool m_confirmingClear = false;
    bool m_stale = false;
    QList<ShelfRowView*> m_rows;
    QLabel* m_trayIcon = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_warning = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_dropIndicator = nullptr;
    QStackedWidget* m_bottom = nullptr;
    QToolButton* m_removeAll = nullptr;
    QToolButton* m_update = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QToolButton* m_quitButton = nullptr;
    QLabel* m_question = nullptr;
    QToolButton* m_cancelClear = nullptr;
    // A row being dragged to a new place.
    QPointer<ShelfRowView> m_pressedRow;
    QPoint m_pressPos;
    bool m_dragging = false;
};
