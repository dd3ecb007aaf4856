#pragma once

class AppSettings;
class ShelfManager;

// Where the announcements of the settings and of the shelf model reach the services that act on them:
// the screenshot watcher and the hot-key manager. The application connects its settings and its shelf
// manager at start-up; a test that needs those services to follow connects its own here. Each
// connection lasts as long as both ends.
namespace ServiceWiring {
void connectSettings(AppSettings& settings);
void connectShelfManager(ShelfManager& manager);
} // namespace ServiceWiring
