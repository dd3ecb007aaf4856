#pragma once

// What a user meets in a window's labels and what a screen reader reads of its controls.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace WidgetLabels {

// The labels of buttons, actions, menus, group boxes and tabs at and under `root`.
inline QStringList labels(QWidget* root) {
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        if (auto* menu = qobject_cast<QMenu*>(w))
            out << menu->title();
        if (auto* box = qobject_cast<QGroupBox*>(w))
            out << box->title();
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
        }
        for (QAction* action : w->actions())
            out << action->text();
    }
    return out;
}

// Those of labels() in which the user-given `text` stands with its "&" unescaped, so that it would
// show as a keyboard mnemonic.
inline QStringList mnemonicLabels(QWidget* root, const QString& text) {
    QStringList out;
    for (const QString& label : labels(root)) {
        QString shown = label;
        shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        if (shown.contains(text))
            out << label;
    }
    return out;
}

// The controls at and under `root` that a user can act on (enabled, and clickable or focusable, shown
// now or later) whose accessible name is empty, each as "class objectName".
inline QStringList unnamedControls(QWidget* root) {
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isEnabled() || w->isWindow() != (w == root) || qobject_cast<QScrollBar*>(w))
            continue;
        const bool clickable = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w);
        // A scroll area that only holds other widgets is no control of its own.
        const bool container = qobject_cast<QAbstractScrollArea*>(w) &&
                               qstrcmp(w->metaObject()->className(), "QScrollArea") == 0;
        const bool focusable = (w->focusPolicy() & Qt::TabFocus) && !container && w != root;
        if (!clickable && !focusable)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            out << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }
    return out;
}

// The texts of the visible one-line labels under `root` that are narrower than their text.
inline QStringList cutLabels(QWidget* root) {
    QStringList out;
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const QString text = label->text();
        if (!label->isVisible() || text.isEmpty() || label->wordWrap() || text.contains(QLatin1Char('\n')) ||
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        const QMargins margins = label->contentsMargins();
        const int needed = QFontMetrics(label->font()).horizontalAdvance(text) + 2 * label->margin() +
                           margins.left() + margins.right();
        if (label->width() < needed)
            out << text;
    }
    return out;
}

} // namespace WidgetLabels
