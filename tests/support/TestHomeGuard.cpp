// Linked into every program built under tests/: before anything else runs, it makes sure HOME and the XDG
// folders point into a folder that tests/run-one made for this run. A test started by hand, from a
// debugger or an IDE then stops at once instead of deleting or replacing the user's own files.
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Left by tests/run-one in the folder it makes for one test program.
constexpr const char* kMarker = "/.brimvale-test-root";
constexpr std::array kFolders{"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                              "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

std::string canonical(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr,
                 "Refusing to run: %s.\nTests run only in home and XDG folders made for them; start them "
                 "through ctest, scripts/test or tests/run-one.\n",
                 why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

std::string described(const char* name, const char* value) {
    return std::string(name) + " (" + (value ? value : "not set") + ")";
}

// Before every other constructor of the program, Qt's and ours included.
__attribute__((constructor(101))) void requireTestFolders() {
    const char* home = std::getenv("HOME");
    const std::string homePath = home && *home ? canonical(home) : std::string();
    const std::string::size_type slash = homePath.rfind('/');
    const std::string root = slash == std::string::npos ? std::string() : homePath.substr(0, slash);
    struct stat marker = {};
    if (root.empty() || ::lstat((root + kMarker).c_str(), &marker) != 0 || !S_ISREG(marker.st_mode) ||
        marker.st_uid != ::getuid())
        refuse(described("HOME", home) + " is not a folder made for tests");
    for (const char* name : kFolders) {
        const char* value = std::getenv(name);
        const std::string path = value && *value ? canonical(value) : std::string();
        if (path.size() <= root.size() || path.compare(0, root.size() + 1, root + '/') != 0)
            refuse(described(name, value) + " is not inside " + root);
    }
}
} // namespace
