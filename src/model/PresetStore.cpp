#include "model/PresetStore.h"

#include "model/CanonicalText.h"
#include "platform/JsonCodec.h"
#include "platform/SecretStore.h"
#include "platform/StoredFile.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

PresetStore* g_sharedStore = nullptr;

const QString kUnreadableTag = QStringLiteral("unreadable");

// Returns the id the preset is stored under.
template <typename Preset> QUuid upsert(QList<Preset>& list, Preset preset) {
    for (Preset& existing : list) {
        if (canonicallyEqual(existing.name, preset.name)) {
            preset.id = existing.id;
            existing = std::move(preset);
            return existing.id;
        }
    }
    list.append(std::move(preset));
    return list.last().id;
}

} // namespace

PresetStore::PresetStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    load();
}

PresetStore& PresetStore::shared() {
    if (g_sharedStore)
        return *g_sharedStore;
    // Never destroyed: it lives as long as the process. Its creation only reads the defaults; were it to
    // wait for anything, a call made meanwhile (a window opened by a timer) would wait on it for ever.
    static PresetStore* store = new PresetStore(UserDefaults::standard());
    return *store;
}

void PresetStore::setShared(PresetStore* store) {
    g_sharedStore = store;
}

QString PresetStore::passwordService() {
    return QStringLiteral("Brimvale");
}

QString PresetStore::passwordAccount(const QUuid& presetID) {
    return QStringLiteral("archivePreset-") + JsonCodec::uuidString(presetID);
}

void PresetStore::setArchivePresets(const QList<ArchivePreset>& presets) {
    m_archivePresets = presets;
    Q_EMIT archivePresetsChanged();
}

void PresetStore::setConversionPresets(const QList<ConversionPreset>& presets) {
    m_conversionPresets = presets;
    Q_EMIT conversionPresetsChanged();
}

void PresetStore::setFlattenPresets(const QList<FlattenPreset>& presets) {
    m_flattenPresets = presets;
    Q_EMIT flattenPresetsChanged();
}

void PresetStore::setRenamePresets(const QList<RenamePreset>& presets) {
    m_renamePresets = presets;
    Q_EMIT renamePresetsChanged();
}

// The value under `valueKey` as a file beside the defaults named after the list's key, one per distinct
// content; not inside the defaults, which are rewritten whole at every change.
bool PresetStore::keepAsFile(const QString& valueKey, const QString& listKey) {
    const auto data = m_defaults.data(valueKey);
    const QByteArray bytes = data ? *data : m_defaults.storedForm(valueKey);
    const QString path = QFileInfo(m_defaults.filePath()).path() + u'/' + listKey;
    return !StoredFile::keepBytes(path, kUnreadableTag, bytes).isEmpty();
}

// A value that cannot be kept is never overwritten in this session.
void PresetStore::keepUnreadable(const QString& key) {
    if (!keepAsFile(key, key))
        m_keysNotToWrite.insert(key);
}

// Earlier versions kept unreadable lists under side keys inside the defaults.
void PresetStore::moveOldCopiesOutOfDefaults() {
    const QStringList listKeys{archiveKey(), convKey(), flattenKey(), renameKey()};
    for (const QString& key : m_defaults.keys()) {
        for (const QString& listKey : listKeys) {
            if (!key.startsWith(listKey + u'.' + kUnreadableTag + u'-'))
                continue;
            if (keepAsFile(key, listKey))
                m_defaults.remove(key);
            break;
        }
    }
}

template <typename Preset> bool PresetStore::loadList(const QString& key, QList<Preset>& list) {
    if (!m_defaults.contains(key)) {
        // A value the defaults could not read at all (malformed Base64) is kept like an unreadable list.
        if (!m_defaults.storedForm(key).isEmpty())
            keepUnreadable(key);
        return false;
    }
    const auto data = m_defaults.data(key);
    std::optional<QList<Preset>> decoded;
    if (data) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            QList<Preset> presets;
            for (const QJsonValue& value : document.array()) {
                auto preset = Preset::fromJson(value);
                if (!preset)
                    break;
                presets.append(std::move(*preset));
            }
            if (presets.size() == document.array().size())
                decoded = std::move(presets);
        }
    }
    if (!decoded) {
        // The list starts empty; the stored value is kept beside it so that no later save loses it.
        keepUnreadable(key);
        return false;
    }
    list = std::move(*decoded);
    return true;
}

void PresetStore::load() {
    moveOldCopiesOutOfDefaults();
    if (loadList(archiveKey(), m_archivePresets)) {
        for (const ArchivePreset& preset : std::as_const(m_archivePresets)) {
            m_archiveIDsWithSecrets.insert(preset.id);
            if (preset.password.isEmpty())
                m_unreadPasswords.insert(preset.id);
            else
                m_passwordsInJson.insert(preset.id, preset.password);
        }
        Q_EMIT archivePresetsChanged();
    }
    if (loadList(convKey(), m_conversionPresets))
        Q_EMIT conversionPresetsChanged();
    if (loadList(flattenKey(), m_flattenPresets))
        Q_EMIT flattenPresetsChanged();
    if (loadList(renameKey(), m_renamePresets))
        Q_EMIT renamePresetsChanged();
}

template <typename Preset> void PresetStore::saveList(const QString& key, const QList<Preset>& list) {
    if (m_keysNotToWrite.contains(key))
        return;
    QJsonArray array;
    for (const Preset& preset : list)
        array.append(preset.toJson());
    m_defaults.setData(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

ArchivePreset* PresetStore::findArchivePreset(const QUuid& id) {
    for (ArchivePreset& preset : m_archivePresets) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

void PresetStore::storeArchivePasswords() {
    SecretStore& secrets = SecretStore::shared();
    QSet<QUuid> present;
    for (const ArchivePreset& preset : std::as_const(m_archivePresets)) {
        present.insert(preset.id);
        if (m_unreadPasswords.contains(preset.id)) {
            if (preset.password.isEmpty())
                continue;
            m_unreadPasswords.remove(preset.id);
        }
        if (preset.password.isEmpty()) {
            secrets.removeAsync(passwordService(), passwordAccount(preset.id));
            m_passwordsInJson.remove(preset.id);
            continue;
        }
        secrets.writePersistentlyAsync(passwordService(), passwordAccount(preset.id), preset.password, this,
                                       [this, id = preset.id](bool persisted) {
                                           // Only a password kept beyond this session may leave the JSON
                                           // that older versions wrote it to.
                                           if (persisted && m_passwordsInJson.remove(id) > 0)
                                               saveArchiveList();
                                       });
    }
    for (const QUuid& id : std::as_const(m_archiveIDsWithSecrets)) {
        if (!present.contains(id))
            secrets.removeAsync(passwordService(), passwordAccount(id));
    }
    m_archiveIDsWithSecrets = present;
    m_unreadPasswords.intersect(present);
}

// A password that older versions kept in the JSON stays there until the secret store has taken it; any
// other is never written to it.
void PresetStore::saveArchiveList() {
    QList<ArchivePreset> stored = m_archivePresets;
    for (ArchivePreset& preset : stored)
        preset.password = m_passwordsInJson.value(preset.id);
    saveList(archiveKey(), stored);
}

void PresetStore::save() {
    storeArchivePasswords();
    saveArchiveList();
    saveList(convKey(), m_conversionPresets);
    saveList(flattenKey(), m_flattenPresets);
    saveList(renameKey(), m_renamePresets);
}

void PresetStore::readArchivePassword(const QUuid& id, const QObject* context,
                                      std::function<void(const std::optional<QString>&)> done) {
    if (!m_unreadPasswords.contains(id)) {
        const ArchivePreset* preset = findArchivePreset(id);
        done(preset ? preset->password : QString());
        return;
    }
    SecretStore::shared().readAsync(passwordService(), passwordAccount(id), this,
                                    [this, id, context = QPointer<const QObject>(context),
                                     done = std::move(done)](const SecretRead& read) {
                                        ArchivePreset* preset = findArchivePreset(id);
                                        if (read.outcome == SecretRead::Outcome::found && preset &&
                                            m_unreadPasswords.remove(id))
                                            preset->password = read.secret;
                                        if (!context)
                                            return;
                                        // Saved anew while the secret store answered: that password wins.
                                        if (preset && !m_unreadPasswords.contains(id))
                                            return done(preset->password);
                                        if (read.outcome == SecretRead::Outcome::failed)
                                            return done(std::nullopt);
                                        done(read.secret);
                                    });
}

void PresetStore::upsertArchivePreset(const ArchivePreset& preset) {
    // The window that saves it knows its password, even an empty one.
    m_unreadPasswords.remove(upsert(m_archivePresets, preset));
    Q_EMIT archivePresetsChanged();
    save();
}

void PresetStore::upsertRenamePreset(const RenamePreset& preset) {
    upsert(m_renamePresets, preset);
    Q_EMIT renamePresetsChanged();
    save();
}

void PresetStore::upsertFlattenPreset(const FlattenPreset& preset) {
    upsert(m_flattenPresets, preset);
    Q_EMIT flattenPresetsChanged();
    save();
}

void PresetStore::upsertConversionPreset(const ConversionPreset& preset) {
    upsert(m_conversionPresets, preset);
    Q_EMIT conversionPresetsChanged();
    save();
}
