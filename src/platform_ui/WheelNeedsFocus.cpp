/*
 * One application-wide event filter acts at two moments: when a value widget is polished it takes
 * away focus by wheel, and when a wheel event reaches one without focus it withholds the event.
 */
#include "platform_ui/WheelNeedsFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace {

bool holdsAValue(QObject* object) {
    // QScrollBar is a QAbstractSlider too, but must keep scrolling without focus.
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object) ||
           (qobject_cast<QAbstractSlider*>(object) && !qobject_cast<QScrollBar*>(object));
}

class Filter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && holdsAValue(watched)) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && holdsAValue(watched) &&
                   !static_cast<QWidget*>(watched)->hasFocus()) {
            // Left unaccepted, the event goes on to the parents, up to the scroll area.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void WheelNeedsFocus::install() {
    // The application owns the filter; the guarded pointer turns null with it, so a later
    // application object would get a filter of its own.
    static QPointer<Filter> filter;
    if (filter)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}
