#pragma once

// The connections of core services that reach the desktop and the windows. The application connects them
// at start-up, after ServiceWiring's; a test that needs them connects its own here.
namespace GuiServiceWiring {
// The hot-key manager's grabs, presses and shelf-window hooks over X11 and the shelf windows, and the
// per-shelf shortcut alert of the shelf list.
void connectHotkeys();
// The favourites' failure beep and the secret clipboard of their archive passwords.
void connectFavorites();
} // namespace GuiServiceWiring
