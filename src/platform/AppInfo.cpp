/*
 * Reads one JSON object from a file at construction and answers lookups from memory; an unreadable
 * file or other content leaves it without values.
 */
#include "platform/AppInfo.h"

#include <QFile>
#include <QJsonDocument>

AppInfo::AppInfo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    m_values = document.object();
    m_valid = true;
}

const AppInfo& AppInfo::main() {
    static const AppInfo info;
    return info;
}

// A missing key and a value of another type both give none; numbers are not converted.
std::optional<QString> AppInfo::string(const QString& key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
