#pragma once

#include "model/ArchivePreset.h"
#include "settings/SettingEnums.h"
#include "tools/archive/ArchiveExport.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The option state of one "Export Options" window and its rules: the format (only one whose tool is
// installed can be chosen), the compression, encryption (7Z only, and only with a password to create),
// a generated password, one archive or one per file, removing the originals, presets applied and made,
// and the job Export starts. Every change, even to an equal value, announces itself, and the window
// redraws from it. Main thread only.
class ZipOptionsModel final : public QObject {
    Q_OBJECT
public:
    // Where a new window starts: the stored defaults.
    struct Initial {
        ArchiveFormat format = ArchiveFormat::zip;
        CompressionLevel level = CompressionLevel::normal;
        bool passwordEnabled = false;
        QString password;
        // The stored password is still to come from the keychain: defaultPasswordArrived.
        bool passwordPending = false;
    };
    // What the Create button does: "Zip" for one file, "Zip All", "Zip Each File".
    enum class CreateKind { one, all, each };

    // What a generated password is when no character is left to choose from; used like any password.
    static QString noCharSetPassword() { return QStringLiteral("NoCharSet!"); }

    ZipOptionsModel(qsizetype fileCount, const Initial& initial, QObject* parent = nullptr);

    static bool isAvailable(ArchiveFormat format);

    qsizetype fileCount() const { return m_fileCount; }
    bool showAdvanced() const { return m_showAdvanced; }
    void setShowAdvanced(bool show);
    ArchiveFormat format() const { return m_format; }
    // Ignored for a format whose tool is missing; any format but 7Z turns encryption off.
    void chooseFormat(ArchiveFormat format);
    CompressionLevel level() const { return m_level; }
    void setLevel(CompressionLevel level);
    bool usePassword() const { return m_usePass; }
    // Ignored unless the format is 7Z.
    void setUsePassword(bool on);
    QString password() const { return m_password; }
    // A typed password that differs from the current one ends the wait for a preset's password.
    void setPassword(const QString& password);
    bool showPasswordPlain() const { return m_showPwPlain; }
    void setShowPasswordPlain(bool plain);
    QString generatedPreview() const { return m_generatedPreview; }
    // Takes the generator's answer (none: no character to choose from) as the password, shown plainly.
    void useGeneratedPassword(const std::optional<QString>& generated);
    bool saveAsDefault() const { return m_saveAsDefault; }
    void setSaveAsDefault(bool save);
    bool zipIndividually() const { return m_zipIndividually; }
    void setZipIndividually(bool individually);
    bool removeOriginals() const { return m_removeOriginals; }
    void setRemoveOriginals(bool remove);

    bool showsZipMode() const { return m_fileCount >= 2; }
    bool compressionApplies() const { return m_format != ArchiveFormat::sevenZip; }
    bool encryptionApplies() const { return m_format == ArchiveFormat::sevenZip; }
    bool showsPasswordRows() const { return encryptionApplies() && m_usePass; }
    // The simple mode's line that says encryption is on.
    bool showsPasswordSummary() const { return !m_showAdvanced && m_usePass; }
    // The generated password stays on show until the password is changed.
    bool showsGeneratedPassword() const {
        return !m_generatedPreview.isEmpty() && m_generatedPreview == m_password;
    }
    bool canCreate() const;
    CreateKind createKind() const;

    // Takes the preset's choices (an unknown format or level keeps the current one). A preset that
    // encrypts with its password kept in the secret store gives its id: the password is to be read and
    // handed to `presetPasswordArrived`.
    std::optional<QUuid> applyPreset(const ArchivePreset& preset);
    // Fills the password, unless the user has typed, generated or applied another preset since.
    void presetPasswordArrived(const QUuid& presetID, const QString& password);
    // The same for the stored default password.
    void defaultPasswordArrived(const QString& password) { presetPasswordArrived(QUuid(), password); }
    // A new preset of the current choices; one that does not encrypt keeps no password.
    ArchivePreset makePreset(const QString& name) const;

    // The choices of the job that Create starts; inputs and progress are the caller's.
    ArchiveJob job() const;

Q_SIGNALS:
    void changed();

private:
    qsizetype m_fileCount;
    bool m_showAdvanced = false;
    ArchiveFormat m_format;
    CompressionLevel m_level;
    bool m_usePass;
    QString m_password;
    bool m_saveAsDefault = false;
    bool m_showPwPlain = false;
    QString m_generatedPreview;
    bool m_zipIndividually = false;
    bool m_removeOriginals = false;
    // The applied preset whose password the secret store is still to hand over (the null id: the stored
    // default password).
    std::optional<QUuid> m_awaitedPresetPassword;
};
