/*
 * Ties a plain widget to one shelf, whose id also forms its object name.
 */
#include "shelf/ShelfWindowView.h"

#include "platform/JsonCodec.h"

ShelfWindowView::ShelfWindowView(const QUuid& shelfID, QWidget* parent)
    : QWidget(parent)
    , m_shelfID(shelfID) {
    setObjectName(QStringLiteral("brimvale-shelf-") + JsonCodec::uuidString(shelfID));
}
