#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

// The first entry titled `text` in a menu or its submenus, as the user would find it.
inline QAction* findMenuAction(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* found = findMenuAction(action->menu(), text))
                return found;
        }
    }
    return nullptr;
}

// A menu's entries in order, "-" for a separator.
inline QStringList menuActionTexts(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}
