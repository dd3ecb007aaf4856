#pragma once

#include <QString>

// Brimvale's own modules (libbrimvale_NAME.so in the lib folder beside the program's bin folder, in the
// build folder as in an installed tree), opened on first use. Each holds the code that needs a library
// most launches never use (the network, the keyring, GIO, exiv2), so that launching does not load and
// relocate it.
class LoadableModule final {
public:
    LoadableModule() = delete;

    // The module's one entry point, `symbol`, a function taking nothing and returning a pointer to its
    // table of functions; nullptr when the module or the symbol is missing, which is said on stderr once.
    // Any thread; the module stays loaded for the life of the process.
    static void* table(const char* name, const char* symbol);
    // Why the module could not be opened, in the user's words; empty when it was (or was not asked for).
    static QString loadError(const char* name);
    // The file `name` is looked for in.
    static QString path(const char* name);
};
