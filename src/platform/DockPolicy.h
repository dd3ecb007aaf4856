#pragma once

#include <functional>

// Whether Brimvale's windows appear in the task bar. Core code decides; the GUI installs the applier
// that sets the windows' hints. Main thread only.
class DockPolicy final {
public:
    using Applier = std::function<void(bool showInTaskbar)>;

    DockPolicy() = delete;

    // Replaces the applier; an empty one turns applying into a no-op.
    static void setApplier(Applier applier);
    static void apply(bool showInTaskbar);
};
