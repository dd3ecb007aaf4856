/*
 * Keeps one replaceable callback in a function-local static and passes the task-bar choice to it.
 */
#include "platform/DockPolicy.h"

namespace {
DockPolicy::Applier& applier() {
    static DockPolicy::Applier instance;
    return instance;
}
} // namespace

void DockPolicy::setApplier(Applier a) {
    applier() = std::move(a);
}

void DockPolicy::apply(bool showInTaskbar) {
    if (applier())
        applier()(showInTaskbar);
}
