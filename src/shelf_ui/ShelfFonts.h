#pragma once

#include "settings/AppTheme.h"

#include <QFont>

class QThread;

#include <functional>
#include <optional>
#include <thread>

// The theme's fonts sized in pixels, as the shelf windows draw their texts, made once for each theme,
// size and weight and shared by every window: a font made afresh looks its face up again at first use,
// one already used keeps what it found. Made anew when the desktop's fonts change.
namespace ShelfFonts {
QFont font(AppTheme theme, int pixels, std::optional<QFont::Weight> weight = std::nullopt);
QFont monospacedFont(AppTheme theme, int pixels, std::optional<QFont::Weight> weight = std::nullopt);
// Has a worker load the desktop's font configuration while the main thread goes on starting: the first
// shelf window otherwise waits for it as it lays out its first text. `andThen`, when given, runs on the
// same worker afterwards. The thread deletes itself when done.
QThread* loadInBackground(std::function<void()> andThen = {});
// Starts reading the desktop's font configuration (about 10 ms of CPU) on a thread of its own, callable
// before the application object exists, for a start that will soon draw text: the reading then runs
// beside the toolkit's own start, and the worker above waits for it instead of reading it again. The
// thread is joined before the application object goes. `before`, when given, runs first on the same
// thread.
std::thread readConfigurationEarly(std::function<void()> before = {});
} // namespace ShelfFonts
