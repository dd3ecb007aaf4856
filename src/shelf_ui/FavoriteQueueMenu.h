#pragma once

#include <QMenu>
#include <QPointer>

class FavoriteRunner;

// The context menu of the header's ring: the running favourite, the first waiting runs and
// "Clear Queue". Built afresh each time it opens; empty when nothing runs or waits.
class FavoriteQueueMenu final : public QMenu {
    Q_OBJECT
public:
    explicit FavoriteQueueMenu(FavoriteRunner& runner, QWidget* parent = nullptr);

private:
    QPointer<FavoriteRunner> m_runner;
};
