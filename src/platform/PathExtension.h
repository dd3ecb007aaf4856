#pragma once

#include <QString>
#include <QStringView>

// The extension of a file name: the text after its last dot. A name without a dot, one whose only dot
// leads (".bashrc") and one that ends in a dot ("a.") have none. "archive.tar.gz" has "gz".
inline QString pathExtension(QStringView name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toString();
}

// The name without its extension and the dot before it.
inline QString deletingPathExtension(QStringView name) {
    const QString extension = pathExtension(name);
    return extension.isEmpty() ? name.toString() : name.chopped(extension.size() + 1).toString();
}
