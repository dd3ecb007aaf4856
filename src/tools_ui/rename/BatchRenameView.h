#pragma once

#include "model/RenamePreset.h"
#include "model/ShelfFile.h"
#include "platform/AnimatedValue.h"
#include "tools/rename/RenameEngine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

class BatchRenameForm;
class RegexCheatsheetView;
class RenamePreviewModel;
class RenamePreviewTable;
class ToolPresetBar;

// The content of the "Batch Rename" panel: mode switch, rename presets, the form with its live preview,
// and Cancel, Reset and Apply. Apply hands the rename map to the caller and closes; the disk is the
// caller's business. Main thread only.
class BatchRenameView final : public QWidget {
    Q_OBJECT
public:
    using ApplyHandler = std::function<void(const RenameMap& map)>;

    struct Inputs {
        QList<ShelfFile> files;
        ApplyHandler onApply;
        std::optional<RenamePreset> initialPreset;
        std::function<void()> onClose;
    };

    static constexpr int viewWidth = 500;
    static constexpr int viewHeight = 700;
    // The hovered name and the hint cross-fade over this time, easing out.
    static constexpr int hoverFadeMs = 80;

    explicit BatchRenameView(Inputs inputs, QWidget* parent = nullptr);
    ~BatchRenameView() override;

    // The rename settings of the form, `caseMode` and `counterPosition` always naming a case; `id` and
    // `name` unused.
    const RenamePreset& settings() const { return m_settings; }
    // Changes the settings and brings the form, preview and buttons up to date.
    void edit(const std::function<void(RenamePreset&)>& change);
    bool isAdvanced() const { return m_settings.isAdvanced; }
    void setAdvanced(bool advanced);
    // The mode switch's tap: the sections of the other mode come and go along its spring.
    void switchMode(bool advanced);

    const QList<ShelfFile>& files() const { return m_in.files; }
    static QString subtitleText(qsizetype fileCount);

    RenamePreset makePreset(const QString& name) const;
    void applyPreset(const RenamePreset& preset);
    void cancelSavePreset();
    QString counterText(qint64 position) const;
    QString counterExample() const;
    // "Sequence" of the counter: the first four numbers.
    QString counterSequence() const;
    void resetToDefaults();
    // Whether Apply may run: files, a pattern that compiles, and no new name known to be invalid.
    bool canApply() const;
    void apply();

    // The regular-expression reference while it is shown.
    bool showRegexCheatsheet() const;
    void setShowRegexCheatsheet(bool shown);
    RegexCheatsheetView* regexCheatsheet() const;

    std::optional<QString> previewHoveredFile() const { return m_hoveredFile; }
    std::optional<QString> previewHoverText() const { return m_hoverText; }
    std::optional<QString> previewHoverLabel() const { return m_hoverLabel; }

    ToolPresetBar* presetBar() const { return m_presetBar; }
    RenamePreviewModel* previewModel() const { return m_model; }
    // Whether the regular expression of the current settings ran out of time on the files.
    bool patternTooSlow() const;
    RenamePreviewTable* previewTable() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildPreviewSection();
    void sync();
    void styleModeSwitch();
    void syncApply();
    void syncHover();
    void showHoverFade();
    void setHover(const QString& key, const QString& text, const QString& label);
    void clearHover(const QString& key, const QString& text);
    bool patternCompiles() const;

    Inputs m_in;
    RenamePreset m_settings;
    bool m_appliedInitialPreset = false;
    bool m_applyWhenNamesKnown = false;
    bool m_springMode = false;
    std::optional<bool> m_styledMode;
    std::optional<QString> m_hoveredFile;
    std::optional<QString> m_hoverText;
    std::optional<QString> m_hoverLabel;

    RenamePreviewModel* m_model = nullptr;
    RenamePreviewTable* m_table = nullptr;
    BatchRenameForm* m_form = nullptr;
    ToolPresetBar* m_presetBar = nullptr;
    QPointer<RegexCheatsheetView> m_cheatsheet;
    QPushButton* m_simple = nullptr;
    QPushButton* m_advanced = nullptr;
    QWidget* m_hoverReadout = nullptr;
    AnimatedValue* m_hoverFade = nullptr;
    QLabel* m_hoverCaption = nullptr;
    QLabel* m_hoverFull = nullptr;
    QLabel* m_hoverHint = nullptr;
    QPushButton* m_applyButton = nullptr;
};
