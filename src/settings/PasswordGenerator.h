#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Random passwords from character classes, drawn from the system's secure random source without bias.
class PasswordGenerator final {
public:
    struct Options {
        qint64 length = 16;
        bool uppercase = true;
        bool lowercase = true;
        bool numbers = true;
        bool symbols = false;
        QString symbolSet = QStringLiteral("!@#$%^&*");
        QString excludeChars;
        qint64 minUppercase = 1;
        qint64 minLowercase = 1;
        qint64 minNumbers = 1;
        qint64 minSymbols = 0;
    };

    // 32 random bits at each call. The program always draws from the system's secure source; tests give
    // a source whose numbers they know.
    using RandomSource = std::function<quint32()>;

    PasswordGenerator() = delete;

    // No value when no character is left to choose from.
    static std::optional<QString> generate(const Options& options);
    static std::optional<QString> generate(const Options& options, const RandomSource& random);

    // The user-perceived characters (grapheme clusters) of `text`, in order.
    static QStringList characters(const QString& text);
    // A uniform integer in [0, bound), bound > 0, by rejection of the values that would favour some results.
    static quint32 uniform(quint32 bound);
    static quint32 uniform(quint32 bound, const RandomSource& random);
};
