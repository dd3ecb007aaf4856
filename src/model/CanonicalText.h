#pragma once

#include <QString>

// Equality of user-visible text as Unicode text: a name typed with precomposed characters equals the
// same name typed with combining ones. Case, spaces and punctuation still count.
inline bool canonicallyEqual(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
