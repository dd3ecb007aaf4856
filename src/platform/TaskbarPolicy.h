#pragma once

#include <functional>

// Whether Brimvale's windows appear in the task bar (known on macOS as the Dock's activation policy).
// Core code decides; the GUI installs the applier, TaskbarPolicyX11, that sets the windows' hints. Main
// thread only.
class TaskbarPolicy final {
public:
    using Applier = std::function<void(bool showInTaskbar)>;

    TaskbarPolicy() = delete;

    // Replaces the applier; an empty one turns applying into a no-op.
    static void setApplier(Applier applier);
    static void apply(bool showInTaskbar);
};
