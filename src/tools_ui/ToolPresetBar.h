#pragma once

#include "model/PresetStore.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The row of a tool's saved presets: chips that apply a preset, a close mark on each that removes it at
// once, and "Save…" with a small popover that stores the form under a name. Generic over the kind of
// preset: the host hands over its list and operations through Host (forPresets builds one for any
// PresetStore list). Main thread only.
class ToolPresetBar final : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString name;
    };
    struct Host {
        std::function<QList<Entry>()> entries;
        std::function<void(const QUuid&)> apply;
        // Makes a preset of the form under the (trimmed) name and upserts it.
        std::function<void(const QString&)> save;
        std::function<void(const QUuid&)> remove;
    };

    // A host over one of the store's lists: List and Set read and replace the list, Upsert stores a
    // preset; `changed` is the store's signal for that list.
    template <typename Preset>
    static Host
    forPresets(PresetStore& store, const QList<Preset>& (PresetStore::*list)() const,
               void (PresetStore::*set)(const QList<Preset>&), void (PresetStore::*upsert)(const Preset&),
               std::function<void(const Preset&)> apply, std::function<Preset(const QString&)> make) {
        Host host;
        host.entries = [&store, list] {
            QList<Entry> entries;
            for (const Preset& preset : (store.*list)())
                entries.append({preset.id, preset.name});
            return entries;
        };
        host.apply = [&store, list, apply](const QUuid& id) {
            for (const Preset& preset : (store.*list)()) {
                if (preset.id == id)
                    return apply(preset);
            }
        };
        host.save = [&store, upsert, make](const QString& name) { (store.*upsert)(make(name)); };
        host.remove = [&store, list, set](const QUuid& id) {
            QList<Preset> presets = (store.*list)();
            presets.removeIf([&id](const Preset& preset) { return preset.id == id; });
            (store.*set)(presets);
            store.save();
        };
        return host;
    }

    // A bar over one of the shared store's lists, redrawn whenever the store announces `changed`.
    template <typename Preset>
    static ToolPresetBar* create(const QList<Preset>& (PresetStore::*list)() const,
                                 void (PresetStore::*set)(const QList<Preset>&),
                                 void (PresetStore::*upsert)(const Preset&), void (PresetStore::*changed)(),
                                 std::function<void(const Preset&)> apply,
                                 std::function<Preset(const QString&)> make, QWidget* parent) {
        PresetStore& store = PresetStore::shared();
        auto* bar = new ToolPresetBar(
            forPresets<Preset>(store, list, set, upsert, std::move(apply), std::move(make)), parent);
        QObject::connect(&store, changed, bar, &ToolPresetBar::refresh);
        return bar;
    }

    ToolPresetBar(Host host, QWidget* parent = nullptr);
    ~ToolPresetBar() override;

    // Spaces (every Unicode space separator) and tabs trimmed at both ends; line breaks stay.
    static QString trimmedName(const QString& name);

    bool showSavePresetPopover() const { return m_showSavePresetPopover; }
    QString newPresetName() const { return m_newPresetName; }
    // The popover while it is shown (its name field is "presetNameField").
    QWidget* savePopover() const { return m_popover; }

    void refresh();
    void beginSavePreset();
    void savePreset();
    void cancelSavePreset();

private:
    QWidget* makeChip(const Entry& entry);
    void setPopoverShown(bool shown);
    void updateSaveEnabled();

    Host m_host;
    bool m_showSavePresetPopover = false;
    QString m_newPresetName;
    QLabel* m_noneSaved = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipsLayout = nullptr;
    QToolButton* m_saveButton = nullptr;
    QPointer<QFrame> m_popover;
    // The popover last shown, compared by address only (it may be half destroyed).
    QObject* m_shownPopover = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_popoverSave = nullptr;
};
