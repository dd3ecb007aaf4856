/*
 * Chooses who answers the program's questions, looking up two unowned pointers afresh at each call
 * and falling back on a silent object when both are null.
 */
#include "platform/UserPrompts.h"

namespace {

class SilentPrompts final : public UserPrompts {
public:
    void showWarning(const QString&, const QString&) override {}
    std::optional<QString> askSavePath(const SavePanel&) override { return std::nullopt; }
    std::optional<QString> askFolder(const FolderPanel&) override { return std::nullopt; }
    void reveal(const QString&) override {}
};

UserPrompts* g_installed = nullptr;
UserPrompts* g_program = nullptr;

} // namespace

UserPrompts& UserPrompts::shared() {
    // Built on the first call and kept, so the returned reference is valid with nothing installed.
    static SilentPrompts silent;
    if (g_installed)
        return *g_installed;
    if (g_program)
        return *g_program;
    return silent;
}

void UserPrompts::setShared(UserPrompts* prompts) {
    g_installed = prompts;
}

void UserPrompts::setProgramPrompts(UserPrompts* prompts) {
    g_program = prompts;
}
