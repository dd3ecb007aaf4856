#pragma once

#include <functional>

// Work on what comes from outside (decoding a picture or a page, reading a file's details) that may take
// long or never end. Each piece runs on a thread of its own that nothing waits for: quitting leaves it
// behind, and the program ends at once while any still runs (`running`).
namespace DetachedWork {

// False when no thread could be started; `work` then never runs.
bool start(std::function<void()> work);
// How many started pieces have not ended yet.
int running();

} // namespace DetachedWork
