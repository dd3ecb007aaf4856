#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AppSettings;
class HotkeyRecorderView;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class ShelfManager;

// The settings window's "Shortcuts" tab: the four application-wide hot keys, one hot key per shelf,
// whether a flown shelf stays at the pointer, and the default shortcuts. Every change is stored at once
// and registers the hot keys again (through the settings). Follows the live shelf manager's list.
class ShortcutsPane final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsPane(AppSettings& settings, QWidget* parent = nullptr);

    // The per-shelf recorders, in shelf order.
    const QList<HotkeyRecorderView*>& shelfRecorders() const { return m_shelfRecorders; }

private:
    void rebuildShelfRows();
    void refreshRecorders();
    void applyAppearance();

    AppSettings& m_settings;
    QPointer<ShelfManager> m_manager;
    QList<HotkeyRecorderView*> m_globalRecorders;
    QList<HotkeyRecorderView*> m_shelfRecorders;
    QVBoxLayout* m_shelfRows = nullptr;
    QLabel* m_noShelves = nullptr;
    QCheckBox* m_hold = nullptr;
    QList<QLabel*> m_shelfIcons;
};
