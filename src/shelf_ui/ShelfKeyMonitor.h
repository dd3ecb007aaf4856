#pragma once

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class QKeyEvent;

// The keys a shelf answers while the pointer is over its window: Ctrl+V pastes, Ctrl+A selects every
// file, Space toggles Quick Look. An application event filter, one per shelf window; it acts only for
// the shelf under the pointer and never while a text input has the focus (a shelf being renamed takes
// its space), and passes every other key on.
class ShelfKeyMonitor final : public QObject {
    Q_OBJECT
public:
    enum class Key { other, paste, selectAll, quickLook };
    using Action = std::function<void()>;

    ShelfKeyMonitor(const QUuid& shelfID, QObject* parent = nullptr);

    void setPasteAction(Action action) { m_paste = std::move(action); }
    void setSelectAllAction(Action action) { m_selectAll = std::move(action); }
    void setQuickLookAction(Action action) { m_quickLook = std::move(action); }

    // The shelf whose window the pointer is over; none when it is over no shelf window.
    static std::optional<QUuid>& currentPasteTargetShelfID();
    // The pointer moved over the shelf's window (`active`) or left it.
    static void handleShelfHover(const QUuid& shelfID, bool active);

    static Key keyOf(const QKeyEvent& event);
    static bool focusIsTextInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Key keyForShelf(const QEvent* event) const;

    QUuid m_shelfID;
    Action m_paste;
    Action m_selectAll;
    Action m_quickLook;
};
