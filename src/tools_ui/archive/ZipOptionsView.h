#pragma once

#include "model/ArchivePreset.h"
#include "model/ShelfFile.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"
#include "tools/archive/ZipOptionsModel.h"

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
// starts the export. The choices and their rules live in a ZipOptionsModel; the sections write to it and
// redraw from it. Main thread only.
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
    ZipOptionsModel* model() const { return m_model; }
    bool showAdvanced() const { return m_model->showAdvanced(); }
    ArchiveFormat format() const { return m_model->format(); }
    CompressionLevel level() const { return m_model->level(); }
    bool usePass() const { return m_model->usePassword(); }
    QString password() const { return m_model->password(); }
    bool saveAsDefault() const { return m_model->saveAsDefault(); }
    bool showPwPlain() const { return m_model->showPasswordPlain(); }
    QString generatedPreview() const { return m_model->generatedPreview(); }
    bool zipIndividually() const { return m_model->zipIndividually(); }
    bool removeOriginals() const { return m_model->removeOriginals(); }

    static QString summaryText(qsizetype fileCount, const QString& named);
    static QString formatLabel(ArchiveFormat format);
    static QString levelLabel(CompressionLevel level);
    static bool isAvailable(ArchiveFormat format) { return ZipOptionsModel::isAvailable(format); }

    bool canCreate() const { return m_model->canCreate(); }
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
    // Each section builder makes its row, wires it to the model and keeps what sync() redraws.
    void build();
    QWidget* buildHeader();
    QWidget* buildPresets();
    QWidget* buildFormat();
    QWidget* buildZipMode();
    QWidget* buildRemoveOriginals();
    QWidget* buildCompression();
    QWidget* buildPassword();
    QWidget* buildSaveAsDefault();
    ToolSectionReveal* buildAdvancedSections();
    ToolSectionReveal* buildPasswordSummary();
    QWidget* buildFooter();
    void sync();
    void syncPassword();
    void syncCreateButton();
    void fitWindow();
    void setShowAdvancedWithSpring(bool show);
    QPushButton* makeChip(const QString& text, const QString& symbol);
    void styleChip(QPushButton* chip, bool selected, bool available);

    Inputs m_in;
    ZipOptionsModel* m_model;
    bool m_appliedInitialPreset = false;
    bool m_springSections = false;

    ToolPresetBar* m_presetBar = nullptr;
    ToolAdvancedToggle* m_advancedButton = nullptr;
    QList<QPushButton*> m_formatChips;
    QWidget* m_zipModeRow = nullptr;
    QPushButton* m_allInOne = nullptr;
    QPushButton* m_perFile = nullptr;
    QCheckBox* m_removeBox = nullptr;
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
    ToolSectionReveal* m_summaryReveal = nullptr;
    QPushButton* m_createButton = nullptr;
    QList<QWidget*> m_dividers;
};
