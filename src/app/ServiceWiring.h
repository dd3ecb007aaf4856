#pragma once

class AppSettings;
class QObject;
class ShelfManager;
class StoredFileWriter;

// Where the announcements of the settings and of the shelf model reach the services that act on them:
// the screenshot watcher and the hot-key manager. The application connects its settings and its shelf
// manager at start-up; a test that needs those services to follow connects its own here. Each
// connection lasts as long as both ends.
namespace ServiceWiring {
void connectSettings(AppSettings& settings);
void connectShelfManager(ShelfManager& manager);
// A stored file that could not be written is told to the user as a desktop notification, once a minute
// at most for each file, for as long as `context` lives.
void connectStoredFileWriter(StoredFileWriter& writer, const QObject& context);
} // namespace ServiceWiring
