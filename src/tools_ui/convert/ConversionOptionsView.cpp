/*
 * Builds the conversion sheet and turns its choices into a conversion job. Controls and presets
 * edit the ConversionOptionsModel, whose changed signal runs sync(), which compares the model with
 * the state last drawn, picks a spring and updates each section. Rows that open or close report
 * their height through watchHeight(), and fit() then divides the height between the options area
 * and the rest and emits contentSizeChanged for the panel. startConversion() copies what the job
 * needs, checks the folder and the MP3 encoder, closes the panel and hands over the request. The
 * model must exist before the widgets, and sync() may run only once they are all built.
 */
#include "tools_ui/convert/ConversionOptionsView.h"

#include "model/PresetStore.h"
#include "platform/Scheduler.h"
#include "platform/UserPrompts.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "tools/convert/ConversionSheetState.h"
#include "tools_ui/ToolAdvancedToggle.h"
#include "tools_ui/ToolPanelKeys.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/convert/ConversionOutputSection.h"
#include "tools_ui/convert/ConversionSheetParts.h"
#include "tools_ui/convert/MediaFileListModel.h"
#include "tools_ui/convert/MediaFileRowDelegate.h"
#include "tools_ui/convert/MediaOptionSections.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace ConversionSheetParts;

namespace {

// These three heights work together: an open file list takes 352 and lowers the ceiling of the
// options area from 520 to 320. fit() blends the two ceilings while the list moves.
constexpr int kFileListHeight = 352;
constexpr int kOptionsMaxWithList = 320;
constexpr int kOptionsMax = 520;

// One lookup is shared by all views of the process. It starts empty, which startConversion() takes
// as the sign to use ConversionExporter::lamePath.
std::function<std::optional<QString>()>& lameLookup() {
    static std::function<std::optional<QString>()> lookup;
    return lookup;
}

// Installing the layout also moves the widgets it already holds under the new widget, so callers
// may create them with the sheet as parent. The margins set here replace those the layout had.
QWidget* padded(QWidget* parent, QLayout* content, int side, int top, int bottom) {
    auto* widget = new QWidget(parent);
    content->setContentsMargins(side, top, side, bottom);
    widget->setLayout(content);
    return widget;
}

// A layout keeps the sizes it measured, and those of the layouts nested in it, until told they changed.
void forgetSizes(QLayout* layout) {
    layout->invalidate();
    // Only layouts nested directly in this one are reached. An item that is a widget returns null
    // from layout(), so the layout inside a child widget stays untouched; watchHeight() handles
    // those by climbing widget by widget.
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = layout->itemAt(i)->layout())
            forgetSizes(inner);
    }
}

QLabel* badge(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sized(parent->font(), 9, QFont::DemiBold));
    QColor fill = color;
    // The fill is the text colour at 12% opacity. Both are written as HexArgb because the plain
    // colour name would drop the alpha and give a solid fill.
    fill.setAlphaF(0.12f);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 2px 6px; }")
            .arg(color.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    return label;
}

} // namespace

ConversionOptionsView::ConversionOptionsView(QList<ResolvedMediaFile> resolvedFiles,
                                             const QString& sourceShelfName,
                                             ShelfProgressState* progressState, CompletionHandler onComplete,
                                             const std::optional<ConversionPreset>& initialPreset,
                                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_sourceShelfName(sourceShelfName)
    , m_progressState(progressState)
    , m_onComplete(std::move(onComplete))
    , m_initialPreset(initialPreset)
    , m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("conversionOptionsView"));
    // Built first, since the header, the file list and the footer read their counts from it. It
    // starts from the saved settings; an initial preset is laid over them later, in showEvent().
    m_model = new ConversionOptionsModel(std::move(resolvedFiles),
                                         ConversionSheetState::fromDefaults(AppSettings::shared()), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this));

    PresetStore& store = PresetStore::shared();
    // The bar works on the store through the member functions given here and comes back to the
    // sheet for two things only: applying a chosen preset and making one from the current options.
    m_presetBar =
        new ToolPresetBar(ToolPresetBar::forPresets<ConversionPreset>(
                              store, &PresetStore::conversionPresets, &PresetStore::setConversionPresets,
                              &PresetStore::upsertConversionPreset,
                              [this](const ConversionPreset& preset) { applyPreset(preset); },
                              [this](const QString& name) { return makePreset(name); }),
                          this);
    // Presets may also change outside this sheet, so the bar follows the store's signal and not
    // just its own edits.
    connect(&store, &PresetStore::conversionPresetsChanged, m_presetBar, &ToolPresetBar::refresh);
    auto* presets = new QHBoxLayout;
    presets->setSpacing(8);
    presets->addWidget(m_presetBar);
    column->addWidget(padded(this, presets, 18, 8, 8));
    column->addWidget(divider(this));

    column->addWidget(buildFileListHeader());
    m_fileList = new QWidget(this);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    auto* listColumn = new QVBoxLayout(m_fileList);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_fileListView = new QListView(m_fileList);
    m_fileListView->setObjectName(QStringLiteral("fileListView"));
    m_fileListView->setAccessibleName(QStringLiteral("Files"));
    // The list gets the resolved files once, at construction. Model and delegate are children of
    // the list view and are destroyed with it.
    m_fileListView->setModel(new MediaFileListModel(m_model->resolvedFiles(), m_fileListView));
    m_fileListView->setItemDelegate(
        new MediaFileRowDelegate(ToolWindowStyle::isDark(AppSettings::shared().theme()), m_fileListView));
    m_fileListView->setFrameShape(QFrame::NoFrame);
    m_fileListView->setSelectionMode(QAbstractItemView::NoSelection);
    m_fileListView->setFocusPolicy(Qt::NoFocus);
    m_fileListView->setSpacing(1);
    // Rows are laid out in batches between events, so a list of thousands of files does not hold
    // up the window.
    m_fileListView->setLayoutMode(QListView::Batched);
    m_fileListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent base lets the panel's own background show behind the rows.
    QPalette clear = m_fileListView->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_fileListView->setPalette(clear);
    m_fileListView->setFixedHeight(kFileListHeight);
    listColumn->addWidget(m_fileListView);
    listColumn->addWidget(divider(m_fileList));
    // The reveal wraps the list together with its divider, so both slide in and out as one row.
    m_fileListReveal =
        new ToolSectionReveal(m_fileList, changeSpring(), this, ToolSectionReveal::Motion::moveFromTop);
    m_fileListReveal->setObjectName(QStringLiteral("fileListReveal"));
    column->addWidget(m_fileListReveal);

    m_optionsArea = new QScrollArea(this);
    m_optionsArea->setObjectName(QStringLiteral("optionsArea"));
    m_optionsArea->setFrameShape(QFrame::NoFrame);
    m_optionsArea->setWidgetResizable(true);
    m_optionsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown so that its width can be counted into the fixed width of the sheet
    // below. A bar that came and went would change the room left for the options whenever a
    // section opened.
    m_optionsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_optionsArea->verticalScrollBar()->setAccessibleName(QStringLiteral("Options"));
    m_optionsArea->setBackgroundRole(QPalette::Window);
    auto* content = new QWidget(m_optionsArea);
    content->setObjectName(QStringLiteral("optionsContent"));
    auto* options = new QVBoxLayout(content);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    m_sections = new MediaOptionSections(m_model, content);
    m_output = new ConversionOutputSection(m_model, m_sourceShelfName, content);
    // Extracting the sound of videos brings the AUDIO section in, its divider with it.
    auto* audio = new QWidget(content);
    auto* audioColumn = new QVBoxLayout(audio);
    audioColumn->setContentsMargins(0, 0, 0, 0);
    audioColumn->setSpacing(0);
    // The section is taken out of m_sections and put beside its divider, so that one reveal can
    // move the pair.
    m_sections->audioSection()->setParent(audio);
    audioColumn->addWidget(m_sections->audioSection());
    audioColumn->addWidget(divider(audio));
    m_audioReveal = new ToolSectionReveal(audio, changeSpring(), content);
    m_audioReveal->setObjectName(QStringLiteral("audioSectionReveal"));
    options->addWidget(m_audioReveal);
    options->addWidget(m_sections->videoSection());
    // The two dividers are kept in members because sync() hides each one together with its
    // section; otherwise a sheet with only audio would show stray lines.
    options->addWidget(m_videoDivider = divider(content));
    options->addWidget(m_sections->imageSection());
    options->addWidget(m_imageDivider = divider(content));
    options->addWidget(m_output->outputSection());
    options->addWidget(divider(content));
    options->addWidget(m_output->defaultsNoteRow());
    options->addStretch(1);
    m_optionsArea->setWidget(content);
    column->addWidget(m_optionsArea);
    column->addWidget(divider(this));
    column->addWidget(buildFooter());

    // Return and Enter reach the sheet from any of its controls that does not use them itself.
    setFocusPolicy(Qt::StrongFocus);

    // The options keep their full width beside the scroll bar, as they would under an overlay one.
    setFixedWidth(viewWidth + m_optionsArea->verticalScrollBar()->sizeHint().width());
    // Every row that can change height on a spring has to be in this list. It decides which rows
    // trigger a new fit and which ones isMoving() asks, so a reveal left out would grow without
    // the sheet following.
    m_reveals = m_sections->reveals() + m_output->reveals();
    m_reveals << m_fileListReveal << m_audioReveal;
    for (ToolSectionReveal* reveal : std::as_const(m_reveals))
        watchHeight(reveal);
    connect(m_model, &ConversionOptionsModel::changed, this, &ConversionOptionsView::sync);
    // The first pass fills in the state of all widgets. m_drawn is still empty here, so no spring
    // is chosen.
    sync();
}

// Connects one row's height changes to a new fit of the sheet. sync() and the springs both cause
// such changes, and the handler tells them apart by m_syncing and isMoving().
void ConversionOptionsView::watchHeight(ToolSectionReveal* reveal) {
    connect(reveal, &ToolSectionReveal::heightChanged, this, [this, reveal] {
        // Each widget between the row and the options area keeps its size until told, and a spring's
        // frame comes from no event that would tell it.
        QWidget* content = m_optionsArea->widget();
        // The climb stops below the options content or the sheet itself, as fit() measures these
        // two. The audio and file list rows sit directly in them, so for those rows the loop does
        // nothing.
        for (QWidget* above = reveal->parentWidget(); above && above != content && above != this;
             above = above->parentWidget()) {
            if (above->layout())
                forgetSizes(above->layout());
            above->updateGeometry();
        }
        // A change fits the sheet itself once all its rows are set; rows that move together on a spring
        // are fitted once per frame, and a row that came to rest or changed inside at once.
        if (m_syncing)
            return;
        if (!reveal->isMoving()) {
            fit();
            return;
        }
        // m_fit remembers the last zero-delay fit that was queued. If three rows move in the same
        // frame, the first queues a fit and the other two find it pending and add none.
        Scheduler& scheduler = Scheduler::shared();
        if (!m_fit || !scheduler.isPending(*m_fit))
            m_fit = scheduler.after(0, this, [this] { fit(); });
    });
}

QWidget* ConversionOptionsView::buildHeader() {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Convert Files"), this);
    title->setFont(sized(font(), 13, QFont::DemiBold));
    titles->addWidget(title);
    auto* summary = new QLabel(ConversionSheetState::summaryText(m_model->audioFiles().size(),
                                                                 m_model->videoFiles().size(),
                                                                 m_model->imageFiles().size()),
                               this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setFont(sized(font(), 10));
    summary->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(summary);
    header->addLayout(titles, 1);
    m_advancedButton = new ToolAdvancedToggle(sized(font(), 10), this);
    connect(m_advancedButton, &QToolButton::clicked, this, &ConversionOptionsView::toggleAdvanced);
    header->addWidget(m_advancedButton);
    return padded(this, header, 18, 16, 12);
}

QWidget* ConversionOptionsView::buildFileListHeader() {
    const bool dark = ToolWindowStyle::isDark(AppSettings::shared().theme());
    auto* button = new PlainButton(this);
    button->setObjectName(QStringLiteral("fileListHeader"));
    button->setCursor(Qt::PointingHandCursor);
    // The heading counts all files, the badges below count by kind. Five files, three audio and
    // two images, give "FILES  (5)" and two badges, as a kind with no files is skipped.
    const QString count =
        QStringLiteral("FILES  (") + QString::number(m_model->resolvedFiles().size()) + QLatin1Char(')');
    button->setAccessibleName(count);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(18, 8, 18, 8);
    line->setSpacing(6);
    m_chevron = new QLabel(button);
    line->addWidget(m_chevron);
    auto* title = new QLabel(count, button);
    title->setObjectName(QStringLiteral("fileCount"));
    title->setFont(sized(font(), 9, QFont::DemiBold));
    title->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(title);
    line->addStretch(1);
    const std::pair<MediaType, qsizetype> kinds[] = {{MediaType::audio, m_model->audioFiles().size()},
                                                     {MediaType::video, m_model->videoFiles().size()},
                                                     {MediaType::image, m_model->imageFiles().size()}};
    for (const auto& [kind, n] : kinds) {
        if (n == 0)
            continue;
        QLabel* label = badge(QString::number(n) + QLatin1Char(' ') + MediaFileListModel::badgeWord(kind),
                              MediaFileListModel::color(kind, dark), button);
        label->setObjectName(QStringLiteral("badge_") + MediaFileListModel::badgeWord(kind));
        line->addWidget(label);
    }
    // The labels cover the button, so they must let the mouse through for a click on the text or a
    // badge to toggle the list. This runs after the last label is added, because only labels that
    // exist now are found.
    for (QLabel* label : button->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QAbstractButton::clicked, this, &ConversionOptionsView::toggleFileList);
    return button;
}

QWidget* ConversionOptionsView::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setFont(sized(font(), 12));
    cancel->setForegroundRole(QPalette::PlaceholderText);
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    footer->addWidget(cancel);
    footer->addStretch(1);
    m_hint = new QLabel(QStringLiteral("Choose an output folder to continue"), this);
    m_hint->setObjectName(QStringLiteral("folderHint"));
    m_hint->setFont(sized(font(), 9));
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(m_hint);
    // The number of files is fixed for the life of the sheet, so the button text is set once and
    // sync() changes only whether the button is enabled.
    m_convertButton =
        new QPushButton(ConversionSheetState::convertButtonText(m_model->resolvedFiles().size()), this);
    m_convertButton->setObjectName(QStringLiteral("convertButton"));
    m_convertButton->setAccessibleName(m_convertButton->text());
    m_convertButton->setFont(sized(font(), 11, QFont::DemiBold));
    m_convertButton->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("arrow.triangle.2.circlepath"),
                                                       QSize(12, 12), Qt::white, devicePixelRatioF())));
    const QColor accent = palette().color(QPalette::Highlight);
    // The disabled state uses the window's text colour at low opacity, 12% for the background and
    // 35% for the text, so it suits light and dark palettes alike.
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.12f);
    QColor offText = palette().color(QPalette::WindowText);
    offText.setAlphaF(0.35f);
    m_convertButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 4px 10px; } QPushButton:disabled { background: %2; color: %3; }")
            .arg(accent.name(QColor::HexArgb), off.name(QColor::HexArgb), offText.name(QColor::HexArgb)));
    connect(m_convertButton, &QPushButton::clicked, this, &ConversionOptionsView::startConversion);
    footer->addWidget(m_convertButton);
    // Both buttons have to exist before their keys are bound, which is why this comes at the end.
    ToolPanelKeys::bind(this, m_convertButton, cancel);
    return padded(this, footer, 18, 13, 13);
}

std::optional<SpringCurve> ConversionOptionsView::springForChange() const {
    // Nothing has been drawn yet, so there is no earlier state to move from and the rows take
    // their places at once.
    if (!m_drawn)
        return std::nullopt;
    const ConversionOptions& now = m_model->options();
    const ConversionOptions& was = m_drawn->options;
    // This test comes first, so a change that touches the advanced state and a format together
    // uses the advanced spring.
    if (m_drawn->showAdvanced != m_model->showAdvanced())
        return advancedSpring();
    // Only choices that can bring rows in or out are compared. Picking another output folder, for
    // example, changes the options but falls through to no spring.
    if (m_drawn->showFileList != m_model->showFileList() || was.videoAsAudioOnly != now.videoAsAudioOnly ||
        was.videoFormat != now.videoFormat || was.audioFormat != now.audioFormat ||
        was.imageFormat != now.imageFormat || was.outputMode != now.outputMode)
        return changeSpring();
    return std::nullopt;
}

void ConversionOptionsView::sync() {
    // While this is set, the handlers from watchHeight() leave the fitting alone. It covers the
    // fit() at the end too and is put back on any way out.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    // The spring has to be chosen before m_drawn is overwritten on the next line. In the other
    // order the model would be compared with itself and nothing would ever move.
    const std::optional<SpringCurve> spring = springForChange();
    m_drawn = Drawn{m_model->showAdvanced(), m_model->showFileList(), m_model->options()};
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_advancedButton->setAdvanced(m_model->showAdvanced());
    m_chevron->setPixmap(SymbolImage::pixmap(m_model->showFileList() ? QStringLiteral("chevron.down")
                                                                     : QStringLiteral("chevron.right"),
                                             QSize(8, 8), secondary, devicePixelRatioF()));
    // The symbol's name is kept as a property because it cannot be read back from a pixmap.
    m_chevron->setProperty("symbol", m_model->showFileList() ? QStringLiteral("chevron.down")
                                                             : QStringLiteral("chevron.right"));
    reveal(m_fileListReveal, m_model->showFileList(), spring);

    m_sections->sync(spring);
    m_output->sync(spring);
    reveal(m_audioReveal, m_model->showsAudioSection(), spring);
    const bool video = !m_model->videoFiles().isEmpty();
    m_sections->videoSection()->setVisible(video);
    m_videoDivider->setVisible(video);
    const bool image = !m_model->imageFiles().isEmpty();
    m_sections->imageSection()->setVisible(image);
    m_imageDivider->setVisible(image);

    // One test drives both widgets: the hint shows exactly when Convert is disabled.
    // startConversion() tests the folder again, since it is public and can be called without the
    // button.
    const bool missing = ConversionSheetState::isFolderMissing(m_model->options());
    m_hint->setVisible(missing);
    m_convertButton->setEnabled(!missing);
    fit();
}

// Sets the options area to the height of its content, within a ceiling and within what the 700 of
// the whole sheet leave over, and then tells the panel. Rows outside the area keep their height;
// only the area gives way and scrolls.
void ConversionOptionsView::fit() {
    QWidget* content = m_optionsArea->widget();
    content->adjustSize();
    // The area's ceiling moves with the file list as it comes and goes.
    const double list = m_fileListReveal->openness();
    // At rest this gives 520 with the list closed and 320 with it open. Halfway, at openness 0.5,
    // it is 520 - 200 * 0.5 = 420, so the area shrinks in step with the list.
    const int ceiling = int(std::lround(kOptionsMax + (kOptionsMaxWithList - kOptionsMax) * list));
    const int wanted = std::min(content->sizeHint().height(), ceiling);
    m_optionsArea->setFixedHeight(wanted);
    // The layout is brought up to date now, not at the next event, because the size hint read next
    // must include the height just set.
    layout()->activate();
    // What remains after taking off the area is the height of the header, presets, file list and
    // footer.
    const int others = sizeHint().height() - wanted;
    // If the area wants 320 and the other rows take 430, it gets 700 - 430 = 270. If they took
    // 650, only 50 would be left and the floor of 80 applies, so the sheet may then exceed its
    // maximum.
    m_optionsArea->setFixedHeight(std::max(80, std::min(wanted, maximumHeight - others)));
    layout()->activate();
    // Sent last, because the panel reads the size hint of the sheet in its handler.
    Q_EMIT contentSizeChanged();
}

bool ConversionOptionsView::isMoving() const {
    return std::any_of(m_reveals.cbegin(), m_reveals.cend(),
                       [](const ToolSectionReveal* reveal) { return reveal->isMoving(); });
}

// This is the ceiling for the state the list is heading to; during the movement fit() uses a value
// in between.
int ConversionOptionsView::optionsMaximumHeight() const {
    return m_model->showFileList() ? kOptionsMaxWithList : kOptionsMax;
}

// Only the model is changed here. The widgets follow through its changed signal and sync(), which
// finds the spring by comparing with the state last drawn.
void ConversionOptionsView::toggleAdvanced() {
    m_model->setShowAdvanced(!m_model->showAdvanced());
}

void ConversionOptionsView::toggleFileList() {
    m_model->setShowFileList(!m_model->showFileList());
}

void ConversionOptionsView::applyPreset(const ConversionPreset& preset) {
    m_model->edit([&preset](ConversionOptions& o) { ConversionSheetState::applyPreset(o, preset); });
}

ConversionPreset ConversionOptionsView::makePreset(const QString& name) const {
    return ConversionSheetState::makePreset(m_model->options(), name);
}

void ConversionOptionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The sheet takes the focus only if none of its children has it already, so a field that was
    // given the focus keeps it.
    if (!focusWidget())
        setFocus();
    // The preset is applied at the first show only. Showing the sheet again must not overwrite
    // what the user has chosen since.
    if (!m_appliedInitialPreset && m_initialPreset) {
        applyPreset(*m_initialPreset);
        m_appliedInitialPreset = true;
    }
}

void ConversionOptionsView::setLameLookup(std::function<std::optional<QString>()> lookup) {
    lameLookup() = std::move(lookup);
}

QString ConversionOptionsView::missingEncoderTitle() {
    return QStringLiteral("MP3 Encoder Not Found");
}

QString ConversionOptionsView::missingEncoderText() {
    return QStringLiteral("MP3 export needs the LAME encoder (the \"lame\" package), which is not installed. "
                          "Install it, or choose another audio format. Nothing was converted.");
}

void ConversionOptionsView::startConversion() {
    const ConversionOptions options = m_model->options();
    if (ConversionSheetState::isFolderMissing(options))
        return;
    // Defaults are saved and the output folder is created before the encoder check, so both happen
    // even if the conversion then stops for want of LAME.
    if (m_model->saveAsDefault())
        ConversionSheetState::saveAsDefaults(options, AppSettings::shared());
    if (options.outputFolder)
        QDir().mkpath(options.outputFolder->toLocalFile());

    // Everything the job needs is copied now: the panel may be replaced while the job runs.
    const QList<ResolvedMediaFile> files = m_model->resolvedFiles();
    const CompletionHandler onComplete = m_onComplete;
    const std::function<void()> onClose = m_onClose;
    std::optional<QString> lame;
    // The encoder is looked up only if these files and options need it. In other cases lame stays
    // empty and the request carries no path.
    if (ConversionSheetState::needsMP3Encoder(files, options)) {
        lame = lameLookup() ? lameLookup()() : ConversionExporter::lamePath();
        if (!lame) {
            UserPrompts::shared().showWarning(missingEncoderTitle(), missingEncoderText());
            if (onClose)
                onClose();
            // The caller is told even though no job ran: empty lists of outputs and sources mean
            // that nothing was converted.
            if (onComplete)
                onComplete({}, {}, options.outputMode, options.outputFolder);
            return;
        }
    }
    if (onClose)
        onClose();

    ConversionRequest request;
    request.files = files;
    request.options = options;
    // The folder is made after the last early return, so a start that was refused leaves none
    // behind.
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.lamePath = lame;
    // Each job gets its own flag, so cancelling one does not touch another that is still running.
    request.cancelFlag = std::make_shared<LockedFlag>();
    request.progress = m_progressState;
    request.sourceShelfName = m_sourceShelfName;
    // The callback holds copies and nothing of the view, so it can run after the sheet is gone.
    // Mode and folder are those in force when Convert was pressed.
    request.onComplete = [onComplete, mode = options.outputMode, folder = options.outputFolder](
                             const QList<QUrl>& outputs, const QList<QUrl>& convertedSources) {
        if (onComplete)
            onComplete(outputs, convertedSources, mode, folder);
    };
    ConversionExporter::exportFiles(std::move(request));
}
