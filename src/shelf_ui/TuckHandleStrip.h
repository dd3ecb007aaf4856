#pragma once

#include "model/TuckEdge.h"
#include "settings/AppTheme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class ShelfWindowView;
class TuckHandleProgressMini;

// What a tucked shelf shows while collapsed into its 24-wide strip: the shelf's colour, its name running
// along the strip, the number of files and the job's small badge. It takes no clicks of its own: the
// pointer on the strip makes the tuck manager peek the window.
class TuckHandleStrip final : public QWidget {
    Q_OBJECT
public:
    explicit TuckHandleStrip(ShelfWindowView* view, QWidget* parent);

    void refresh();
    // The length of the label row along a strip of height h.
    static qreal labelRowLength(qreal h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the strip draws.
    struct Look {
        QString name;
        qsizetype count = 0;
        QColor color;
        std::optional<TuckEdge> edge;
        AppTheme theme = AppTheme::system;
        bool operator==(const Look&) const = default;
    };
    void placeBadge();

    ShelfWindowView* m_view;
    TuckHandleProgressMini* m_progress;
    std::optional<Look> m_look;
};
