/*
 * Holds named fields in two places: m_state has the value the script has set, and m_values has a
 * DemoValue that moves towards it for numbers and Booleans. A showing runs reset(), sync() and
 * plan() in that order, then starts the timeline, whose steps come back through setState(). Each
 * change of state or of a moving value ends in refresh(), which lets sync() update the children
 * before the repaint.
 */
#include "tutorial_ui/Demonstration.h"

#include "tutorial_ui/MockView.h"

#include <QPainter>

Demonstration::Demonstration(QWidget* parent)
    : QWidget(parent) {
    // The attribute covers the child widgets too, so the whole demonstration lets clicks through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Sets a field without motion and decides whether it can move later: only a field first given here
// as a bool, int or double gets a DemoValue. setState() never creates one.
void Demonstration::initState(const QString& field, const QVariant& value) {
    m_state.insert(field, value);
    const double number = value.toDouble();
    if (DemoValue* shownValue = m_values.value(field)) {
        shownValue->moveTo(number, Motion::none());
    } else if (value.canConvert<double>() &&
               (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Int ||
                value.typeId() == QMetaType::Double)) {
        auto* created = new DemoValue(number, this);
        connect(created, &DemoValue::changed, this, &Demonstration::refreshSoon);
        m_values.insert(field, created);
    }
}

void Demonstration::setState(const QString& field, const QVariant& value, Motion motion) {
    m_state.insert(field, value);
    if (DemoValue* shownValue = m_values.value(field))
        shownValue->moveTo(value.toDouble(), motion);
    refresh();
}

void Demonstration::refreshSoon() {
    // Every move of one animation frame ticks at once: lay out and paint once for all of them.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &Demonstration::refresh, Qt::QueuedConnection);
}

void Demonstration::refresh() {
    // Cleared before sync(), so that a value changed during sync() can queue another refresh.
    m_refreshQueued = false;
    sync();
    update();
    for (QWidget* layer : std::as_const(m_layers))
        layer->update();
}

// The state takes the new value at once, while the moving value waits for the delay. With a field
// going from 0 to 1 and a delay of 0.5, state() gives 1 straight away and shown() stays at 0 until
// the step at 0.5 starts the move.
void Demonstration::setStateDelayed(const QString& field, const QVariant& value, double delay,
                                    Motion motion) {
    m_state.insert(field, value);
    refresh();
    m_timeline.at(delay, [this, field, value, motion] {
        if (DemoValue* shownValue = m_values.value(field))
            shownValue->moveTo(value.toDouble(), motion);
    });
}

// Unlike setStateDelayed(), this leaves the state untouched until its time, so sync() sees the old
// value up to then.
void Demonstration::change(double seconds, const QString& field, const QVariant& value, Motion motion) {
    m_timeline.at(seconds, [this, field, value, motion] { setState(field, value, motion); });
}

double Demonstration::shown(const QString& field) const {
    if (const DemoValue* value = m_values.value(field))
        return value->value();
    // A field without a DemoValue shows its state directly; an unknown field or text that is no
    // number gives 0.
    return m_state.value(field).toDouble();
}

bool Demonstration::anyMoving() const {
    for (const DemoValue* value : m_values) {
        if (value->isMoving())
            return true;
    }
    return false;
}

// The order matters: old steps go first, reset() fills the fields that sync() and plan() read, and
// the clock starts once the script is planned. m_state is not emptied, so a field that reset()
// leaves out keeps its value from the last run.
void Demonstration::restart() {
    m_timeline.stop();
    reset();
    sync();
    plan();
    m_timeline.start();
    m_running = true;
}

void Demonstration::place(QWidget* child, QPointF centre) {
    const QSize size = child->sizeHint();
    child->setGeometry(QRect(qRound(centre.x() - size.width() / 2.0),
                             qRound(centre.y() - size.height() / 2.0), size.width(), size.height()));
}

QSizeF Demonstration::contentSize(const QWidget* child) {
    const auto* mock = qobject_cast<const MockView*>(child);
    const int margin = mock ? mock->shadowMargin() : 0;
    // The margin lies on both sides: a hint of 232 by 100 with a margin of 16 gives 200 by 68.
    return QSizeF(child->sizeHint()) - QSizeF(2 * margin, 2 * margin);
}

void Demonstration::type(const QString& field, const QString& text, double start, double interval) {
    // Whole characters: a surrogate pair is one step.
    QStringList characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            characters << text.mid(i, 2);
            ++i;
        } else {
            characters << text.mid(i, 1);
        }
    }
    for (qsizetype k = 0; k < characters.size(); ++k) {
        const QString character = characters.at(k);
        // The step reads the field when it runs, so each one adds to what is there by then. With
        // start 1 and interval 0.1, three characters come at 1.0, 1.1 and 1.2. The field has to be
        // emptied in reset(), or a replay adds to the old text.
        timeline().at(start + interval * double(k),
                      [this, field, character] { setState(field, state(field).toString() + character); });
    }
}

void Demonstration::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_running)
        restart();
}

void Demonstration::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timeline.stop();
    for (DemoValue* value : std::as_const(m_values))
        value->settle();
    // This search goes through all descendants, so it also reaches DemoValue objects parented to
    // child widgets.
    for (DemoValue* value : findChildren<DemoValue*>())
        value->settle();
    m_running = false;
}

QWidget* Demonstration::addLayer(std::function<void(QPainter&, const QRectF&)> paint) {
    auto* layer = new PaintedLayer(this, std::move(paint));
    layer->setGeometry(rect());
    // The parent owns the layer and m_layers keeps a plain pointer, so a layer must not be deleted
    // before the demonstration.
    m_layers << layer;
    return layer;
}

void Demonstration::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* layer : std::as_const(m_layers))
        layer->setGeometry(rect());
    // Child positions may depend on the size. A resize can come before the first showing, so
    // sync() must cope with fields that reset() has not set yet.
    sync();
}

PaintedLayer::PaintedLayer(QWidget* parent, Painter paint)
    : QWidget(parent)
    , m_paint(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintedLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The callback gets the whole area, not just the part to repaint, and must not be empty.
    m_paint(painter, QRectF(rect()));
}
