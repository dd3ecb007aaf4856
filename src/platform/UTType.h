#pragma once

#include <QString>

// Uniform type identifiers ("public.png") as the stored forms name them, mapped to MIME types and file
// extensions. Identifiers outside the program's own table are unknown.
class UTType final {
public:
    UTType() = delete;

    // Empty when the identifier is unknown.
    static QString mimeType(const QString& identifier);
    // The identifier of a MIME type or one of its aliases; empty when none is known.
    static QString identifierForMimeType(const QString& mimeType);
    // Without a dot, e.g. "jpeg"; empty when the identifier is unknown.
    static QString preferredExtension(const QString& identifier);
};
