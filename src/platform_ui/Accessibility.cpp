#include "platform_ui/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QWidget>

namespace {

constexpr char roleProperty[] = "brimvaleAccessibleRole";
constexpr char chosenProperty[] = "brimvaleAccessibleChosen";

QList<QWidget*> shownChildren(const QWidget* widget) {
    QList<QWidget*> children;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden())
            children.append(child);
    }
    return children;
}

class RoleReader final : public QAccessibleWidget {
public:
    RoleReader(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(shownChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = shownChildren(widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return int(shownChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant chosen = widget()->property(chosenProperty);
        if (!chosen.isValid())
            return state;
        if (role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = chosen.toBool();
        } else {
            state.checkable = true;
            state.checked = chosen.toBool();
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (canPress())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !canPress())
            return QAccessibleWidget::doAction(name);
        if (auto* button = qobject_cast<QAbstractButton*>(widget()))
            button->click();
        else
            QMetaObject::invokeMethod(widget(), "clicked");
    }

private:
    bool canPress() const {
        if (!widget()->isEnabled())
            return false;
        return qobject_cast<QAbstractButton*>(widget()) ||
               widget()->metaObject()->indexOfSignal("clicked()") >= 0;
    }
};

// Qt's own reader gives a combo box on Linux the chosen item's text as its name, leaving the name it
// was given unread: read here with that name, and the chosen item as its value.
class ComboReader final : public QAccessibleWidget {
public:
    explicit ComboReader(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {
        // The list it opens is read as its list.
        if (combo->view()->accessibleName().isEmpty())
            combo->view()->setAccessibleName(combo->accessibleName());
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return combo()->currentText();
        if (kind == QAccessible::Name && combo()->accessibleName().isEmpty())
            return combo()->currentText();
        return QAccessibleWidget::text(kind);
    }
    // The list it opens.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// Qt leaves popup windows out of the application's windows; the named ones are windows a person opens.
class ProgramReader final : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> open = popups();
        if (index - windows >= open.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(open.at(index - windows));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        const qsizetype popup = popups().indexOf(qobject_cast<QWidget*>(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }

private:
    static QList<QWidget*> popups() {
        QList<QWidget*> open;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::Popup && window->isVisible() && !window->windowTitle().isEmpty())
                open.append(window);
        }
        return open;
    }
};

QAccessibleInterface* reader(const QString& className, QObject* object) {
    if (object == QCoreApplication::instance() && className == QLatin1String("QApplication"))
        return new ProgramReader;
    // Asked once per class from the most derived up: answer the first time or not at all.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Asked for every widget as it shows: only a role given at run time is looked for, not first through
    // every class's declared properties.
    const QVariant role =
        widget->dynamicPropertyNames().contains(roleProperty) ? widget->property(roleProperty) : QVariant();
    if (role.isValid())
        return new RoleReader(widget, QAccessible::Role(role.toInt()));
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !combo->isEditable())
        return new ComboReader(combo);
    return nullptr;
}

// Before any object is read: the application's own reader is made once, when it is first read.
void installReader() {
    QAccessible::installFactory(reader);
}
Q_CONSTRUCTOR_FUNCTION(installReader)

// The last factory installed is asked first; the widgets' own one comes with the application object.
void askedFirst() {
    static const bool installed = [] {
        QAccessible::removeFactory(reader);
        QAccessible::installFactory(reader);
        return true;
    }();
    Q_UNUSED(installed);
}

// Also once the event loop runs, for combo boxes in windows opened before any widget was given a role.
void askFirstOnceRunning() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &askedFirst, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(askFirstOnceRunning)

} // namespace

void Accessibility::setRole(QWidget* widget, QAccessible::Role role) {
    askedFirst();
    widget->setProperty(roleProperty, int(role));
    // A reader made before, as announcing any change (a name set first) makes one, is made again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void Accessibility::setChosen(QWidget* widget, bool chosen) {
    const QVariant before = widget->property(chosenProperty);
    widget->setProperty(chosenProperty, chosen);
    if (before.isValid() && before.toBool() == chosen)
        return;
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}
