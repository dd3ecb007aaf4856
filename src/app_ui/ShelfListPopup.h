#pragma once

#include <QRect>
#include <QWidget>

// The window the tray item drops: a frameless popup around the shelf list, under the tray icon (above
// it when the icon sits at the bottom of the screen), or at the pointer when the icon's place is unknown.
class ShelfListPopup final : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("brimvale-shelf-list");

    explicit ShelfListPopup(QWidget* content, QWidget* parent = nullptr);

    // Shows the popup by the icon at `iconGeometry` (Qt coordinates); an empty rectangle means the pointer.
    void popUp(const QRect& iconGeometry);
    // Where popUp() puts a popup of `size` for the icon at `icon` on a screen whose usable area is
    // `available`.
    static QPoint placement(const QRect& icon, QSize size, const QRect& available);

    // Whether the popup closed within the last moment: a click on the tray icon that closed the popup
    // must not open it again.
    bool justClosed() const;

Q_SIGNALS:
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    qint64 m_hiddenAtMs = -1;
    QRect m_anchor;
};
