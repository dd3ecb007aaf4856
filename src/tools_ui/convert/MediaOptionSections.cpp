/*
 * Builds the option controls for audio, video and images once, then keeps them in step with the
 * options model. Control changes go one way, as edits to the model; the model's values come back
 * only through sync, which runs the redraw closures collected in m_syncers and then decides which
 * rows are revealed. Nothing here subscribes to the model, so its owner has to call sync after a
 * change for the controls and rows to follow. The build methods must run before the first sync,
 * since sync uses the widgets they create without checking them.
 */
#include "tools_ui/convert/MediaOptionSections.h"

#include "platform_ui/SymbolImage.h"
#include "tools/convert/BackgroundRemover.h"
#include "tools/convert/ConversionOptionNames.h"
#include "tools/convert/ConversionSheetState.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/convert/ConversionSheetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using namespace ConversionSheetParts;

namespace {

const QString kLameNote =
    QStringLiteral("MP3 export uses the system's LAME encoder (lame, from the Debian package lame).");
const QString kAspectNote = QStringLiteral("Aspect ratio is preserved and scaled to fit the selected size.");
const QString kSquareNote = QStringLiteral("Center-crops to a true 1:1 square.");
const QString kCropNote =
    QStringLiteral("Center-crops to the selected aspect ratio while keeping the image orientation.");
// Starts with a space because sync puts the format's name directly in front of it.
const QString kTransparency = QStringLiteral(" does not keep transparency, so removed backgrounds will be "
                                             "flattened to white.");

// Copies the enum's cases into a QList, the type chipRow takes, so that a full set and a filtered
// one such as availableImageFormats can be passed the same way.
template <typename E> QList<E> casesOf() {
    QList<E> cases;
    for (const E value : allCases<E>())
        cases.append(value);
    return cases;
}

// The 4 pixels above and below belong to the holder, not to the section's layout, so they
// disappear together with the line when the holder is hidden.
QWidget* advancedDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(divider(holder));
    return holder;
}

} // namespace

MediaOptionSections::MediaOptionSections(ConversionOptionsModel* model, QWidget* parent)
    : QObject(parent)
    , m_model(model) {
    // All three sections must exist before sync, which touches widgets of each of them whatever
    // the current options are.
    buildAudio(parent);
    buildVideo(parent);
    buildImage(parent);
    sync();
}

// Ties a drop-down to one enum field of ConversionOptions, named by a member pointer so that one
// body serves every such field. Choices carry the enum's raw value as their data; a choice is
// turned back into the enum before it is written, and the syncer shows the field's raw value
// again.
template <typename E>
OptionMenu* MediaOptionSections::menu(const QString& name, int maxWidth, QWidget* parent,
                                      E ConversionOptions::*field) {
    auto* menu = new OptionMenu(name, maxWidth, parent);
    for (const E value : allCases<E>())
        menu->addChoice(ConversionOptionNames::name(value), rawValue(value));
    // A raw value that matches no case of the enum gives an empty optional, and the options are
    // left as they are.
    menu->onChosen([this, field](const QVariant& value) {
        if (const std::optional<E> chosen = enumFromRaw<E>(value.toString()))
            m_model->edit([field, chosen](ConversionOptions& o) { o.*field = *chosen; });
    });
    m_syncers.append([this, menu, field] { menu->showValue(rawValue(m_model->options().*field)); });
    return menu;
}

// The same binding as menu, but for a plain int field: the number itself is the choice's data, so
// no conversion through raw values is needed.
OptionMenu* MediaOptionSections::bitrateMenu(const QString& name, QWidget* parent,
                                             int ConversionOptions::*field) {
    auto* menu = new OptionMenu(name, 140, parent);
    for (const int kbps : ConversionOptionNames::bitrateChoices())
        menu->addChoice(ConversionOptionNames::bitrateName(kbps), kbps);
    menu->onChosen([this, field](const QVariant& value) {
        m_model->edit([field, kbps = value.toInt()](ConversionOptions& o) { o.*field = kbps; });
    });
    m_syncers.append([this, menu, field] { menu->showValue(m_model->options().*field); });
    return menu;
}

// Makes one chip per case, all bound to the same field, so the chips act as a single choice. They
// hold no selection of their own that counts: each chip's syncer compares the field with its own
// value, and at most one matches. If the field holds a value missing from `cases`, no chip is
// selected.
template <typename E>
QWidget* MediaOptionSections::chipRow(const QString& prefix, const QList<E>& cases, QWidget* parent,
                                      E ConversionOptions::*field) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    for (const E value : cases) {
        auto* chip = new OptionChip(ConversionOptionNames::name(value), {}, row);
        // The name is the prefix followed by the raw value, which keeps chips of different rows
        // apart even where two enums share a raw value.
        chip->setObjectName(prefix + rawValue(value));
        // `field` and `value` are captured by value because the click comes long after this loop
        // and its variables are gone.
        connect(chip, &QPushButton::clicked, this, [this, field, value] {
            m_model->edit([field, value](ConversionOptions& o) { o.*field = value; });
        });
        m_syncers.append(
            [this, chip, field, value] { chip->setSelected(m_model->options().*field == value); });
        line->addWidget(chip);
    }
    return row;
}

// Binds a box made by the caller to a bool field and returns the same box, so a call can wrap the
// construction. It uses `toggled`, which also fires when code changes the state, not just on a
// click.
QCheckBox* MediaOptionSections::checkBox(QCheckBox* box, bool ConversionOptions::*field) {
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { m_model->edit([field, on](ConversionOptions& o) { o.*field = on; }); });
    m_syncers.append(
        [this, box, field] { ConversionSheetParts::setChecked(box, m_model->options().*field); });
    return box;
}

// The order of the calls on `body` is the order on screen. Items added with body.add are always
// there; those passed to `revealed` also get an entry in m_reveals, and sync can show or hide only
// those. A new conditional row therefore needs both the `revealed` call here and a show call in
// sync.
void MediaOptionSections::buildAudio(QWidget* parent) {
    m_audio = new QWidget(parent);
    m_audio->setObjectName(QStringLiteral("audioSection"));
    SectionBody body = section(m_audio, QStringLiteral("AUDIO"), 12);
    // Holds `body` by reference, so it may be used only while this method runs.
    const auto revealed = [this, &body](QWidget* item) { m_reveals.insert(item, body.addRevealed(item)); };
    body.add(optionRow(QStringLiteral("Format"),
                       chipRow(QStringLiteral("audioFormat_"), casesOf<AudioOutputFormat>(), m_audio,
                               &ConversionOptions::audioFormat),
                       m_audio));
    body.add(optionRow(QStringLiteral("Sample Rate"),
                       menu(QStringLiteral("sampleRateMenu"), 160, m_audio, &ConversionOptions::sampleRate),
                       m_audio));
    m_bitDepthRow =
        optionRow(QStringLiteral("Bit Depth"),
                  menu(QStringLiteral("bitDepthMenu"), 160, m_audio, &ConversionOptions::bitDepth), m_audio);
    m_bitDepthRow->setObjectName(QStringLiteral("bitDepthRow"));
    revealed(m_bitDepthRow);
    body.add(optionRow(QStringLiteral("Channels"),
                       menu(QStringLiteral("channelsMenu"), 160, m_audio, &ConversionOptions::channels),
                       m_audio));
    m_audioAdvancedDivider = advancedDivider(m_audio);
    revealed(m_audioAdvancedDivider);
    m_mp3Row = optionRow(
        QStringLiteral("MP3 Bitrate"),
        bitrateMenu(QStringLiteral("mp3BitrateMenu"), m_audio, &ConversionOptions::mp3Bitrate), m_audio);
    m_mp3Row->setObjectName(QStringLiteral("mp3BitrateRow"));
    revealed(m_mp3Row);
    m_lameNote = note(kLameNote, m_audio);
    m_lameNote->setObjectName(QStringLiteral("lameNote"));
    revealed(m_lameNote);
    m_aacRow = optionRow(
        QStringLiteral("AAC Bitrate"),
        bitrateMenu(QStringLiteral("aacBitrateMenu"), m_audio, &ConversionOptions::aacBitrate), m_audio);
    m_aacRow->setObjectName(QStringLiteral("aacBitrateRow"));
    revealed(m_aacRow);
    // Left empty here because its text names the chosen audio format; sync fills it in.
    m_noSettingsNote = note({}, m_audio, 10);
    m_noSettingsNote->setObjectName(QStringLiteral("noSettingsNote"));
    revealed(m_noSettingsNote);
}

void MediaOptionSections::buildVideo(QWidget* parent) {
    m_video = new QWidget(parent);
    m_video->setObjectName(QStringLiteral("videoSection"));
    SectionBody body = section(m_video, QStringLiteral("VIDEO"), 12);
    // Added with body.add and kept out of m_videoRows: it has to stay visible when extracting
    // audio only hides every other row, or the choice could not be undone.
    m_audioOnly = twoLineCheckBox(
        QStringLiteral("videoAsAudioOnly"), QStringLiteral("Extract audio only"),
        QStringLiteral("Discards the video track and uses the Audio settings above"), m_video);
    // The helper returns a holder with the real box inside, so the box is looked up by type. The
    // holder must contain a QCheckBox, as checkBox uses the pointer unchecked.
    checkBox(m_audioOnly->findChild<QCheckBox*>(), &ConversionOptions::videoAsAudioOnly);
    body.add(m_audioOnly);

    // The format, frame rate and channels rows are only locals because sync has no rule of their
    // own for them; they follow the audio-only switch through m_videoRows.
    QWidget* format = optionRow(QStringLiteral("Format"),
                                chipRow(QStringLiteral("videoFormat_"), casesOf<VideoOutputFormat>(), m_video,
                                        &ConversionOptions::videoFormat),
                                m_video);
    m_profileRow = optionRow(
        QStringLiteral("Profile"),
        menu(QStringLiteral("profileMenu"), 220, m_video, &ConversionOptions::proResProfile), m_video);
    m_profileRow->setObjectName(QStringLiteral("profileRow"));
    m_qualityRow =
        optionRow(QStringLiteral("Quality"),
                  menu(QStringLiteral("qualityMenu"), 160, m_video, &ConversionOptions::videoCRF), m_video);
    m_qualityRow->setObjectName(QStringLiteral("qualityRow"));

    auto* rateGroup = new QWidget(m_video);
    auto* rateLine = new QHBoxLayout(rateGroup);
    rateLine->setContentsMargins(0, 0, 0, 0);
    rateLine->setSpacing(10);
    OptionMenu* rate = menu(QStringLiteral("frameRateMenu"), 140, rateGroup, &ConversionOptions::frameRate);
    rate->setAccessibleName(QStringLiteral("Frame Rate"));
    rateLine->addWidget(rate);
    // This box shares a row with the frame rate menu, so it has no reveal of its own; sync sets
    // its visibility directly.
    m_preserveDuration = checkBox(new QCheckBox(QStringLiteral("Preserve duration"), rateGroup),
                                  &ConversionOptions::preserveDuration);
    m_preserveDuration->setObjectName(QStringLiteral("preserveDuration"));
    m_preserveDuration->setFont(sized(m_video->font(), 10));
    m_preserveDuration->setAccessibleName(m_preserveDuration->text());
    m_preserveDuration->setToolTip(
        QStringLiteral("Keeps the clip length the same when changing frame rate."));
    rateLine->addWidget(m_preserveDuration);
    rateLine->addStretch(1);
    QWidget* rateRow = optionRow(QStringLiteral("Frame Rate"), rateGroup, m_video);

    m_videoAdvancedDivider = advancedDivider(m_video);
    m_resolutionRow = optionRow(
        QStringLiteral("Resolution"),
        menu(QStringLiteral("resolutionMenu"), 200, m_video, &ConversionOptions::resolution), m_video);
    m_resolutionRow->setObjectName(QStringLiteral("resolutionRow"));
    m_resolutionNote = note(kAspectNote, m_video);
    m_resolutionNote->setObjectName(QStringLiteral("resolutionNote"));
    m_burnSubtitles =
        twoLineCheckBox(QStringLiteral("burnSubtitles"), QStringLiteral("Burn in subtitles if found"),
                        QStringLiteral("Looks for a matching .srt / .ass / .ssa / .vtt next to each "
                                       "video"),
                        m_video);
    checkBox(m_burnSubtitles->findChild<QCheckBox*>(), &ConversionOptions::burnSubtitles);
    QWidget* channels = optionRow(
        QStringLiteral("Channels"),
        menu(QStringLiteral("videoChannelsMenu"), 160, m_video, &ConversionOptions::videoChannels), m_video);
    channels->setObjectName(QStringLiteral("videoChannelsRow"));
    // Lists every row that audio-only extraction hides, in the order they appear on screen,
    // because the loop below adds them to the section in this order. A row left out of this list
    // would be neither laid out nor switched by sync.
    m_videoRows = {format,          m_profileRow,     m_qualityRow,    rateRow, m_videoAdvancedDivider,
                   m_resolutionRow, m_resolutionNote, m_burnSubtitles, channels};
    for (QWidget* row : std::as_const(m_videoRows))
        m_reveals.insert(row, body.addRevealed(row));
}

void MediaOptionSections::buildImage(QWidget* parent) {
    m_image = new QWidget(parent);
    m_image->setObjectName(QStringLiteral("imageSection"));
    SectionBody body = section(m_image, QStringLiteral("IMAGES"), 12);
    const auto revealed = [this, &body](QWidget* item) { m_reveals.insert(item, body.addRevealed(item)); };
    // The chips come from availableImageFormats instead of all the enum's cases, so the row offers
    // just what that function reports when the section is built.
    body.add(optionRow(QStringLiteral("Format"),
                       chipRow(QStringLiteral("imageFormat_"), availableImageFormats(), m_image,
                               &ConversionOptions::imageFormat),
                       m_image));

    auto* quality = new QWidget(m_image);
    auto* qualityLine = new QHBoxLayout(quality);
    qualityLine->setContentsMargins(0, 0, 0, 0);
    qualityLine->setSpacing(8);
    m_imageQuality = new QLineEdit(quality);
    m_imageQuality->setObjectName(QStringLiteral("imageQualityField"));
    m_imageQuality->setAccessibleName(QStringLiteral("Quality"));
    m_imageQuality->setFixedWidth(60);
    m_imageQuality->setFont(sized(m_image->font(), 11));
    m_imageQuality->setAlignment(Qt::AlignRight);
    // editingFinished comes with Return or when the field loses focus, so half-typed numbers do
    // not reach the model.
    connect(m_imageQuality, &QLineEdit::editingFinished, this, &MediaOptionSections::setQualityFromText);
    qualityLine->addWidget(m_imageQuality);
    auto* percent = new QLabel(QStringLiteral("%"), quality);
    percent->setFont(sized(m_image->font(), 10));
    percent->setForegroundRole(QPalette::PlaceholderText);
    qualityLine->addWidget(percent);
    auto* stepper = new QWidget(quality);
    auto* steps = new QVBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    for (const auto& [name, symbol, delta] :
         {std::tuple{QStringLiteral("qualityUp"), QStringLiteral("chevron.up"), 1},
          std::tuple{QStringLiteral("qualityDown"), QStringLiteral("chevron.down"), -1}}) {
        auto* step = new QToolButton(stepper);
        step->setObjectName(name);
        step->setAutoRaise(true);
        step->setFixedSize(16, 11);
        step->setIconSize(QSize(8, 8));
        step->setIcon(
            QIcon(SymbolImage::pixmap(symbol, QSize(8, 8), m_image->palette().color(QPalette::WindowText),
                                      m_image->devicePixelRatioF())));
        step->setToolTip(delta > 0 ? QStringLiteral("Raise quality") : QStringLiteral("Lower quality"));
        step->setAccessibleName(step->toolTip());
        // While a button is held down, auto-repeat keeps emitting `clicked`, and each one moves
        // the quality by another step.
        step->setAutoRepeat(true);
        // `delta = delta` makes an ordinary copy, since before C++20 a lambda cannot capture a
        // structured binding by name.
        connect(step, &QToolButton::clicked, this, [this, delta = delta] {
            // The step is added to the value found inside the edit, not to the text in the field,
            // so repeated steps add up; clamping holds the result at the limit.
            m_model->edit([delta](ConversionOptions& o) {
                o.imageQuality = ConversionSheetState::clampedQuality(o.imageQuality + delta);
            });
        });
        steps->addWidget(step);
    }
    qualityLine->addWidget(stepper);
    // setText moves the cursor to the end and drops the selection, so the field is written only
    // when its text really differs.
    m_syncers.append([this] {
        const QString text = QLocale().toString(m_model->options().imageQuality);
        if (m_imageQuality->text() != text)
            m_imageQuality->setText(text);
    });
    m_imageQualityRow = optionRow(QStringLiteral("Quality"), quality, m_image);
    m_imageQualityRow->setObjectName(QStringLiteral("imageQualityRow"));
    revealed(m_imageQualityRow);

    body.add(optionRow(QStringLiteral("Aspect"),
                       menu(QStringLiteral("aspectMenu"), 200, m_image, &ConversionOptions::imageDimensions),
                       m_image));
    m_cropNote = note({}, m_image);
    m_cropNote->setObjectName(QStringLiteral("cropNote"));
    revealed(m_cropNote);

    m_imageAdvancedDivider = advancedDivider(m_image);
    revealed(m_imageAdvancedDivider);
    m_metadata = checkBox(new QCheckBox(QStringLiteral("Preserve metadata"), m_image),
                          &ConversionOptions::preserveImageMetadata);
    m_metadata->setObjectName(QStringLiteral("preserveMetadata"));
    m_metadata->setAccessibleName(m_metadata->text());
    m_metadata->setFont(sized(m_image->font(), 10));
    m_metadataRow = optionRow(QStringLiteral("Metadata"), m_metadata, m_image);
    m_metadataRow->setObjectName(QStringLiteral("metadataRow"));
    revealed(m_metadataRow);
    m_background = checkBox(new QCheckBox(QStringLiteral("Remove background"), m_image),
                            &ConversionOptions::removeImageBackground);
    m_background->setObjectName(QStringLiteral("removeBackground"));
    m_background->setAccessibleName(m_background->text());
    m_background->setFont(sized(m_image->font(), 10));
    m_backgroundRow = optionRow(QStringLiteral("Background"), m_background, m_image);
    m_backgroundRow->setObjectName(QStringLiteral("backgroundRow"));
    revealed(m_backgroundRow);
    // The reason is fetched once, here. Its text doubles as a flag: sync treats an empty note as
    // meaning that background removal is available, so nothing else may be written into this
    // label.
    m_backgroundNote = note(ConversionExporter::backgroundRemovalUnavailableReason(), m_image);
    m_backgroundNote->setObjectName(QStringLiteral("backgroundUnavailableNote"));
    revealed(m_backgroundNote);
    m_transparencyNote = note({}, m_image);
    m_transparencyNote->setObjectName(QStringLiteral("transparencyNote"));
    revealed(m_transparencyNote);
}

// Reads the number first in the user's locale and then in the plain C form, with surrounding
// spaces removed. A number that parses is clamped and stored. Anything else, such as an empty
// field, \"abc\" or a number too large for 64 bits, leaves the option alone, and sync puts the
// stored value back into the field.
void MediaOptionSections::setQualityFromText() {
    bool ok = false;
    qlonglong typed = QLocale().toLongLong(m_imageQuality->text().trimmed(), &ok);
    if (!ok)
        typed = m_imageQuality->text().trimmed().toLongLong(&ok);
    if (ok) {
        m_model->edit(
            [typed](ConversionOptions& o) { o.imageQuality = ConversionSheetState::clampedQuality(typed); });
    } else {
        sync();
    }
}

// Looks up the item's reveal and opens or closes it with the spring of the sync in progress. The
// item must have been entered in m_reveals by a build method, since an unknown one gives a null
// reveal. It relies on m_spring and so belongs inside sync.
void MediaOptionSections::show(QWidget* item, bool shown) {
    ConversionSheetParts::reveal(m_reveals.value(item), shown, m_spring);
}

// Brings every control and row in line with the model in two passes: the syncers write the values,
// then the show calls set which rows are visible. The spring is kept in m_spring only for the
// length of the call, so that show need not be handed it each time.
void MediaOptionSections::sync(const std::optional<SpringCurve>& spring) {
    m_spring = spring;
    for (const auto& syncer : std::as_const(m_syncers))
        syncer();
    const ConversionOptions& o = m_model->options();
    const bool advanced = m_model->showAdvanced();

    // Both of these formats have a bit depth, shown with or without the advanced switch, and no
    // bitrate. That is why the advanced part shows them the note instead of a menu.
    const bool pcm = o.audioFormat == AudioOutputFormat::wav || o.audioFormat == AudioOutputFormat::aiff;
    show(m_bitDepthRow, pcm);
    show(m_audioAdvancedDivider, advanced);
    show(m_mp3Row, advanced && o.audioFormat == AudioOutputFormat::mp3);
    show(m_lameNote, advanced && o.audioFormat == AudioOutputFormat::mp3);
    show(m_aacRow, advanced && o.audioFormat == AudioOutputFormat::m4a);
    show(m_noSettingsNote, advanced && pcm);
    // Note texts are written even while their note is hidden, so a note that opens already has the
    // right words.
    m_noSettingsNote->setText(QStringLiteral("No additional settings for ") +
                              ConversionOptionNames::name(o.audioFormat) + QLatin1Char('.'));

    const bool prores = o.videoFormat == VideoOutputFormat::prores;
    // Each row starts from the audio-only switch and can only be narrowed from there. With ProRes
    // chosen and the video kept, the profile row shows and the quality row does not; with audio
    // only, both are hidden. Rows without a branch follow the switch alone.
    for (QWidget* row : std::as_const(m_videoRows)) {
        bool shown = !o.videoAsAudioOnly;
        if (row == m_profileRow)
            shown = shown && prores;
        else if (row == m_qualityRow)
            shown = shown && !prores;
        else if (row == m_videoAdvancedDivider || row == m_resolutionRow)
            shown = shown && advanced;
        else if (row == m_resolutionNote)
            shown = shown && advanced && o.resolution != VideoResolution::original;
        show(row, shown);
    }
    m_preserveDuration->setVisible(o.frameRate != VideoFrameRate::original);

    // These formats show the quality field. WebP is in this group but not in `flattens` below,
    // because it can store transparency.
    const bool lossy = o.imageFormat == ImageOutputFormat::jpeg || o.imageFormat == ImageOutputFormat::webp ||
                       o.imageFormat == ImageOutputFormat::heic;
    show(m_imageQualityRow, lossy);
    show(m_cropNote, o.imageDimensions != ImageDimensionsPreset::original);
    // Any preset other than square gets the aspect-ratio text; for the original dimensions the
    // note is hidden, so its text does not matter.
    m_cropNote->setText(o.imageDimensions == ImageDimensionsPreset::square ? kSquareNote : kCropNote);
    show(m_imageAdvancedDivider, advanced);
    show(m_metadataRow, advanced);
    show(m_backgroundRow, advanced);
    // When removal is unavailable, the row stays in the advanced part with its box disabled and
    // the reason beneath it.
    const bool canRemove = m_backgroundNote->text().isEmpty();
    m_background->setEnabled(canRemove);
    show(m_backgroundNote, advanced && !canRemove);
    const bool flattens =
        o.imageFormat == ImageOutputFormat::jpeg || o.imageFormat == ImageOutputFormat::heic;
    // canRemove is needed besides the option itself, because removeImageBackground may be set in
    // the options while removal is unavailable, and nothing would then be flattened.
    show(m_transparencyNote, advanced && canRemove && o.removeImageBackground && flattens);
    m_transparencyNote->setText(ConversionOptionNames::name(o.imageFormat) + kTransparency);
    // Clearing the spring stops it from carrying over into a later change.
    m_spring.reset();
}
