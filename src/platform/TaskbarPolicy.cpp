/*
 * Forwards the task bar choice to one replaceable function; apply() does nothing and remembers
 * nothing until one is set.
 */
#include "platform/TaskbarPolicy.h"

namespace {
TaskbarPolicy::Applier& applier() {
    static TaskbarPolicy::Applier instance;
    return instance;
}
} // namespace

void TaskbarPolicy::setApplier(Applier a) {
    applier() = std::move(a);
}

void TaskbarPolicy::apply(bool showInTaskbar) {
    if (applier())
        applier()(showInTaskbar);
}
