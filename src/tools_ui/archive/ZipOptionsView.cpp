/*
 * Builds the archive export form and starts an archive job from it. The choices live in m_model:
 * widget signals call its setters, and its changed signal runs sync, which writes the whole state
 * back into the widgets. The widgets must therefore exist before the first sync. Passwords that
 * are not at hand are read separately and reach the model later. createArchive copies what the job
 * needs, closes the form, asks for a folder when there is one archive per file, has the files
 * located in the background and hands the job to ArchiveExport.
 */
#include "tools_ui/archive/ZipOptionsView.h"

#include "model/PresetStore.h"
#include "platform/SystemColors.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserPrompts.h"
#include "platform_ui/SecretClipboard.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "tools/archive/ArchiveBuilder.h"
#include "tools/archive/ArchiveExport.h"
#include "tools_ui/ToolAdvancedToggle.h"
#include "tools_ui/ToolPanelKeys.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is that of the chips on screen. sync pairs m_formatChips[i] with kFormats[i], so
// buildFormat must add exactly one chip for each entry, in this order.
constexpr ArchiveFormat kFormats[] = {ArchiveFormat::zip, ArchiveFormat::sevenZip, ArchiveFormat::tarGz};
// The Advanced / Simple switch and "Change" move the sections with this spring.
const SpringCurve kModeSpring(0.28, 0.82);

// Paired by index with m_levelButtons in the same way.
constexpr CompressionLevel kLevels[] = {CompressionLevel::fast, CompressionLevel::normal,
                                        CompressionLevel::max};

QFont sized(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sized(parent->font(), 9, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Word wrap makes the label's height depend on its width, which is why the sections holding notes
// must answer heightForWidth.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sized(parent->font(), 10));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// The tint and pixel ratio are fixed in the pixmap, so an icon that changes colour with its state
// has to be made anew.
QIcon symbol(const QString& name, const QColor& tint, const QWidget* widget, int size = 12) {
    return QIcon(SymbolImage::pixmap(name, QSize(size, size), tint, widget->devicePixelRatioF()));
}

// Widgets made with the form as parent move under the new widget when setLayout installs the
// layout, so hiding or disabling the row reaches them too.
QWidget* row(QWidget* parent, QLayout* content) {
    auto* widget = new QWidget(parent);
    content->setContentsMargins(18, 10, 18, 10);
    widget->setLayout(content);
    return widget;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A section that opens and closes with the mode switch, its divider above it inside.
ToolSectionReveal* revealed(QWidget* parent, QWidget* section) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider(content));
    section->setParent(content);
    column->addWidget(section);
    // Created last, because the constructor asks the content whether its height depends on its
    // width, and the content can tell only once the section is in its layout.
    return new ToolSectionReveal(content, kModeSpring, parent);
}

} // namespace

ZipOptionsView::ZipOptionsView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs)) {
    setObjectName(QStringLiteral("zipOptionsView"));
    AppSettings& settings = AppSettings::shared();
    const QString password = settings.archivePassword();
    const bool passwordPending = !settings.archivePasswordKnown();
    m_model = new ZipOptionsModel(m_in.files.size(),
                                  {settings.archiveFormat(), settings.compressionLevel(),
                                   settings.archivePasswordEnabled(), password, passwordPending},
                                  this);
    // The form opens without waiting for the stored password. The model already knows that it is
    // pending and receives it through defaultPasswordArrived, so the model has to exist before the
    // read starts.
    if (passwordPending) {
        settings.readArchivePassword(
            this, [this](const QString& stored) { m_model->defaultPasswordArrived(stored); });
    }
    build();
    // The first sync is called by hand because the model's starting values come with no signal to
    // this form. With changed connected afterwards, a setter triggered by filling the widgets
    // cannot start a second sync inside the first.
    sync();
    connect(m_model, &ZipOptionsModel::changed, this, &ZipOptionsView::sync);
}

// One file named Photos gives: 1 file → "Photos"; three files give: 3 files → "Photos". Zero takes
// the plural as well.
QString ZipOptionsView::summaryText(qsizetype fileCount, const QString& named) {
    return QString::number(fileCount) + QStringLiteral(" file") +
           (fileCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" \u2192 \"") + named +
           QLatin1Char('"');
}

QString ZipOptionsView::formatLabel(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("ZIP");
    case ArchiveFormat::sevenZip:
        return QStringLiteral("7Z");
    case ArchiveFormat::tarGz:
        return QStringLiteral("TAR+GZ");
    }
    // Reached only by a value outside the enumeration. With no default label above, compilers can
    // warn when a new format lacks a case.
    return {};
}

QString ZipOptionsView::levelLabel(CompressionLevel level) {
    switch (level) {
    case CompressionLevel::fast:
        return QStringLiteral("Fast");
    case CompressionLevel::normal:
        return QStringLiteral("Normal");
    case CompressionLevel::max:
        return QStringLiteral("Max");
    }
    return {};
}

QPushButton* ZipOptionsView::makeChip(const QString& text, const QString& symbolName) {
    auto* chip = new QPushButton(text, this);
    // styleChip needs the symbol's name again whenever the chip changes colour, so it is kept on
    // the button. An empty name means a chip without an icon.
    chip->setProperty("symbol", symbolName);
    chip->setFlat(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(text);
    return chip;
}

// Selection wins over availability: a selected chip is white on the accent colour even when its
// format cannot be used. Otherwise an available chip has the normal text colour and an unavailable
// one a faded label.
void ZipOptionsView::styleChip(QPushButton* chip, bool selected, bool available) {
    const QColor text = palette().color(QPalette::WindowText);
    QColor fill = text;
    fill.setAlphaF(0.07f);
    QColor label = text;
    // Half the placeholder's own alpha: the 0.55 that ToolWindowStyle sets becomes about 0.28.
    if (!available && !selected)
        label = palette().color(QPalette::PlaceholderText), label.setAlphaF(label.alphaF() * 0.5f);
    const QColor accent = palette().color(QPalette::Highlight);
    chip->setFont(sized(font(), 12, selected ? QFont::DemiBold : QFont::Normal));
    chip->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 6px 12px;"
                                       " background: %1; color: %2; }")
                            .arg((selected ? accent : fill).name(QColor::HexArgb),
                                 (selected ? QColor(Qt::white) : label).name(QColor::HexArgb)));
    const QString symbolName = chip->property("symbol").toString();
    if (!symbolName.isEmpty())
        chip->setIcon(symbol(symbolName, selected ? QColor(Qt::white) : label, this));
}

// Lays out the rows from top to bottom and fills the member pointers that sync uses without a null
// check, so a row that sync touches must be built here unconditionally.
void ZipOptionsView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A divider above each row but the first, shown only while its row is.
    auto add = [this, column](QWidget* widget) {
        if (column->count() > 0) {
            QFrame* line = divider(this);
            // sync reads this property to show or hide the line together with its row. It is
            // stored as a QObject pointer and has to be read back as that same type.
            line->setProperty("dividerFor", QVariant::fromValue(static_cast<QObject*>(widget)));
            m_dividers.append(line);
            column->addWidget(line);
        }
        column->addWidget(widget);
    };
    add(buildHeader());
    add(buildPresets());
    add(buildFormat());
    m_zipModeRow = buildZipMode();
    add(m_zipModeRow);
    add(buildRemoveOriginals());
    m_advancedReveal = buildAdvancedSections();
    // Added without the helper because a revealed section carries its divider inside, so the line
    // opens, fades and closes with it.
    column->addWidget(m_advancedReveal);
    m_summaryReveal = buildPasswordSummary();
    column->addWidget(m_summaryReveal);
    add(buildFooter());

    // With the width fixed, a change of content affects only the height, which fitWindow passes on
    // to the window.
    setFixedWidth(formWidth);
    // A moving section emits heightChanged as it goes, so the window follows the spring instead of
    // jumping at its end.
    for (ToolSectionReveal* reveal : {m_advancedReveal, m_summaryReveal})
        connect(reveal, &ToolSectionReveal::heightChanged, this, &ZipOptionsView::fitWindow);
}

QWidget* ZipOptionsView::buildHeader() {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Export as Archive"), this);
    title->setFont(sized(font(), 13, QFont::DemiBold));
    titles->addWidget(title);
    auto* summary = new QLabel(summaryText(m_in.files.size(), m_in.named), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setFont(sized(font(), 10));
    summary->setForegroundRole(QPalette::PlaceholderText);
    // The name is shown literally; a label left to guess the format could take some names for rich
    // text.
    summary->setTextFormat(Qt::PlainText);
    titles->addWidget(summary);
    header->addLayout(titles, 1);
    m_advancedButton = new ToolAdvancedToggle(sized(font(), 10), this);
    // The button keeps no state of its own: a click asks the model for the opposite, and sync then
    // sets the new label.
    connect(m_advancedButton, &QToolButton::clicked, this,
            [this] { setShowAdvancedWithSpring(!m_model->showAdvanced()); });
    header->addWidget(m_advancedButton, 0, Qt::AlignTop);
    return row(this, header);
}

QWidget* ZipOptionsView::buildPresets() {
    PresetStore& store = PresetStore::shared();
    // Applying a preset goes through the form's applyPreset rather than straight to the model,
    // because a preset's password may have to be fetched first.
    m_presetBar = new ToolPresetBar(ToolPresetBar::forPresets<ArchivePreset>(
                                        store, &PresetStore::archivePresets, &PresetStore::setArchivePresets,
                                        &PresetStore::upsertArchivePreset,
                                        [this](const ArchivePreset& preset) { applyPreset(preset); },
                                        [this](const QString& name) { return makePreset(name); }),
                                    this);
    // forPresets builds only the callbacks. This connection redraws the chips when the list is
    // changed elsewhere, for instance by another open form.
    connect(&store, &PresetStore::archivePresetsChanged, m_presetBar, &ToolPresetBar::refresh);
    auto* presets = new QHBoxLayout;
    presets->addWidget(m_presetBar);
    return row(this, presets);
}

QWidget* ZipOptionsView::buildFormat() {
    auto* formatColumn = new QVBoxLayout;
    formatColumn->setSpacing(6);
    formatColumn->addWidget(caption(QStringLiteral("FORMAT"), this));
    auto* formatChips = new QHBoxLayout;
    formatChips->setSpacing(6);
    for (const ArchiveFormat format : kFormats) {
        QPushButton* chip = makeChip(formatLabel(format), {});
        chip->setObjectName(QStringLiteral("format_") + rawValue(format));
        // A click changes only the model; the highlight moves when sync runs in answer. Each
        // lambda has its own copy of format, since the loop variable ends with its turn.
        connect(chip, &QPushButton::clicked, m_model, [this, format] { m_model->chooseFormat(format); });
        m_formatChips.append(chip);
        formatChips->addWidget(chip);
    }
    formatChips->addStretch(1);
    formatColumn->addLayout(formatChips);
    return row(this, formatColumn);
}

// The chips write opposite values of the same flag, zipIndividually, so they exclude each other
// without a button group. The row is returned to build, which keeps it in m_zipModeRow for sync to
// hide.
QWidget* ZipOptionsView::buildZipMode() {
    auto* modeColumn = new QVBoxLayout;
    modeColumn->setSpacing(6);
    modeColumn->addWidget(caption(QStringLiteral("ZIP MODE"), this));
    auto* modeChips = new QHBoxLayout;
    modeChips->setSpacing(6);
    m_allInOne = makeChip(QStringLiteral("All into one zip"), QStringLiteral("archivebox.fill"));
    m_allInOne->setObjectName(QStringLiteral("allInOne"));
    m_perFile = makeChip(QStringLiteral("One zip per file"), QStringLiteral("doc.zipper"));
    m_perFile->setObjectName(QStringLiteral("perFile"));
    connect(m_allInOne, &QPushButton::clicked, m_model, [this] { m_model->setZipIndividually(false); });
    connect(m_perFile, &QPushButton::clicked, m_model, [this] { m_model->setZipIndividually(true); });
    modeChips->addWidget(m_allInOne);
    modeChips->addWidget(m_perFile);
    modeChips->addStretch(1);
    modeColumn->addLayout(modeChips);
    return row(this, modeColumn);
}

QWidget* ZipOptionsView::buildRemoveOriginals() {
    auto* removeColumn = new QVBoxLayout;
    removeColumn->setSpacing(2);
    m_removeBox = new QCheckBox(QStringLiteral("Remove originals after zipping"), this);
    m_removeBox->setObjectName(QStringLiteral("removeOriginals"));
    // toggled also fires when sync sets the box, but it then hands the model the value it already
    // holds.
    connect(m_removeBox, &QCheckBox::toggled, m_model, &ZipOptionsModel::setRemoveOriginals);
    removeColumn->addWidget(m_removeBox);
    removeColumn->addWidget(note(QStringLiteral("Moves files to Trash once the archive is saved"), this));
    return row(this, removeColumn);
}

QWidget* ZipOptionsView::buildCompression() {
    auto* compressionColumn = new QVBoxLayout;
    compressionColumn->setSpacing(6);
    compressionColumn->addWidget(caption(QStringLiteral("COMPRESSION"), this));
    auto* segments = new QFrame(this);
    segments->setObjectName(QStringLiteral("compressionSegments"));
    // This fill is written into the style sheet once, at build time, so the palette, usually
    // inherited from the parent, has to be in place before the form is made.
    QColor segmentFill = palette().color(QPalette::WindowText);
    segmentFill.setAlphaF(0.06f);
    segments->setStyleSheet(
        QStringLiteral("QFrame#compressionSegments { background: %1; border-radius: 7px; }")
            .arg(segmentFill.name(QColor::HexArgb)));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (const CompressionLevel level : kLevels) {
        auto* button = new QPushButton(levelLabel(level), segments);
        button->setObjectName(QStringLiteral("level_") + rawValue(level));
        button->setFlat(true);
        button->setAccessibleName(button->text());
        // As with the format chips, the click goes to the model and sync draws the selection.
        connect(button, &QPushButton::clicked, m_model, [this, level] { m_model->setLevel(level); });
        m_levelButtons.append(button);
        segmentRow->addWidget(button);
    }
    compressionColumn->addWidget(segments);
    // Only the segments are kept for enabling and disabling, so the caption and the note below
    // them do not turn grey with them.
    m_compressionRow = segments;
    m_compressionNote = note(QStringLiteral("7-Zip manages compression internally."), this);
    compressionColumn->addWidget(m_compressionNote);
    return row(this, compressionColumn);
}

// Builds the encryption switch and, below it, m_passwordRows, which holds the field, the generated
// password and the warning. These share one parent so that sync can hide them in one step while
// the switch and its note stay.
QWidget* ZipOptionsView::buildPassword() {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto* passwordColumn = new QVBoxLayout;
    passwordColumn->setSpacing(6);
    m_encrypt = new QCheckBox(QStringLiteral("Encrypt with password"), this);
    m_encrypt->setObjectName(QStringLiteral("encrypt"));
    connect(m_encrypt, &QCheckBox::toggled, m_model, &ZipOptionsModel::setUsePassword);
    passwordColumn->addWidget(m_encrypt);
    m_encryptNote = note(QStringLiteral("Encryption is only available with 7Z format."), this);
    m_encryptNote->setObjectName(QStringLiteral("encryptNote"));
    passwordColumn->addWidget(m_encryptNote);
    m_passwordRows = new QWidget(this);
    auto* passwordRows = new QVBoxLayout(m_passwordRows);
    passwordRows->setContentsMargins(0, 0, 0, 0);
    passwordRows->setSpacing(6);
    auto* fieldRow = new QHBoxLayout;
    m_passwordField = new QLineEdit(m_passwordRows);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setPlaceholderText(QStringLiteral("Password\u2026"));
    m_passwordField->setAccessibleName(m_passwordField->placeholderText());
    // Typing sets the model's password, whose change runs syncPassword; that leaves the field
    // alone because the texts already match.
    connect(m_passwordField, &QLineEdit::textChanged, m_model, &ZipOptionsModel::setPassword);
    fieldRow->addWidget(m_passwordField, 1);
    m_eye = new QToolButton(m_passwordRows);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setAutoRaise(true);
    connect(m_eye, &QToolButton::clicked, m_model,
            [this] { m_model->setShowPasswordPlain(!m_model->showPasswordPlain()); });
    fieldRow->addWidget(m_eye);
    auto* generate = new QPushButton(QStringLiteral("Generate"), m_passwordRows);
    generate->setObjectName(QStringLiteral("generateButton"));
    generate->setFont(sized(font(), 10));
    generate->setAccessibleName(generate->text());
    connect(generate, &QPushButton::clicked, this, &ZipOptionsView::generatePassword);
    fieldRow->addWidget(generate);
    passwordRows->addLayout(fieldRow);
    m_generatedBox = new QFrame(m_passwordRows);
    m_generatedBox->setObjectName(QStringLiteral("generatedBox"));
    QColor boxFill = SystemColors::orange(false);
    // 26 of 255 is an opacity of about 10 percent, so the orange only tints the box.
    boxFill.setAlpha(26);
    m_generatedBox->setStyleSheet(
        QStringLiteral("QFrame#generatedBox { background: %1; border-radius: 6px; }"
                       "QLabel { color: %2; }")
            .arg(boxFill.name(QColor::HexArgb), palette().color(QPalette::WindowText).name(QColor::HexArgb)));
    auto* boxRow = new QHBoxLayout(m_generatedBox);
    boxRow->setContentsMargins(6, 6, 6, 6);
    auto* key = new QLabel(m_generatedBox);
    key->setPixmap(SymbolImage::pixmap(QStringLiteral("key.fill"), QSize(11, 11), SystemColors::orange(false),
                                       devicePixelRatioF()));
    boxRow->addWidget(key);
    m_generatedText = new QLabel(m_generatedBox);
    m_generatedText->setObjectName(QStringLiteral("generatedText"));
    // A generated password has to appear character by character, so the label must not interpret
    // it as rich text.
    m_generatedText->setTextFormat(Qt::PlainText);
    m_generatedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = sized(font(), 10);
    mono.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt pick another fixed-pitch font where the family named above does not exist.
    mono.setStyleHint(QFont::Monospace);
    m_generatedText->setFont(mono);
    boxRow->addWidget(m_generatedText, 1);
    auto* copy = new QToolButton(m_generatedBox);
    copy->setObjectName(QStringLiteral("copyPassword"));
    copy->setAutoRaise(true);
    copy->setToolTip(QStringLiteral("Copy password"));
    copy->setAccessibleName(copy->toolTip());
    copy->setIcon(symbol(QStringLiteral("doc.on.doc"), secondary, this));
    connect(copy, &QToolButton::clicked, this, &ZipOptionsView::copyPassword);
    boxRow->addWidget(copy);
    passwordRows->addWidget(m_generatedBox);
    // Created with the form as parent, but adding it to this layout moves it under m_passwordRows,
    // so it disappears with the password field.
    passwordRows->addWidget(
        note(QStringLiteral("\u26A0\uFE0F Save your password \u2014 encrypted archives cannot be recovered."),
             this));
    passwordColumn->addWidget(m_passwordRows);
    return row(this, passwordColumn);
}

QWidget* ZipOptionsView::buildSaveAsDefault() {
    auto* defaultsColumn = new QVBoxLayout;
    m_saveDefaultBox = new QCheckBox(QStringLiteral("Save as my defaults"), this);
    m_saveDefaultBox->setObjectName(QStringLiteral("saveAsDefault"));
    connect(m_saveDefaultBox, &QCheckBox::toggled, m_model, &ZipOptionsModel::setSaveAsDefault);
    defaultsColumn->addWidget(m_saveDefaultBox);
    return row(this, defaultsColumn);
}

ToolSectionReveal* ZipOptionsView::buildAdvancedSections() {
    // Braces evaluate their elements from left to right, so the sections are built in the order in
    // which they appear.
    const std::initializer_list<QWidget*> sections{buildCompression(), buildPassword(), buildSaveAsDefault()};
    auto* rows = new QWidget(this);
    auto* advanced = new QVBoxLayout(rows);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->setSpacing(0);
    // These dividers are not listed in m_dividers: the sections open and close as one block, so no
    // line has to follow a single row.
    for (QWidget* widget : sections) {
        if (advanced->count() > 0)
            advanced->addWidget(divider(rows));
        widget->setParent(rows);
        advanced->addWidget(widget);
    }
    // rows is complete before it is wrapped, because the reveal reads its height behaviour on
    // construction.
    ToolSectionReveal* reveal = revealed(this, rows);
    reveal->setObjectName(QStringLiteral("advancedSections"));
    return reveal;
}

// Builds the one-line reminder that encryption is on. It opens and closes by its own reveal,
// driven by showsPasswordSummary in sync, and its Change button takes the same animated path as
// the mode switch.
ToolSectionReveal* ZipOptionsView::buildPasswordSummary() {
    auto* summaryRow = new QHBoxLayout;
    auto* lock = new QLabel(this);
    lock->setPixmap(SymbolImage::pixmap(QStringLiteral("lock.fill"), QSize(9, 9), SystemColors::orange(false),
                                        devicePixelRatioF()));
    summaryRow->addWidget(lock);
    summaryRow->addWidget(note(QStringLiteral("Password encryption is enabled"), this), 1);
    auto* change = new QToolButton(this);
    change->setObjectName(QStringLiteral("changePassword"));
    change->setAutoRaise(true);
    change->setText(QStringLiteral("Change"));
    change->setAccessibleName(change->text());
    change->setFont(sized(font(), 10));
    connect(change, &QToolButton::clicked, this, [this] { setShowAdvancedWithSpring(true); });
    summaryRow->addWidget(change);
    QWidget* summary = row(this, summaryRow);
    summary->setObjectName(QStringLiteral("passwordSummary"));
    return revealed(this, summary);
}

QWidget* ZipOptionsView::buildFooter() {
    auto* footer = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setAccessibleName(cancel->text());
    // Cancelling leaves the model and the settings as they are and only tells the owner, who
    // decides what closing means. The callback may be empty, in which case the button does
    // nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_in.onClose)
            m_in.onClose();
    });
    footer->addWidget(cancel);
    footer->addStretch(1);
    // Has no text yet; syncCreateButton supplies text, icon, tool tip and enabled state from the
    // model.
    m_createButton = new QPushButton(this);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setFont(sized(font(), 12, QFont::DemiBold));
    connect(m_createButton, &QPushButton::clicked, this, &ZipOptionsView::createArchive);
    footer->addWidget(m_createButton);
    // Called once both buttons exist. Return and Enter go through the button itself, so a disabled
    // Create button also stops the keys.
    ToolPanelKeys::bind(this, m_createButton, cancel);
    return row(this, footer);
}

// The flag is up only while the model's changed signal runs sync, which passes it to both reveals.
// This relies on the signal being delivered directly: a queued sync would find the flag down again
// and jump. Changes that come another way, such as a preset, open or close the sections at once.
void ZipOptionsView::setShowAdvancedWithSpring(bool show) {
    m_springSections = true;
    m_model->setShowAdvanced(show);
    m_springSections = false;
}

// Writes the model's whole state into the widgets, whatever changed, so a new control needs its
// line here to follow presets and late passwords. Visibility comes first, then the dividers that
// depend on it, then the window size that depends on both.
void ZipOptionsView::sync() {
    m_advancedButton->setAdvanced(m_model->showAdvanced());

    for (int i = 0; i < m_formatChips.size(); ++i) {
        const ArchiveFormat format = kFormats[i];
        // Asked anew on each pass, so a chip follows a change in what the system offers the next
        // time the model changes.
        const bool available = isAvailable(format);
        m_formatChips[i]->setEnabled(available);
        styleChip(m_formatChips[i], format == m_model->format(), available);
    }
    m_zipModeRow->setVisible(m_model->showsZipMode());
    styleChip(m_allInOne, !m_model->zipIndividually(), true);
    styleChip(m_perFile, m_model->zipIndividually(), true);
    m_removeBox->setChecked(m_model->removeOriginals());

    // Without the flag this sets the end state at once, yet a spring already heading there goes
    // on, so typing during the animation does not break it off.
    m_advancedReveal->setOpen(m_model->showAdvanced(), m_springSections);
    const bool compression = m_model->compressionApplies();
    m_compressionRow->setEnabled(compression);
    m_compressionNote->setVisible(!compression);
    for (int i = 0; i < m_levelButtons.size(); ++i) {
        const bool selected = kLevels[i] == m_model->level();
        QColor color =
            selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
        // The colour comes from a style sheet, so the disabled look has to be written into it by
        // hand.
        if (!compression)
            color.setAlphaF(0.4f);
        m_levelButtons[i]->setFont(sized(font(), 11, selected ? QFont::DemiBold : QFont::Normal));
        m_levelButtons[i]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 5px 14px; color: %1; }")
                .arg(color.name(QColor::HexArgb)));
    }
    // The password rows sit inside the advanced section, so their visibility has to be settled
    // before fitWindow measures the form.
    syncPassword();
    m_saveDefaultBox->setChecked(m_model->saveAsDefault());
    m_summaryReveal->setOpen(m_model->showsPasswordSummary(), m_springSections);
    syncCreateButton();

    for (QWidget* line : std::as_const(m_dividers)) {
        auto* rowWidget = qobject_cast<QWidget*>(line->property("dividerFor").value<QObject*>());
        // isHidden tells whether the row itself was hidden. isVisible would be false for every row
        // until the window is on screen, and the first sync, run in the constructor, would then
        // hide all the lines.
        line->setVisible(rowWidget && !rowWidget->isHidden());
    }
    fitWindow();
}

void ZipOptionsView::syncPassword() {
    {
        // Blocks toggled so that showing the model's value does not call setUsePassword from
        // within sync. The inner scope ends the block at once, and the user's clicks get through
        // again.
        const QSignalBlocker block(m_encrypt);
        m_encrypt->setChecked(m_model->usePassword());
    }
    m_encrypt->setEnabled(m_model->encryptionApplies());
    m_encryptNote->setVisible(!m_model->encryptionApplies());
    m_passwordRows->setVisible(m_model->showsPasswordRows());
    // setText moves the cursor to the end even when the text is the same. Without the comparison,
    // a letter typed in the middle of a password would throw the cursor to the end, since typing
    // itself leads back here.
    if (m_passwordField->text() != m_model->password())
        m_passwordField->setText(m_model->password());
    const bool plain = m_model->showPasswordPlain();
    m_passwordField->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    // The icon and its name tell what a press will do, not the present state: while the password
    // is readable the button offers to hide it.
    m_eye->setIcon(symbol(plain ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                          palette().color(QPalette::PlaceholderText), this));
    m_eye->setAccessibleName(plain ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    m_eye->setToolTip(m_eye->accessibleName());
    m_generatedBox->setVisible(m_model->showsGeneratedPassword());
    m_generatedText->setText(m_model->generatedPreview());
}

// Takes the text and symbol from createKind, which tells one archive per file, a single file and
// several files apart. The tool tip knows one cause for a disabled button, a missing password; if
// canCreate gains another, the text here has to tell them apart.
void ZipOptionsView::syncCreateButton() {
    QString createText;
    QString createSymbol;
    switch (m_model->createKind()) {
    case ZipOptionsModel::CreateKind::each:
        createText = QStringLiteral("Zip Each File");
        createSymbol = QStringLiteral("doc.zipper");
        break;
    case ZipOptionsModel::CreateKind::one:
        createText = QStringLiteral("Zip");
        createSymbol = QStringLiteral("archivebox.fill");
        break;
    case ZipOptionsModel::CreateKind::all:
        createText = QStringLiteral("Zip All");
        createSymbol = QStringLiteral("archivebox.fill");
        break;
    }
    const bool enabled = m_model->canCreate();
    m_createButton->setText(createText);
    m_createButton->setAccessibleName(createText);
    m_createButton->setIcon(symbol(createSymbol, palette().color(QPalette::ButtonText), this));
    m_createButton->setEnabled(enabled);
    m_createButton->setToolTip(enabled ? QStringLiteral("Create archive")
                                       : QStringLiteral("Enter a password first"));
}

void ZipOptionsView::fitWindow() {
    // The window's layout keeps the form's last size until told, and a spring's frame comes from no
    // event that would tell it.
    updateGeometry();
    // Inside a panel it is the panel that has to change size. A form shown without a parent is its
    // own window and adjusts itself.
    if (QWidget* window = this->window(); window != this) {
        window->adjustSize();
    } else {
        adjustSize();
    }
}

void ZipOptionsView::applyPreset(const ArchivePreset& preset) {
    // The model takes over the preset at once. A returned id means that the password still has to
    // be read; the same id goes back with the answer, so the model can tell which preset it
    // belongs to.
    if (const std::optional<QUuid> awaited = m_model->applyPreset(preset)) {
        // Kept in the secret store: it fills the field when it comes, unless the user has typed or chosen
        // another preset by then.
        PresetStore::shared().readArchivePassword(
            *awaited, this, [this, id = *awaited](const std::optional<QString>& found) {
                // Unreadable: the field stays empty, so nothing is made until a password is typed.
                m_model->presetPasswordArrived(id, found.value_or(QString()));
            });
    }
}

ArchivePreset ZipOptionsView::makePreset(const QString& name) const {
    return m_model->makePreset(name);
}

void ZipOptionsView::cancelSavePreset() {
    m_presetBar->cancelSavePreset();
}

void ZipOptionsView::generatePassword() {
    // The settings produce the password and the model takes it in; the field and the generated box
    // then follow through sync.
    m_model->useGeneratedPassword(AppSettings::shared().generatePassword());
}

void ZipOptionsView::copyPassword() {
    // Taken from the model rather than from the label, which shows generatedPreview.
    SecretClipboard::copy(m_model->password());
}

// The preset given by the caller is applied at the first showing only. The flag keeps a later hide
// and show from overwriting what the user has changed since.
void ZipOptionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appliedInitialPreset && m_in.initialPreset) {
        applyPreset(*m_in.initialPreset);
        m_appliedInitialPreset = true;
    }
}

// Runs in a fixed order: store the defaults, copy the inputs and the job, close the form, check
// that the job can run, choose the folder, start the progress, locate the files, export. The form
// is closed before the checks, so a return after that point leaves no form to go back to.
void ZipOptionsView::createArchive() {
    AppSettings& settings = AppSettings::shared();
    // Done while the model still exists and before any question is asked, so the new defaults stay
    // even if the user then cancels the folder choice.
    if (m_model->saveAsDefault()) {
        settings.setArchiveFormat(m_model->format());
        settings.setCompressionLevel(m_model->level());
        settings.setArchivePasswordEnabled(m_model->usePassword());
        settings.setArchivePassword(m_model->password());
    }
    // Everything the job needs is copied now: closing may delete this form.
    const Inputs in = m_in;
    ArchiveJob job = m_model->job();
    job.progressState = in.progressState;
    const bool individually = m_model->zipIndividually();
    // After this call only the local copies and shared objects may be used, not m_in or m_model.
    // The callback is called through the copy, so it stays valid while it runs even if it deletes
    // the form.
    if (in.onClose)
        in.onClose();

    // An empty list closes the form and starts nothing; constFirst below relies on this check.
    if (in.files.isEmpty())
        return;
    // The model can get its format from the settings and not just from an enabled chip, so
    // availability is asked once more before any progress starts.
    if (job.format == ArchiveFormat::sevenZip && !isAvailable(ArchiveFormat::sevenZip)) {
        UserPrompts::shared().showWarning(ArchiveExport::exportFailedTitle(),
                                          ArchiveBuilder::missingSevenZipMessage(!individually));
        return;
    }
    std::optional<QString> folder;
    // One archive per file needs a folder before the job begins. A single archive gets its place
    // from the save panel inside the export instead.
    if (individually) {
        TaskbarPolicy::apply(true);
        // The panel opens beside the files being archived. A moved file is only ever found in the folder
        // it was in, so its recorded folder is the one, without a look at the disk.
        folder = UserPrompts::shared().askFolder(
            {QStringLiteral("Choose destination folder for individual archives"),
             QStringLiteral("Choose Folder"),
             QFileInfo(in.files.constFirst().url.toLocalFile()).absolutePath()});
        // Puts the settings' own policy back before looking at the answer, so a cancelled choice
        // does not leave the temporary one in force.
        settings.applyTaskbarPolicy();
        // A missing answer and an empty path both end here, before the progress has started, so
        // there is nothing to undo.
        if (!folder || folder->isEmpty())
            return;
    }
    const QString safe = ArchiveExport::safeName(in.named);
    // Starts after the folder question, so the time spent choosing does not count as work. The
    // callback holds its own copy of the token, because job is moved into the lambda below. That
    // lambda has the application as its context, since the form may be gone when the files are
    // found.
    if (job.progressState)
        job.progressState->start(ArchiveExport::progressLabel(), [token = job.token] { token->cancel(); });
    // Thousands of files moved since they were added are looked for off the main thread; the job
    // starts once they are found.
    ShelfFile::resolveURLsInBackground(
        in.files, QCoreApplication::instance(),
        [in, job = std::move(job), safe, individually, folder](const QList<QUrl>& urls) mutable {
            // Cancelled from the ring meanwhile: nothing is made.
            if (job.token->cancelled())
                return;
            // Pairs each found address with its file's id by position, so urls must have the
            // length and order of in.files. A list rather than a map keeps two entries with the
            // same address apart.
            QList<QPair<QUrl, QUuid>> byURL;
            for (qsizetype i = 0; i < urls.size(); ++i)
                byURL.append({urls.at(i), in.files.at(i).id});
            // The job gets the places where the files are now, not those recorded when they were
            // added.
            job.inputs = urls;
            // Turns the archived addresses back into file ids. With files a, b, a and only a
            // archived, the handler gets the first and third ids, in the form's order; b is not
            // reported. The comparison is exact, so the addresses have to come back as they were
            // passed in.
            auto onComplete = [byURL, handler = in.onComplete](const QList<QUrl>& archived) {
                if (!handler)
                    return;
                QList<QUuid> ids;
                for (const auto& [url, id] : byURL) {
                    if (archived.contains(url))
                        ids.append(id);
                }
                handler(ids);
            };
            // folder has a value here, because this mode returned earlier without one.
            if (individually) {
                ArchiveExport::exportArchivePerFile(std::move(job), safe, QUrl::fromLocalFile(*folder),
                                                    onComplete);
            } else {
                // A statement of its own, so that job.format is read before job is moved away in
                // the call.
                const QUrl temporary = ArchiveExport::temporaryArchiveURL(safe, job.format);
                ArchiveExport::exportArchiveWithSavePanel(std::move(job), temporary, safe, in.named,
                                                          onComplete);
            }
        });
}
