#pragma once

#include "tutorial_ui/DemoTimeline.h"
#include "tutorial_ui/MockView.h"
#include "tutorial_ui/TutorialColors.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <functional>

// A demonstration in a topic's page: fixed sample state and one script that plays each time the view
// comes on screen. It runs only while shown: hiding drops the steps still to come and ends every move,
// and the next showing starts again from the start state.
class Demonstration : public QWidget {
    Q_OBJECT
public:
    explicit Demonstration(QWidget* parent = nullptr);

    // The demonstration's state field of that name (as the script last set it).
    QVariant state(const QString& field) const { return m_state.value(field); }
    // The value on screen now, between the old and the new state while a move runs.
    double shown(const QString& field) const;
    bool isPlaying() const { return m_timeline.pendingCount() > 0 || anyMoving(); }

protected:
    // Sets the start state (fields through initState) and plans the script on timeline().
    virtual void reset() = 0;
    virtual void plan() = 0;
    // Brings the child views up to the state and the values shown.
    virtual void sync() {}

    DemoTimeline& timeline() { return m_timeline; }
    void initState(const QString& field, const QVariant& value);
    // Changes a field with a motion: numbers and Booleans (0 or 1) are shown moving along it.
    void setState(const QString& field, const QVariant& value, Motion motion = Motion::none());
    // Changes a field now and shows it moving along `motion` from `delay` seconds after the start; for
    // plan(), like a change whose animation waits.
    void setStateDelayed(const QString& field, const QVariant& value, double delay, Motion motion);
    // Plans one change of a field for its time.
    void change(double seconds, const QString& field, const QVariant& value, Motion motion = Motion::none());
    bool flag(const QString& field) const { return m_state.value(field).toBool(); }

    // Puts a child with its centre (its content's centre, for a miniature view) at `centre`.
    static void place(QWidget* child, QPointF centre);
    // The size of a miniature view's content, without the room for its shadow.
    static QSizeF contentSize(const QWidget* child);
    // Appends one character of `text` to the string field at each step, the first at `start`.
    void type(const QString& field, const QString& text, double start, double interval);

    // A layer over the whole demonstration, above the children made before it.
    QWidget* addLayer(std::function<void(QPainter&, const QRectF&)> paint);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restart();
    void refresh();
    void refreshSoon();
    bool anyMoving() const;

    DemoTimeline m_timeline;
    QHash<QString, QVariant> m_state;
    QHash<QString, DemoValue*> m_values;
    QList<QWidget*> m_layers;
    bool m_running = false;
    bool m_refreshQueued = false;
};

// A layer of a demonstration that paints one element of it, above the layers made before it.
class PaintedLayer final : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    PaintedLayer(QWidget* parent, Painter paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_paint;
};
