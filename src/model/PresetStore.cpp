#include "model/PresetStore.h"

#include "model/CanonicalText.h"
#include "platform/JsonCodec.h"
#include "platform/SecretStore.h"
#include "platform/StoredFile.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

PresetStore* g_shared = nullptr;

const QString kUnreadableTag = QStringLiteral("unreadable");

template <typename Preset> void upsert(QList<Preset>& list, Preset preset) {
    for (Preset& existing : list) {
        if (canonicallyEqual(existing.name, preset.name)) {
            preset.id = existing.id;
            existing = std::move(preset);
            return;
        }
    }
    list.append(std::move(preset));
}

} // namespace

PresetStore::PresetStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    load();
}

PresetStore& PresetStore::shared() {
    if (g_shared)
        return *g_shared;
    // Never destroyed: it lives as long as the process.
    static PresetStore* store = new PresetStore(UserDefaults::standard());
    return *store;
}

void PresetStore::setShared(PresetStore* store) {
    g_shared = store;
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
    if (!m_defaults.contains(key))
        return false;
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
        for (ArchivePreset& preset : m_archivePresets) {
            m_archiveIDsWithSecrets.insert(preset.id);
            if (!preset.password.isEmpty()) {
                m_passwordsInJson.insert(preset.id, preset.password);
                continue;
            }
            preset.password =
                SecretStore::shared().read(passwordService(), passwordAccount(preset.id)).value_or(QString());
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

void PresetStore::saveArchivePasswords(QList<ArchivePreset>& stored) {
    SecretStore& secrets = SecretStore::shared();
    QSet<QUuid> present;
    for (ArchivePreset& preset : stored) {
        present.insert(preset.id);
        if (preset.password.isEmpty()) {
            secrets.remove(passwordService(), passwordAccount(preset.id));
            m_passwordsInJson.remove(preset.id);
        } else if (secrets.writePersistently(passwordService(), passwordAccount(preset.id),
                                             preset.password)) {
            m_passwordsInJson.remove(preset.id);
            m_archiveIDsWithSecrets.insert(preset.id);
        } else {
            // Not kept beyond this session: a password that older versions kept in the JSON stays there,
            // and a new one is never written to it.
            preset.password = m_passwordsInJson.value(preset.id);
            continue;
        }
        preset.password.clear();
    }
    for (const QUuid& id : std::as_const(m_archiveIDsWithSecrets)) {
        if (!present.contains(id))
            secrets.remove(passwordService(), passwordAccount(id));
    }
    m_archiveIDsWithSecrets = present;
}

void PresetStore::save() {
    QList<ArchivePreset> archives = m_archivePresets;
    saveArchivePasswords(archives);
    saveList(archiveKey(), archives);
    saveList(convKey(), m_conversionPresets);
    saveList(flattenKey(), m_flattenPresets);
    saveList(renameKey(), m_renamePresets);
}

void PresetStore::upsertArchivePreset(const ArchivePreset& preset) {
    upsert(m_archivePresets, preset);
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
