#pragma once

#include "model/ArchivePreset.h"
#include "model/ConversionPreset.h"
#include "model/FlattenPreset.h"
#include "model/RenamePreset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class UserDefaults;

// The named presets of the four tools, kept as JSON data in the user defaults. Archive passwords live
// in the secret store, one item per preset; nothing here waits for it: a preset's password is read when
// the preset is used (readArchivePassword), and saving hands passwords over without waiting. Main
// thread only.
class PresetStore final : public QObject {
    Q_OBJECT
public:
    // Loads the four lists from `defaults`; tests make their own instance over a test store.
    explicit PresetStore(UserDefaults& defaults, QObject* parent = nullptr);

    // The program's store over UserDefaults::standard(), made on first use (or the test's instance).
    static PresetStore& shared();
    // Makes shared() return `store` (not owned); nullptr returns to the program's own.
    static void setShared(PresetStore* store);

    static QString archiveKey() { return QStringLiteral("brv.archivePresets.v1"); }
    static QString convKey() { return QStringLiteral("brv.conversionPresets.v1"); }
    static QString flattenKey() { return QStringLiteral("brv.flattenPresets.v1"); }
    static QString renameKey() { return QStringLiteral("brv.renamePresets.v1"); }
    // The secret-store item of an archive preset's password.
    static QString passwordService();
    static QString passwordAccount(const QUuid& presetID);

    // An archive preset's `password` is empty until its password is known: from older stored JSON, from
    // the tool window that saved it, or from readArchivePassword.
    const QList<ArchivePreset>& archivePresets() const { return m_archivePresets; }
    const QList<ConversionPreset>& conversionPresets() const { return m_conversionPresets; }
    const QList<FlattenPreset>& flattenPresets() const { return m_flattenPresets; }
    const QList<RenamePreset>& renamePresets() const { return m_renamePresets; }
    // The tool windows remove presets through these, then call save().
    void setArchivePresets(const QList<ArchivePreset>& presets);
    void setConversionPresets(const QList<ConversionPreset>& presets);
    void setFlattenPresets(const QList<FlattenPreset>& presets);
    void setRenamePresets(const QList<RenamePreset>& presets);

    void load();
    void save();

    // Saves `preset` under its name: it replaces (and takes the id of) the first preset of that name,
    // else it is appended. Then save().
    void upsertArchivePreset(const ArchivePreset& preset);
    void upsertRenamePreset(const RenamePreset& preset);
    void upsertFlattenPreset(const FlattenPreset& preset);
    void upsertConversionPreset(const ConversionPreset& preset);

    // Hands the password of the archive preset `id` to `done`: at once when it is known, else once the
    // secret store answers (the empty text when it keeps none), and then not at all when `context` is
    // gone. No value when the secret store refused or did not answer: the password is unknown then.
    void readArchivePassword(const QUuid& id, const QObject* context,
                             std::function<void(const std::optional<QString>&)> done);

Q_SIGNALS:
    void archivePresetsChanged();
    void conversionPresetsChanged();
    void flattenPresetsChanged();
    void renamePresetsChanged();

private:
    template <typename Preset> bool loadList(const QString& key, QList<Preset>& list);
    template <typename Preset> void saveList(const QString& key, const QList<Preset>& list);
    bool keepAsFile(const QString& valueKey, const QString& listKey);
    void keepUnreadable(const QString& key);
    void moveOldCopiesOutOfDefaults();
    void storeArchivePasswords();
    void saveArchiveList();
    ArchivePreset* findArchivePreset(const QUuid& id);

    UserDefaults& m_defaults;
    QList<ArchivePreset> m_archivePresets;
    QList<ConversionPreset> m_conversionPresets;
    QList<FlattenPreset> m_flattenPresets;
    QList<RenamePreset> m_renamePresets;
    // Passwords still written in the stored JSON by older versions, until the secret store takes them.
    QHash<QUuid, QString> m_passwordsInJson;
    // The archive presets whose secret-store item may exist.
    QSet<QUuid> m_archiveIDsWithSecrets;
    // Archive presets whose password is in the secret store and has not been read: their empty
    // `password` says nothing, and saving leaves their item alone.
    QSet<QUuid> m_unreadPasswords;
    // Lists whose unreadable stored value could not be kept elsewhere.
    QSet<QString> m_keysNotToWrite;
};
