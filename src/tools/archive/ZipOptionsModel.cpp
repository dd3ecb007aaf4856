/*
 * Keeps the choices of one export window and settles how they affect each other. Setters store a
 * value and emit changed(), and the questions the window asks are worked out from the stored
 * fields on demand. A password that arrives late is matched through m_awaitedPresetPassword: the
 * constructor or applyPreset sets it, and typing a different password, generating one or applying
 * another preset clears it. makePreset and job copy the state out and change nothing.
 */
#include "tools/archive/ZipOptionsModel.h"

// The format is taken without checking for its tool, which canCreate asks about later. Stored
// encryption survives only with 7Z: defaults of zip with encryption on start with it off.
ZipOptionsModel::ZipOptionsModel(qsizetype fileCount, const Initial& initial, QObject* parent)
    : QObject(parent)
    , m_fileCount(fileCount)
    , m_format(initial.format)
    , m_level(initial.level)
    , m_usePass(initial.passwordEnabled && initial.format == ArchiveFormat::sevenZip)
    , m_password(initial.password) {
    // The null id is a real value here, unlike an empty optional: defaultPasswordArrived passes a
    // null id and has to find it waiting.
    if (initial.passwordPending)
        m_awaitedPresetPassword = QUuid();
}

bool ZipOptionsModel::isAvailable(ArchiveFormat format) {
    return archiveToolPath(format).has_value();
}

void ZipOptionsModel::setShowAdvanced(bool show) {
    m_showAdvanced = show;
    Q_EMIT changed();
}

void ZipOptionsModel::chooseFormat(ArchiveFormat format) {
    if (!isAvailable(format))
        return;
    m_format = format;
    // Only the switch is cleared. Going from 7Z to zip and back leaves encryption off, but the
    // password is still there.
    if (format != ArchiveFormat::sevenZip)
        m_usePass = false;
    Q_EMIT changed();
}

void ZipOptionsModel::setLevel(CompressionLevel level) {
    m_level = level;
    Q_EMIT changed();
}

void ZipOptionsModel::setUsePassword(bool on) {
    if (m_format != ArchiveFormat::sevenZip)
        return;
    m_usePass = on;
    Q_EMIT changed();
}

void ZipOptionsModel::setPassword(const QString& password) {
    // Compared before the assignment, so setting the same text again does not end the wait.
    if (password != m_password)
        m_awaitedPresetPassword.reset();
    m_password = password;
    Q_EMIT changed();
}

void ZipOptionsModel::setShowPasswordPlain(bool plain) {
    m_showPwPlain = plain;
    Q_EMIT changed();
}

void ZipOptionsModel::useGeneratedPassword(const std::optional<QString>& generated) {
    const QString password = generated.value_or(noCharSetPassword());
    m_awaitedPresetPassword.reset();
    m_password = password;
    // The same string goes into both fields, as showsGeneratedPassword compares them.
    m_generatedPreview = password;
    m_showPwPlain = true;
    Q_EMIT changed();
}

void ZipOptionsModel::setSaveAsDefault(bool save) {
    m_saveAsDefault = save;
    Q_EMIT changed();
}

void ZipOptionsModel::setZipIndividually(bool individually) {
    m_zipIndividually = individually;
    Q_EMIT changed();
}

void ZipOptionsModel::setRemoveOriginals(bool remove) {
    m_removeOriginals = remove;
    Q_EMIT changed();
}

bool ZipOptionsModel::canCreate() const {
    return isAvailable(m_format) && (!m_usePass || !m_password.isEmpty());
}

ZipOptionsModel::CreateKind ZipOptionsModel::createKind() const {
    if (m_zipIndividually)
        return CreateKind::each;
    return m_fileCount == 1 ? CreateKind::one : CreateKind::all;
}

std::optional<QUuid> ZipOptionsModel::applyPreset(const ArchivePreset& preset) {
    if (const auto format = enumFromRaw<ArchiveFormat>(preset.format))
        m_format = *format;
    if (const auto level = enumFromRaw<CompressionLevel>(preset.compressionLevel))
        m_level = *level;
    // Has to follow the format step: a preset with an unknown format can still encrypt if the
    // current format is 7Z.
    m_usePass = m_format == ArchiveFormat::sevenZip && preset.usePassword;
    m_password = preset.password;
    m_zipIndividually = preset.zipIndividually;
    m_removeOriginals = preset.removeOriginals;
    // Drops the wait of an earlier preset, even when this one needs no password.
    m_awaitedPresetPassword.reset();
    if (preset.usePassword && preset.password.isEmpty())
        m_awaitedPresetPassword = preset.id;
    Q_EMIT changed();
    return m_awaitedPresetPassword;
}

void ZipOptionsModel::presetPasswordArrived(const QUuid& presetID, const QString& password) {
    // An empty optional differs from every id, so an unawaited answer ends here. If preset A waits
    // and B is applied, A's password is dropped.
    if (m_awaitedPresetPassword != presetID)
        return;
    m_awaitedPresetPassword.reset();
    m_password = password;
    Q_EMIT changed();
}

ArchivePreset ZipOptionsModel::makePreset(const QString& name) const {
    ArchivePreset preset;
    // A fresh id on each call keeps presets of the same name apart.
    preset.id = QUuid::createUuid();
    preset.name = name;
    preset.format = rawValue(m_format);
    preset.compressionLevel = rawValue(m_level);
    preset.usePassword = m_usePass && m_format == ArchiveFormat::sevenZip;
    preset.password = preset.usePassword ? m_password : QString();
    preset.zipIndividually = m_zipIndividually;
    preset.removeOriginals = m_removeOriginals;
    return preset;
}

ArchiveJob ZipOptionsModel::job() const {
    ArchiveJob job;
    job.format = m_format;
    job.level = m_level;
    job.usePassword = m_usePass && m_format != ArchiveFormat::tarGz;
    job.password = m_password;
    job.removeOriginals = m_removeOriginals;
    return job;
}
