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

// A menu as the user reads it, one line per entry: "-" for a separator, a submenu's entries after its
// title and "/", the symbol's name in brackets and " (off)" for an entry that cannot be chosen.
inline QStringList menuOutline(const QMenu* menu, const QString& prefix = QString()) {
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << prefix + QLatin1Char('-');
            continue;
        }
        if (action->menu()) {
            const QStringList entries =
                menuOutline(action->menu(), prefix + action->text() + QLatin1Char('/'));
            lines << (entries.isEmpty() ? QStringList{prefix + action->text() + QLatin1Char('/')} : entries);
            continue;
        }
        QString line = prefix + action->text();
        if (!action->icon().name().isEmpty())
            line += QStringLiteral(" [") + action->icon().name() + QLatin1Char(']');
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines << line;
    }
    return lines;
}

// The entry at `path`, submenu titles and the entry's text joined by "/".
inline QAction* menuActionAt(const QMenu* menu, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; menu && i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->text() == parts[i])
                found = action;
        }
        if (!found || i + 1 == parts.size())
            return found;
        menu = found->menu();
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
