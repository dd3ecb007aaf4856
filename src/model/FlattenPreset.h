#pragma once

#include <QString>
#include <QUuid>

// The stored settings of the flatten tool. `duplicateMode` and `operation` hold raw values of
// FlattenDuplicateMode and FlattenOperation (tools/flatten/FlattenOptions.h), kept as text as stored.
struct FlattenPreset final {
    QUuid id;
    QString name;
    QString duplicateMode;
    QString operation;
};
