#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The stored settings of the rename tool. `caseMode` and `counterPosition` hold raw values of
// CaseMode and CounterPosition (tools/rename/RenameOptions.h), kept as text as stored.
struct RenamePreset final {
    QUuid id;
    QString name;
    bool isAdvanced = false;
    qint64 trimHead = 0;
    qint64 trimTail = 0;
    QString findText;
    QString replaceWith;
    bool useRegex = false;
    bool caseSensitive = false;
    QString caseMode;
    QString prefix;
    QString suffix;
    bool useCounter = false;
    QString counterPosition;
    QString counterSep;
    qint64 counterStart = 0;
    qint64 counterStep = 0;
    qint64 counterPad = 0;
    bool keepExt = false;

    // Every key is required.
    static std::optional<RenamePreset> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};
