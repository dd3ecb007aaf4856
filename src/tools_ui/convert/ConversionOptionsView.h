#pragma once

#include "model/ConversionPreset.h"
#include "platform/SpringCurve.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/ConversionOptionsModel.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ConversionOutputSection;
class MediaOptionSections;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;
class ToolAdvancedToggle;
class ToolPresetBar;
class ToolSectionReveal;

// The content of the conversion panel once media were found: the presets bar, the file list, the
// option sections that fit the media, the output choice and Convert, which starts the job and closes
// the panel. Main thread only.
class ConversionOptionsView final : public QWidget {
    Q_OBJECT
public:
    // The placed outputs, the sources that gave them, the output mode and folder of the conversion.
    using CompletionHandler =
        std::function<void(const QList<QUrl>& outputs, const QList<QUrl>& convertedSources,
                           ConversionOutputMode mode, const std::optional<QUrl>& folder)>;

    static constexpr int viewWidth = 500;
    // The tallest the sheet gets; the options area scrolls within it.
    static constexpr int maximumHeight = 700;

    ConversionOptionsView(QList<ResolvedMediaFile> resolvedFiles, const QString& sourceShelfName,
                          ShelfProgressState* progressState, CompletionHandler onComplete,
                          const std::optional<ConversionPreset>& initialPreset, std::function<void()> onClose,
                          QWidget* parent = nullptr);

    ConversionOptionsModel* model() const { return m_model; }
    const ConversionOptions& options() const { return m_model->options(); }
    ToolPresetBar* presetBar() const { return m_presetBar; }
    ConversionOutputSection* output() const { return m_output; }

    void toggleAdvanced();
    void toggleFileList();
    void applyPreset(const ConversionPreset& preset);
    ConversionPreset makePreset(const QString& name) const;
    void startConversion();

    // The most the options area may grow to.
    int optionsMaximumHeight() const;
    // Whether any row of the sheet is still moving to where the last change put it.
    bool isMoving() const;
    // Where Convert looks for the MP3 encoder; tests point it elsewhere. An empty function restores
    // ConversionExporter::lamePath.
    static void setLameLookup(std::function<std::optional<QString>()> lookup);
    static QString missingEncoderTitle();
    static QString missingEncoderText();

Q_SIGNALS:
    // The sheet needs another height (a section or the file list came or went).
    void contentSizeChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFileListHeader();
    QWidget* buildFooter();
    void sync();
    // The spring that moves the rows for the change from the state last drawn, none when the change
    // moves nothing.
    std::optional<SpringCurve> springForChange() const;
    void watchHeight(ToolSectionReveal* reveal);
    void fit();

    QString m_sourceShelfName;
    QPointer<ShelfProgressState> m_progressState;
    CompletionHandler m_onComplete;
    std::optional<ConversionPreset> m_initialPreset;
    std::function<void()> m_onClose;
    bool m_appliedInitialPreset = false;

    ConversionOptionsModel* m_model = nullptr;
    MediaOptionSections* m_sections = nullptr;
    ConversionOutputSection* m_output = nullptr;
    ToolPresetBar* m_presetBar = nullptr;
    ToolAdvancedToggle* m_advancedButton = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_fileList = nullptr;
    ToolSectionReveal* m_fileListReveal = nullptr;
    ToolSectionReveal* m_audioReveal = nullptr;
    QList<ToolSectionReveal*> m_reveals;
    std::optional<quint64> m_fit;
    bool m_syncing = false;
    // What the sheet last drew, to tell which spring moves it to the next state.
    struct Drawn {
        bool showAdvanced;
        bool showFileList;
        ConversionOptions options;
    };
    std::optional<Drawn> m_drawn;
    QListView* m_fileListView = nullptr;
    QScrollArea* m_optionsArea = nullptr;
    QWidget* m_videoDivider = nullptr;
    QWidget* m_imageDivider = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_convertButton = nullptr;
};
