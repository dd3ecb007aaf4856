#include "platform/LoadableModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {
struct Opened {
    void* table = nullptr;
    QString error;
};

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, Opened>& opened() {
    static std::map<std::string, Opened> modules;
    return modules;
}

// The program's own folder, whether or not an application object exists yet; links resolved, so that a
// link to an installed program finds the modules beside the real one.
QString programFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
} // namespace

QString LoadableModule::path(const char* name) {
    return programFolder() + QStringLiteral("/../lib/libbrimvale_") + QLatin1String(name) +
           QStringLiteral(".so");
}

void* LoadableModule::table(const char* name, const char* symbol) {
    const std::lock_guard<std::mutex> guard(lock());
    const auto found = opened().find(name);
    if (found != opened().end())
        return found->second.table;
    Opened& module = opened()[name];
    // Kept open for the life of the process, like a linked library.
    auto* library = new QLibrary(path(name));
    using Entry = void* (*)();
    if (!library->load()) {
        module.error = library->errorString();
    } else if (const auto entry = reinterpret_cast<Entry>(library->resolve(symbol))) {
        module.table = entry();
    } else {
        module.error =
            QStringLiteral("The module %1 has no entry point %2.").arg(path(name), QLatin1String(symbol));
    }
    if (!module.table)
        std::fprintf(stderr, "brimvale: the %s module could not be loaded: %s\n", name,
                     qPrintable(module.error));
    return module.table;
}

QString LoadableModule::loadError(const char* name) {
    const std::lock_guard<std::mutex> guard(lock());
    const auto found = opened().find(name);
    return found == opened().end() ? QString() : found->second.error;
}
