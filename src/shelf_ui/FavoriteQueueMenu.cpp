/*
 * Builds its entries once, in the constructor, from the running label and the queue as they are at
 * that moment; later changes to the queue do not alter an open menu.
 */
#include "shelf_ui/FavoriteQueueMenu.h"

#include "favorites/FavoriteQueueContent.h"
#include "favorites/FavoriteRunner.h"
#include "platform/LabelText.h"

FavoriteQueueMenu::FavoriteQueueMenu(FavoriteRunner& runner, QWidget* parent)
    : QMenu(parent)
    , m_runner(&runner) {
    setObjectName(QStringLiteral("favoriteQueueMenu"));
    using Kind = FavoriteQueueContent::MenuItem::Kind;
    const QList<FavoriteQueueContent::MenuItem> items =
        FavoriteQueueContent::favoriteQueueStrip(runner.runningFavoriteLabel(), runner.favoriteQueue());
    for (const FavoriteQueueContent::MenuItem& item : items) {
        switch (item.kind) {
        case Kind::text:
            // Disabled, so the line informs but cannot be chosen.
            addAction(LabelText::escaped(item.text))->setEnabled(false);
            break;
        case Kind::separator:
            addSeparator();
            break;
        case Kind::clearQueue:
            // The menu is gone by then; what moves is the ring's badge, which springs away.
            connect(addAction(item.text), &QAction::triggered, this, [this] {
                // The guarded pointer is null if the runner was destroyed while the menu was open.
                if (m_runner)
                    m_runner->clearFavoriteQueue();
            });
            break;
        }
    }
}
