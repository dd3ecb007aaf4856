/*
 * Declares the object that owns the wiring between the conversion options and three section
 * widgets, without being a widget itself. The caller places the sections through the accessors and
 * calls sync whenever the model has changed. The private helpers each bind one control to one
 * field of ConversionOptions by member pointer and leave a closure behind in m_syncers, while
 * m_reveals maps each conditional row to the object that opens and closes it.
 */
#pragma once

#include "tools/convert/ConversionOptionsModel.h"

#include "platform/SpringCurve.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
class ToolSectionReveal;

namespace ConversionSheetParts {
class OptionChip;
class OptionMenu;
} // namespace ConversionSheetParts

// The AUDIO, VIDEO and IMAGES sections of the conversion sheet: which rows each shows for the chosen
// formats and the advanced switch, and the option each control edits. Main thread only.
class MediaOptionSections final : public QObject {
    Q_OBJECT
public:
    // Builds all three sections at once and syncs them without animation. `parent` becomes the
    // parent of this object and of the sections. The model is used but not owned, and has to
    // outlive this object.
    MediaOptionSections(ConversionOptionsModel* model, QWidget* parent);

    QWidget* audioSection() const { return m_audio; }
    QWidget* videoSection() const { return m_video; }
    QWidget* imageSection() const { return m_image; }

    // Redraws from the state; rows come and go along `spring`, or at once without one.
    void sync(const std::optional<SpringCurve>& spring = std::nullopt);
    // The rows that come and go, each in its reveal.
    QList<ToolSectionReveal*> reveals() const { return m_reveals.values(); }

private:
    // Only for items that have an entry in m_reveals.
    void show(QWidget* item, bool shown);
    void buildAudio(QWidget* parent);
    void buildVideo(QWidget* parent);
    void buildImage(QWidget* parent);
    void setQualityFromText();
    // The template helpers are defined in the source file, so they can be used only from there.
    template <typename E>
    ConversionSheetParts::OptionMenu* menu(const QString& name, int maxWidth, QWidget* parent,
                                           E ConversionOptions::*field);
    ConversionSheetParts::OptionMenu* bitrateMenu(const QString& name, QWidget* parent,
                                                  int ConversionOptions::*field);
    template <typename E>
    QWidget* chipRow(const QString& prefix, const QList<E>& cases, QWidget* parent,
                     E ConversionOptions::*field);
    QCheckBox* checkBox(QCheckBox* box, bool ConversionOptions::*field);

    // Each control's redraw from the state.
    QList<std::function<void()>> m_syncers;
    // Keyed by the row itself, so show can find the reveal from the row pointer. The hash has no
    // fixed order, and neither has the list that reveals() returns.
    QHash<QWidget*, ToolSectionReveal*> m_reveals;
    // Set only while sync runs; empty means that rows change at once.
    std::optional<SpringCurve> m_spring;

    ConversionOptionsModel* m_model;
    QWidget* m_audio = nullptr;
    QWidget* m_video = nullptr;
    QWidget* m_image = nullptr;

    QList<ConversionSheetParts::OptionChip*> m_audioChips;
    ConversionSheetParts::OptionMenu* m_sampleRate = nullptr;
    QWidget* m_bitDepthRow = nullptr;
    ConversionSheetParts::OptionMenu* m_bitDepth = nullptr;
    ConversionSheetParts::OptionMenu* m_channels = nullptr;
    QWidget* m_audioAdvancedDivider = nullptr;
    QWidget* m_mp3Row = nullptr;
    ConversionSheetParts::OptionMenu* m_mp3Bitrate = nullptr;
    QLabel* m_lameNote = nullptr;
    QWidget* m_aacRow = nullptr;
    ConversionSheetParts::OptionMenu* m_aacBitrate = nullptr;
    QLabel* m_noSettingsNote = nullptr;

    QWidget* m_audioOnly = nullptr;
    // The rows that disappear when only the audio is extracted, in screen order.
    QList<QWidget*> m_videoRows;
    QList<ConversionSheetParts::OptionChip*> m_videoChips;
    QWidget* m_profileRow = nullptr;
    ConversionSheetParts::OptionMenu* m_profile = nullptr;
    QWidget* m_qualityRow = nullptr;
    ConversionSheetParts::OptionMenu* m_crf = nullptr;
    ConversionSheetParts::OptionMenu* m_frameRate = nullptr;
    QCheckBox* m_preserveDuration = nullptr;
    QWidget* m_videoAdvancedDivider = nullptr;
    QWidget* m_resolutionRow = nullptr;
    ConversionSheetParts::OptionMenu* m_resolution = nullptr;
    QLabel* m_resolutionNote = nullptr;
    QWidget* m_burnSubtitles = nullptr;
    ConversionSheetParts::OptionMenu* m_videoChannels = nullptr;

    QList<ConversionSheetParts::OptionChip*> m_imageChips;
    QWidget* m_imageQualityRow = nullptr;
    QLineEdit* m_imageQuality = nullptr;
    ConversionSheetParts::OptionMenu* m_aspect = nullptr;
    QLabel* m_cropNote = nullptr;
    QWidget* m_imageAdvancedDivider = nullptr;
    QWidget* m_metadataRow = nullptr;
    QCheckBox* m_metadata = nullptr;
    QWidget* m_backgroundRow = nullptr;
    QCheckBox* m_background = nullptr;
    // Its text is empty when background removal is available, and sync reads it that way.
    QLabel* m_backgroundNote = nullptr;
    QLabel* m_transparencyNote = nullptr;
};
