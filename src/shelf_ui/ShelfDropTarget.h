#pragma once

#include <QObject>

class ShelfWindowView;

// A shelf window as a drop target and a hover area: keeps the window's `isTargeted` true while a drag
// that offers files or an image is over it, hands a drop to the shelf, and tells which shelf the pointer
// is over. Drags of Brimvale's own are refused here, since a drag cannot leave out our own windows.
class ShelfDropTarget final : public QObject {
    Q_OBJECT
public:
    // Makes `view` accept drops and watches it.
    explicit ShelfDropTarget(ShelfWindowView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShelfWindowView* m_view;
};
