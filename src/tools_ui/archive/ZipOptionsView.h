#pragma once

#include "model/ArchivePreset.h"
#include "model/ShelfFile.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class ToolAdvancedToggle;
class ToolPresetBar;
class ToolSectionReveal;

// The content of the "Export Options" panel: format, one archive or one per file, removing the
// originals and, in advanced mode, compression, password and "Save as my defaults"; its Create button
// starts the export. Main thread only.
class ZipOptionsView final : public QWidget {
    Q_OBJECT
public:
    // Gets the identifiers of the shelf files whose archive was made.
    using CompletionHandler = std::function<void(const QList<QUuid>& archivedFileIDs)>;

    struct Inputs {
        QList<ShelfFile> files;
        QString named;
        QPointer<ShelfProgressState> progressState;
        CompletionHandler onComplete;
        std::optional<ArchivePreset> initialPreset;
        std::function<void()> onClose;
    };

    static constexpr int formWidth = 380;

    explicit ZipOptionsView(Inputs inputs, QWidget* parent = nullptr);

    // State of the form.
    bool showAdvanced() const { return m_showAdvanced; }
    ArchiveFormat format() const { return m_format; }
    CompressionLevel level() const { return m_level; }
    bool usePass() const { return m_usePass; }
    QString password() const { return m_password; }
    bool saveAsDefault() const { return m_saveAsDefault; }
    bool showPwPlain() const { return m_showPwPlain; }
    QString generatedPreview() const { return m_generatedPreview; }
    bool zipIndividually() const { return m_zipIndividually; }
    bool removeOriginals() const { return m_removeOriginals; }

    static QString summaryText(qsizetype fileCount, const QString& named);
    static QString formatLabel(ArchiveFormat format);
    static QString levelLabel(CompressionLevel level);
    static bool isAvailable(ArchiveFormat format);

    bool canCreate() const;
    void applyPreset(const ArchivePreset& preset);
    ArchivePreset makePreset(const QString& name) const;
    void cancelSavePreset();
    void generatePassword();
    void copyPassword();
    void createArchive();

    ToolPresetBar* presetBar() const { return m_presetBar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void fitWindow();
    void setShowAdvancedWithSpring(bool show);
    void setFormat(ArchiveFormat format);
    QPushButton* makeChip(const QString& text, const QString& symbol);
    void styleChip(QPushButton* chip, bool selected, bool available);

    Inputs m_in;
    bool m_showAdvanced = false;
    ArchiveFormat m_format = ArchiveFormat::zip;
    CompressionLevel m_level = CompressionLevel::normal;
    bool m_usePass = false;
    QString m_password;
    bool m_saveAsDefault = false;
    bool m_showPwPlain = false;
    QString m_generatedPreview;
    bool m_zipIndividually = false;
    bool m_removeOriginals = false;
    bool m_appliedInitialPreset = false;
    // The applied preset whose password the secret store is still to hand over.
    QUuid m_awaitedPresetPassword;
    bool m_springSections = false;

    ToolPresetBar* m_presetBar = nullptr;
    ToolAdvancedToggle* m_advancedButton = nullptr;
    QList<QPushButton*> m_formatChips;
    QWidget* m_zipModeRow = nullptr;
    QPushButton* m_allInOne = nullptr;
    QPushButton* m_perFile = nullptr;
    QCheckBox* m_removeBox = nullptr;
    QWidget* m_advancedRows = nullptr;
    ToolSectionReveal* m_advancedReveal = nullptr;
    QWidget* m_compressionRow = nullptr;
    QList<QPushButton*> m_levelButtons;
    QLabel* m_compressionNote = nullptr;
    QCheckBox* m_encrypt = nullptr;
    QLabel* m_encryptNote = nullptr;
    QWidget* m_passwordRows = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QToolButton* m_eye = nullptr;
    QWidget* m_generatedBox = nullptr;
    QLabel* m_generatedText = nullptr;
    QCheckBox* m_saveDefaultBox = nullptr;
    QWidget* m_summaryRow = nullptr;
    ToolSectionReveal* m_summaryReveal = nullptr;
    QPushButton* m_createButton = nullptr;
    QList<QWidget*> m_dividers;
};
