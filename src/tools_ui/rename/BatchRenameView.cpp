/*
 * Holds the working settings of a batch rename and shows what they would do to a given list of
 * files. A change to the settings, whether from a control, a preset, Reset or the cheatsheet, ends
 * in sync(), which passes them to the preview model first and then refreshes the form, the
 * cheatsheet and the Apply button. The model answers later through signals, when the names are
 * complete or the pattern proves too slow. apply() hands the finished names to the caller's
 * handler as a map from file to new name and then asks to be closed. Hovering takes a separate
 * path that leaves the settings alone and only fades a read-out in above the table. The widgets
 * made in build() are used by both paths, so it has to run before either.
 */
#include "tools_ui/rename/BatchRenameView.h"

#include "model/PresetStore.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/RawEnum.h"
#include "tools/rename/RenameOptions.h"
#include "tools_ui/ToolFonts.h"
#include "tools_ui/ToolPanelKeys.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/rename/BatchRenameForm.h"
#include "tools_ui/rename/RegexCheatsheetView.h"
#include "tools_ui/rename/RenamePreviewModel.h"
#include "tools_ui/rename/RenamePreviewTable.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// How many lines the hovered name may take below the preview heading.
constexpr int hoverLines = 2;

// `text` broken into lines of at most `width` pixels, between words where it can and anywhere else
// where it must (a file name is often one long word); at most `maxLines`, the last one cut short.
QString wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // The width must be set before the line is read, because only then does the layout decide how
    // much text the line takes. createLine() gives an invalid line once the text is used up, which
    // ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Text that fits is returned whole. With three lines and a limit of two, the third is dropped
    // and the second loses characters from its end until it fits together with the ellipsis. If
    // not even the ellipsis fits, the loop stops at the empty string and the line is the ellipsis
    // alone.
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        const QFontMetrics metrics(font);
        QString& last = lines.last();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + QChar(0x2026)) > width)
            last.chop(1);
        last += QChar(0x2026);
    }
    return lines.join(QLatin1Char('\n'));
}

// The starting point for a new view and for Reset. Fields not set here keep the values
// RenamePreset gives them. Case mode and counter position are stored as raw values, not as enums,
// which is why applyPreset() has to check them.
RenamePreset defaultSettings() {
    RenamePreset s;
    s.caseSensitive = true;
    s.caseMode = rawValue(CaseMode::unchanged);
    s.counterPosition = rawValue(CounterPosition::suffix);
    s.counterSep = QStringLiteral("_");
    s.counterStart = 1;
    s.counterStep = 1;
    s.counterPad = 1;
    s.keepExt = true;
    return s;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
} // namespace

BatchRenameView::BatchRenameView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_settings(defaultSettings()) {
    // build() creates the labels, model, form and button that the two sync calls use without a
    // null check, so it comes first.
    setObjectName(QStringLiteral("batchRenameView"));
    build();
    syncHover();
    sync();
}

BatchRenameView::~BatchRenameView() = default;

// Only a count of exactly 1 takes the singular: "1 file", but "0 files" and "2 files".
QString BatchRenameView::subtitleText(qsizetype fileCount) {
    return QString::number(fileCount) + QStringLiteral(" file") +
           (fileCount == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" \u2014 renames actual files on disk.");
}

// Builds the window from top to bottom: header, preset bar, scrolling form with the preview at its
// end, footer. The model is made before the table that displays it, and both before the form
// section that takes the table in. The preset bar reaches the settings only through applyPreset()
// and makePreset().
void BatchRenameView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    // Header: title and subtitle, then the mode switch.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Batch Rename"), this);
    title->setFont(ToolFonts::font(font(), 13, QFont::DemiBold));
    titles->addWidget(title);
    auto* subtitle = new QLabel(subtitleText(m_in.files.size()), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(ToolFonts::font(font(), 10));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* modes = new QFrame(this);
    modes->setObjectName(QStringLiteral("modeSwitch"));
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.10f);
    modes->setStyleSheet(QStringLiteral("QFrame#modeSwitch { border: 1px solid %1; border-radius: 13px; }")
                             .arg(outline.name(QColor::HexArgb)));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(1, 1, 1, 1);
    modeRow->setSpacing(0);
    m_simple = new QPushButton(QStringLiteral("Simple"), modes);
    m_simple->setObjectName(QStringLiteral("simpleMode"));
    m_advanced = new QPushButton(QStringLiteral("Advanced"), modes);
    m_advanced->setObjectName(QStringLiteral("advancedMode"));
    for (QPushButton* button : {m_simple, m_advanced}) {
        button->setAccessibleName(button->text());
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        modeRow->addWidget(button);
    }
    connect(m_simple, &QPushButton::clicked, this, [this] { switchMode(false); });
    connect(m_advanced, &QPushButton::clicked, this, [this] { switchMode(true); });
    header->addWidget(modes, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(divider(this));

    // Presets
    m_presetBar = ToolPresetBar::create<RenamePreset>(
        &PresetStore::renamePresets, &PresetStore::setRenamePresets, &PresetStore::upsertRenamePreset,
        &PresetStore::renamePresetsChanged, [this](const RenamePreset& preset) { applyPreset(preset); },
        [this](const QString& name) { return makePreset(name); }, this);
    auto* presets = new QHBoxLayout;
    presets->setContentsMargins(20, 8, 20, 8);
    presets->addWidget(m_presetBar);
    column->addLayout(presets);
    column->addWidget(divider(this));

    // The form and its preview, scrolling.
    m_model = new RenamePreviewModel(m_in.files, this);
    // The colours, font and warning icon are taken from the palette and pixel ratio as they are
    // now; the model is not given new ones later in this class.
    m_model->setStyle(
        {font(), palette().color(QPalette::WindowText), secondary, palette().color(QPalette::Highlight),
         SystemColors::red(true),
         QIcon(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(11, 11),
                                   SystemColors::red(true), devicePixelRatioF()))});
    // Completes an Apply that was pressed while names were still being made. The flag is cleared
    // before apply() runs, so one press is carried out at most once. apply() has to stay the last
    // step, because closing may delete this view.
    connect(m_model, &RenamePreviewModel::namesComplete, this, [this] {
        syncApply();
        if (std::exchange(m_applyWhenNamesKnown, false))
            apply();
    });
    // A pattern that is too slow yields no names to wait for, so a pending Apply is dropped. The
    // form is synced again because its last sync came before this was known.
    connect(m_model, &RenamePreviewModel::patternTooSlow, this, [this] {
        m_applyWhenNamesKnown = false;
        m_form->sync();
        syncApply();
    });
    m_table = new RenamePreviewTable(m_model, this);
    connect(m_table, &RenamePreviewTable::hoverEntered, this, &BatchRenameView::setHover);
    connect(m_table, &RenamePreviewTable::hoverExited, this, &BatchRenameView::clearHover);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    m_form = new BatchRenameForm(*this, scroll);
    // The preview closes the form: heading with its read-out, then the table on a light tint.
    auto* tableBackground = new QFrame(m_form);
    tableBackground->setObjectName(QStringLiteral("previewBackground"));
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.03f);
    tableBackground->setStyleSheet(QStringLiteral("QFrame#previewBackground { background: %1; }"
                                                  " QTableView { background: transparent; }")
                                       .arg(tint.name(QColor::HexArgb)));
    auto* tableBox = new QVBoxLayout(tableBackground);
    tableBox->setContentsMargins(0, 0, 0, 0);
    // The table was created as a child of the view; moving it into the tinted frame lets the
    // frame's style sheet make its background transparent.
    m_table->setParent(tableBackground);
    tableBox->addWidget(m_table);
    m_form->addPreview(buildPreviewSection(), tableBackground);
    scroll->setWidget(m_form);
    column->addWidget(scroll, 1);
    column->addWidget(divider(this));
    // Footer
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_in.onClose)
            m_in.onClose();
    });
    footer->addWidget(cancel);
    footer->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setFlat(true);
    reset->setAutoDefault(false);
    reset->setAccessibleName(reset->text());
    connect(reset, &QPushButton::clicked, this, &BatchRenameView::resetToDefaults);
    footer->addWidget(reset);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setAccessibleName(m_applyButton->text());
    m_applyButton->setFont(ToolFonts::font(font(), 12, QFont::DemiBold));
    connect(m_applyButton, &QPushButton::clicked, this, &BatchRenameView::apply);
    footer->addWidget(m_applyButton);
    ToolPanelKeys::bind(this, m_applyButton, cancel);
    column->addLayout(footer);

    setFixedSize(viewWidth, viewHeight);
}

// Makes the heading and the read-out area that syncHover() and showHoverFade() drive. The caller
// places the returned widget above the table.
QWidget* BatchRenameView::buildPreviewSection() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("previewSection"));
    auto* block = new QVBoxLayout(section);
    block->setContentsMargins(20, 12, 20, 4);
    block->setSpacing(2);
    auto* heading = new QLabel(QStringLiteral("Preview"), section);
    heading->setFont(ToolFonts::font(font(), 10, QFont::DemiBold));
    heading->setForegroundRole(QPalette::PlaceholderText);
    block->addWidget(heading);
    // The hint and the hovered name take the same place and cross-fade.
    auto* hoverArea = new QWidget(section);
    auto* stack = new QStackedLayout(hoverArea);
    // StackAll keeps both pages visible at once, which the cross-fade needs; the default mode
    // would show only the current page.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_hoverHint = new QLabel(QStringLiteral("Hover a name below to see it in full"), hoverArea);
    m_hoverHint->setObjectName(QStringLiteral("hoverHint"));
    m_hoverHint->setFont(ToolFonts::font(font(), 10, QFont::DemiBold));
    m_hoverHint->setForegroundRole(QPalette::PlaceholderText);
    m_hoverHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hoverReadout = new QWidget(hoverArea);
    m_hoverReadout->setObjectName(QStringLiteral("hoverReadout"));
    auto* readout = new QVBoxLayout(m_hoverReadout);
    readout->setContentsMargins(0, 0, 0, 0);
    readout->setSpacing(2);
    m_hoverCaption = new QLabel(m_hoverReadout);
    m_hoverCaption->setObjectName(QStringLiteral("hoverLabel"));
    m_hoverCaption->setTextFormat(Qt::PlainText);
    m_hoverCaption->setFont(ToolFonts::font(font(), 9, QFont::DemiBold));
    m_hoverCaption->setForegroundRole(QPalette::PlaceholderText);
    readout->addWidget(m_hoverCaption);
    m_hoverFull = new QLabel(m_hoverReadout);
    m_hoverFull->setObjectName(QStringLiteral("hoverText"));
    m_hoverFull->setTextFormat(Qt::PlainText);
    const QFont mono = ToolFonts::monospaced(font(), 11);
    m_hoverFull->setFont(mono);
    readout->addWidget(m_hoverFull);
    readout->addStretch(1);
    stack->addWidget(m_hoverHint);
    stack->addWidget(m_hoverReadout);
    // showHoverFade() casts these effects without checking, so both must be in place before the
    // first hover sync. Each widget owns its effect.
    m_hoverHint->setGraphicsEffect(new QGraphicsOpacityEffect(m_hoverHint));
    m_hoverReadout->setGraphicsEffect(new QGraphicsOpacityEffect(m_hoverReadout));
    // The fade value is the opacity of the read-out, and the hint gets the rest. It starts at 0,
    // so the read-out is hidden below to match.
    m_hoverFade = new AnimatedValue(0.0, this, AnimatedValue::Clock::scheduler);
    connect(m_hoverFade, &AnimatedValue::changed, this, &BatchRenameView::showHoverFade);
    m_hoverReadout->hide();
    block->addWidget(hoverArea);
    block->addStretch(1);
    // Room for the longest read-out from the start, so that the table below never moves under the
    // pointer while names are hovered.
    const QFontMetrics captionMetrics(m_hoverCaption->font());
    const QFontMetrics textMetrics(mono);
    // Besides the font heights this adds 20 pixels: 12 and 4 for the top and bottom margins, and
    // two gaps of 2. The name always counts as two lines here, even when the hovered one needs
    // only one. A change to the margins, spacing or fonts above must be carried over to this sum.
    section->setFixedHeight(12 + 4 + QFontMetrics(heading->font()).height() + captionMetrics.height() +
                            hoverLines * textMetrics.lineSpacing() + 2 * block->spacing() +
                            textMetrics.descent());
    return section;
}

// Runs the change on the live settings and then syncs once, so a callback that sets several fields
// causes a single refresh. Changing m_settings without a sync would leave the preview and the
// Apply button on the old settings.
void BatchRenameView::edit(const std::function<void(RenamePreset&)>& change) {
    change(m_settings);
    sync();
}

void BatchRenameView::setAdvanced(bool advanced) {
    edit([advanced](RenamePreset& s) { s.isAdvanced = advanced; });
}

// The flag is up only while setAdvanced() runs, since sync() reads it within that call. Other
// changes of mode, such as one brought by a preset, therefore show their sections at once.
void BatchRenameView::switchMode(bool advanced) {
    m_springMode = true;
    setAdvanced(advanced);
    m_springMode = false;
}

// Remembers the mode it styled, so that sync() can skip this work on edits that leave the mode
// alone.
void BatchRenameView::styleModeSwitch() {
    m_styledMode = m_settings.isAdvanced;
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor selectedFill = palette().color(QPalette::Highlight);
    selectedFill.setAlphaF(0.15f);
    for (QPushButton* button : {m_simple, m_advanced}) {
        // True for the button of the current mode. In Simple mode isAdvanced is false: for
        // m_simple the test is false == false, so it is selected, and for m_advanced it is true ==
        // false, so it is not.
        const bool selected = (button == m_advanced) == m_settings.isAdvanced;
        button->setFont(ToolFonts::font(font(), 10, selected ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 11px; padding: 5px 10px;"
                           " background: %1; color: %2; }")
                .arg(selected ? selectedFill.name(QColor::HexArgb) : QStringLiteral("transparent"),
                     (selected ? text : secondary).name(QColor::HexArgb)));
    }
}

// Brings everything that depends on the settings up to date. It is safe to call when nothing has
// changed, but each call also withdraws a waiting Apply.
void BatchRenameView::sync() {
    if (m_styledMode != m_settings.isAdvanced)
        styleModeSwitch();
    // The model first: the form shows whether its pattern is too slow.
    m_model->setPreset(makePreset(QString()));
    // An Apply pressed for earlier settings must not go through with the names of these, so the
    // user has to press it again.
    m_applyWhenNamesKnown = false;
    m_form->sync(m_springMode);
    // The cheatsheet edits a regular expression, so it closes as soon as the find text is no
    // longer used as one: in Simple mode or with the regex option off.
    if (!m_settings.isAdvanced || !m_settings.useRegex)
        setShowRegexCheatsheet(false);
    if (m_cheatsheet)
        m_cheatsheet->refresh();
    syncApply();
}

void BatchRenameView::syncApply() {
    m_applyButton->setEnabled(canApply());
}

// Only a find text that is really used as a regular expression is checked, which takes Advanced
// mode, the regex option and a text that is not empty. A lone "(" with the option off therefore
// counts as fine, and the engine is not asked.
bool BatchRenameView::patternCompiles() const {
    return !(m_settings.useRegex && m_settings.isAdvanced && !m_settings.findText.isEmpty()) ||
           RenameEngine::isValidPattern(m_settings.findText);
}

bool BatchRenameView::patternTooSlow() const {
    return m_model->tooSlow();
}

// Decides only whether the button is enabled. It does not ask for complete names, so the button
// need not flicker while they are being made, and a press in that time is held back by apply().
bool BatchRenameView::canApply() const {
    // Until every name of new settings is known, the last complete answer stands; apply() checks anew.
    return !m_in.files.isEmpty() && patternCompiles() && !m_model->tooSlow() && m_model->invalidCount() == 0;
}

// Copies the settings under a new id on every call. Two presets made from the same settings thus
// differ in id, and apply() compares signatures instead of whole presets.
RenamePreset BatchRenameView::makePreset(const QString& name) const {
    RenamePreset preset = m_settings;
    preset.id = QUuid::createUuid();
    preset.name = name;
    return preset;
}

// Replaces all settings, the mode included, with those of the preset.
void BatchRenameView::applyPreset(const RenamePreset& preset) {
    RenamePreset s = preset;
    // Raw values from a preset may be unknown. An unknown case mode becomes unchanged, and any
    // counter position other than "prefix" becomes suffix, so the rest of the class meets known
    // values only.
    s.caseMode = rawValue(enumFromRaw<CaseMode>(preset.caseMode).value_or(CaseMode::unchanged));
    s.counterPosition = rawValue(preset.counterPosition == QLatin1String("prefix") ? CounterPosition::prefix
                                                                                   : CounterPosition::suffix);
    // The working settings carry no identity of their own; makePreset() supplies id and name when
    // a preset is needed.
    s.id = {};
    s.name.clear();
    m_settings = s;
    sync();
}

void BatchRenameView::cancelSavePreset() {
    m_presetBar->cancelSavePreset();
}

// Positions count from zero: 0 is the counter of the first file.
QString BatchRenameView::counterText(qint64 position) const {
    return RenameEngine::counterString(m_settings, position);
}

// Shows where counter and separator go around a sample name. If the first counter is "001" and the
// separator "_", the result is "001_filename.ext" for prefix and "filename_001.ext" for suffix.
QString BatchRenameView::counterExample() const {
    const QString first = counterText(0);
    if (m_settings.counterPosition == QLatin1String("prefix"))
        return first + m_settings.counterSep + QStringLiteral("filename.ext");
    return QStringLiteral("filename") + m_settings.counterSep + first + QStringLiteral(".ext");
}

QString BatchRenameView::counterSequence() const {
    return QStringList{counterText(0), counterText(1), counterText(2), counterText(3)}.join(
               QStringLiteral(", ")) +
           QStringLiteral("\u2026");
}

// The mode is saved before the settings are overwritten and then put back, so Reset does not throw
// the user out of Advanced mode.
void BatchRenameView::resetToDefaults() {
    const bool advanced = m_settings.isAdvanced;
    m_settings = defaultSettings();
    m_settings.isAdvanced = advanced;
    sync();
}

// Hands the new names on only if they are complete, belong to the current settings and are all
// valid. If names are still on their way, it notes the request and returns, and the namesComplete
// handler calls it again.
void BatchRenameView::apply() {
    const RenamePreset preset = makePreset(QString());
    if (m_in.files.isEmpty() || !patternCompiles())
        return;
    // The names are made off the main thread: Apply takes effect once they are known.
    m_applyWhenNamesKnown = !m_model->isComplete() && !m_model->tooSlow();
    // With incomplete names the flag set above decides what follows: a later second call, or
    // nothing if the pattern is too slow. The signatures guard against names that were made for
    // settings other than the present ones.
    if (!m_model->isComplete() ||
        RenamePreviewModel::signature(m_model->preset()) != RenamePreviewModel::signature(preset))
        return;
    const QStringList names = m_model->newNames();
    // A name that cannot name a file is never handed on.
    if (!std::all_of(names.cbegin(), names.cend(), &RenameEngine::isValidFileName))
        return;
    RenameMap map;
    map.reserve(names.size());
    // Names and files are matched by index: names[i] is the new name of m_in.files[i]. The model
    // was built from the same list, so the order must stay the same in both.
    for (qsizetype i = 0; i < names.size(); ++i)
        map.insert(RenameEngine::mapKey(m_in.files[i].id), names[i]);
    // Closing may delete this view: keep what is still needed.
    const ApplyHandler onApply = m_in.onApply;
    const std::function<void()> onClose = m_in.onClose;
    // The names are handed over before closing is requested, and either handler may be unset. From
    // here on only local variables are used, because the members may be gone.
    if (onApply)
        onApply(map);
    if (onClose)
        onClose();
}

bool BatchRenameView::showRegexCheatsheet() const {
    return m_cheatsheet != nullptr;
}

RegexCheatsheetView* BatchRenameView::regexCheatsheet() const {
    return m_cheatsheet;
}

// Opens or closes the cheatsheet, with the pointer itself serving as the open state. A request for
// the present state does nothing, which lets sync() ask for closing on every run.
void BatchRenameView::setShowRegexCheatsheet(bool shown) {
    if (shown == showRegexCheatsheet())
        return;
    if (!shown) {
        m_cheatsheet->close();
        return;
    }
    // The sheet reads and writes the find text through these callbacks. A write goes through
    // edit(), so the preview and the form follow it and sync() refreshes the sheet in turn.
    m_cheatsheet = new RegexCheatsheetView(
        {[this] { return m_settings.findText; },
         [this](const QString& text) { edit([&text](RenamePreset& s) { s.findText = text; }); }},
        [this] { setShowRegexCheatsheet(false); }, this);
    m_cheatsheet->setAttribute(Qt::WA_DeleteOnClose);
    m_cheatsheet->setPalette(window()->palette());
    m_cheatsheet->setFont(window()->font());
    // The size has to be settled before the move, which uses the sheet's width.
    m_cheatsheet->adjustSize();
    QWidget* anchor = m_form->cheatsheetButton();
    // Centres the sheet under its button. With a button 20 wide and a sheet 300 wide, x is 10 -
    // 150 = -140 from the button's left edge, and y is the button's height.
    m_cheatsheet->move(
        anchor->mapToGlobal(QPoint(anchor->width() / 2 - m_cheatsheet->width() / 2, anchor->height())));
    m_cheatsheet->show();
}

void BatchRenameView::setHover(const QString& key, const QString& text, const QString& label) {
    m_hoveredFile = key;
    m_hoverText = text;
    m_hoverLabel = label;
    syncHover();
}

// Ignores an exit that does not match what is shown. If the pointer goes from one name to the next
// and the new name is entered before the old one is left, the late exit must not wipe the new
// read-out. The text is compared too, because one file can be hovered with different texts.
void BatchRenameView::clearHover(const QString& key, const QString& text) {
    if (m_hoveredFile != key || m_hoverText != text)
        return;
    m_hoveredFile.reset();
    m_hoverText.reset();
    m_hoverLabel.reset();
    syncHover();
}

// The two opacities add up to 1: at 0.25 the read-out has 0.25 and the hint 0.75. Both widgets
// stay visible while the value moves; once it rests, the one that has faded out completely is
// hidden.
void BatchRenameView::showHoverFade() {
    const double shown = std::clamp(m_hoverFade->value(), 0.0, 1.0);
    static_cast<QGraphicsOpacityEffect*>(m_hoverReadout->graphicsEffect())->setOpacity(shown);
    static_cast<QGraphicsOpacityEffect*>(m_hoverHint->graphicsEffect())->setOpacity(1.0 - shown);
    const bool settled = !m_hoverFade->isMoving();
    m_hoverReadout->setVisible(!settled || shown > 0);
    m_hoverHint->setVisible(!settled || shown < 1);
}

// Shows the current hover state. showHoverFade() is also called directly, so visibility is right
// even if the animation has nothing to change and sends no signal.
void BatchRenameView::syncHover() {
    const bool shown = m_hoverLabel && m_hoverText;
    m_hoverFade->animateTo(shown ? 1.0 : 0.0, hoverFadeMs, AnimatedValue::Curve::easeOut);
    showHoverFade();
    // On leaving a name the labels keep their old text, so the read-out fades out with the name
    // still in it rather than going blank at once.
    if (shown) {
        m_hoverCaption->setText(m_hoverLabel->toUpper());
        m_hoverFull->setText(wrappedLines(*m_hoverText, m_hoverFull->font(), viewWidth - 60, hoverLines));
        m_hoverFull->setForegroundRole(*m_hoverLabel == QLatin1String("Renamed") ? QPalette::WindowText
                                                                                 : QPalette::PlaceholderText);
    }
    // This also runs when the hover is cleared: the model must drop its hovered file, and the
    // table must repaint to show it.
    m_model->setHoveredFile(m_hoveredFile);
    m_table->viewport()->update();
}

// The initial preset is applied on the first show only. Without the flag, hiding and showing the
// window again would overwrite the user's edits.
void BatchRenameView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appliedInitialPreset && m_in.initialPreset) {
        applyPreset(*m_in.initialPreset);
        m_appliedInitialPreset = true;
    }
}
