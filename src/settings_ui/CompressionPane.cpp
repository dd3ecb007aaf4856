/*
 * Builds three sections, for the archive format, the password and the password generator, and ties
 * them to the shared AppSettings. Controls write single settings, and the change signals lead to
 * refresh(), which sets the controls from the stored values. Two parts of that work also run
 * alone: refreshFormats() looks up the tools again, and refreshPassword() reads the password only
 * while encryption is on and the pane is visible. For that reason showEvent() repeats both. A
 * generated password goes through the settings as well, with a copy kept here to decide whether
 * the copy row is shown.
 */
#include "settings_ui/CompressionPane.h"

#include "platform_ui/SecretClipboard.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The order of the rows from top to bottom; a format left out here gets no row.
constexpr ArchiveFormat formatOrder[] = {ArchiveFormat::zip, ArchiveFormat::sevenZip, ArchiveFormat::tarGz};

// Makes a plain container so that a group of rows can be shown, hidden or disabled through one
// widget. The container is returned and its layout comes back through rows, which must not be
// null. The layout belongs to the container, and its zero margins keep the rows in line with the
// rest of the section.
QWidget* wrapVisible(QWidget* parent, const QString& objectName, QVBoxLayout** rows, int spacing) {
    auto* block = new QWidget(parent);
    block->setObjectName(objectName);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *rows = layout;
    return block;
}
} // namespace

// Serves both as the visible label and as the accessible name of a format's row.
QString CompressionPane::formatText(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("ZIP (.zip)");
    case ArchiveFormat::sevenZip:
        return QStringLiteral("7Z (.7z)");
    case ArchiveFormat::tarGz:
        return QStringLiteral("TAR+GZ (.tar.gz)");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

// Builds all the sections before connecting and refreshing, since refresh() touches widgets from
// each of them. The lookup is moved into m_toolPath, so the parameter must not be used in the
// body.
CompressionPane::CompressionPane(ToolLookup toolPath, QWidget* parent)
    : QWidget(parent)
    , m_toolPath(std::move(toolPath)) {
    setObjectName(QStringLiteral("compressionPane"));
    QVBoxLayout* column = SettingsForm::makePane(this);
    buildFormatSection(this, column);
    buildPasswordSection(column);
    buildGeneratorSection(column);

    AppSettings& settings = AppSettings::shared();
    // Every listed signal runs the full refresh(). A setting that the pane shows needs its signal
    // here, or a change made elsewhere stays unseen until something else causes a refresh.
    for (auto signal :
         {&AppSettings::archiveFormatChanged, &AppSettings::compressionLevelChanged,
          &AppSettings::archivePasswordEnabledChanged, &AppSettings::archivePasswordChanged,
          &AppSettings::pwGenLengthChanged, &AppSettings::pwGenUppercaseChanged,
          &AppSettings::pwGenLowercaseChanged, &AppSettings::pwGenNumbersChanged,
          &AppSettings::pwGenSymbolsChanged, &AppSettings::pwGenSymbolSetChanged,
          &AppSettings::pwGenExcludeCharsChanged, &AppSettings::pwGenMinUppercaseChanged,
          &AppSettings::pwGenMinLowercaseChanged, &AppSettings::pwGenMinNumbersChanged,
          &AppSettings::pwGenMinSymbolsChanged, &AppSettings::archivePasswordSessionOnlyChanged})
        connect(&settings, signal, this, &CompressionPane::refresh);
    refresh();
}

// Adds one row per format, then the compression level and two notes. Marks, availability and the
// text of the tool note are left to refreshFormats().
void CompressionPane::buildFormatSection(QWidget* content, QVBoxLayout* column) {
    using namespace SettingsForm;
    QVBoxLayout* section =
        addSection(column, QStringLiteral("Archive Format"), QStringLiteral("formatSection"));
    auto* formatLabel = new QLabel(QStringLiteral("Format:"), content);
    section->addWidget(formatLabel);
    for (const ArchiveFormat format : formatOrder) {
        // The row starts with null pointers and is copied into m_formats at the end of the loop
        // body, so its pointers must be filled in before that.
        FormatRow row{format, nullptr, nullptr, nullptr, nullptr};
        row.button = new QPushButton(content);
        row.button->setObjectName(QStringLiteral("format-") + rawValue(format));
        row.button->setFlat(true);
        // The button has no text of its own, as the name sits in a label inside it, so assistive
        // tools need it set here.
        row.button->setAccessibleName(formatText(format));
        row.button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 1px 0px; }"));
        auto* inner = new QHBoxLayout(row.button);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        // The button's own size hint knows nothing of the mark and the name inside it.
        inner->setSizeConstraint(QLayout::SetMinimumSize);
        row.mark = new QLabel(row.button);
        row.mark->setFixedSize(13, 13);
        row.text = new QLabel(formatText(format), row.button);
        inner->addWidget(row.mark);
        inner->addWidget(row.text);
        // Sized now, before the row beside it is laid out.
        inner->activate();
        row.unavailable = new QWidget(content);
        auto* warning = new QHBoxLayout(row.unavailable);
        warning->setContentsMargins(0, 0, 0, 0);
        warning->setSpacing(6);
        warning->addWidget(
            symbol(QStringLiteral("exclamationmark.triangle.fill"), 10, orange(), row.unavailable));
        auto* warningText = new QLabel(QStringLiteral("Unavailable in this build"), row.unavailable);
        warningText->setObjectName(QStringLiteral("unavailableText"));
        warningText->setFont(caption(warningText->font()));
        warningText->setStyleSheet(QStringLiteral("color: %1;").arg(orange().name()));
        warning->addWidget(warningText);
        row.text->setMinimumHeight(22);
        // Beside the button, not in it: a disabled button would grey the warning too.
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(row.button);
        line->addWidget(row.unavailable);
        line->addStretch(1);
        section->addLayout(line);
        connect(row.button, &QPushButton::clicked, this, [this, format] {
            // Looked up again at the click: the tool may have gone meanwhile.
            if (m_toolPath(format))
                AppSettings::shared().setArchiveFormat(format);
        });
        m_formats.append(row);
    }

    QVBoxLayout* levelRows = nullptr;
    m_levelBox = wrapVisible(content, QStringLiteral("compressionLevel"), &levelRows, 6);
    m_level = radioGroup(levelRows, QStringLiteral("Compression:"),
                         {QStringLiteral("Fast  (larger file)"), QStringLiteral("Normal"),
                          QStringLiteral("Maximum  (smaller file, slower)")},
                         QStringLiteral("compressionLevel"));
    // Disabling the box stops input, while this effect fades the whole block, label included.
    // setGraphicsEffect() hands the effect to the box.
    m_levelOpacity = new QGraphicsOpacityEffect(m_levelBox);
    m_levelBox->setGraphicsEffect(m_levelOpacity);
    section->addWidget(m_levelBox);
    // Ids follow the order of the texts: 0 is fast, 2 is maximum and the remaining 1 is normal.
    // refreshFormats() holds the reverse mapping.
    connect(m_level, &QButtonGroup::idClicked, this, [](int id) {
        AppSettings::shared().setCompressionLevel(id == 0   ? CompressionLevel::fast
                                                  : id == 2 ? CompressionLevel::max
                                                            : CompressionLevel::normal);
    });
    m_sevenZipInternal = helpText(QStringLiteral("7-Zip manages compression internally."), content);
    m_sevenZipInternal->setObjectName(QStringLiteral("sevenZipInternal"));
    section->addWidget(m_sevenZipInternal);
    // Created empty because its text depends on whether the 7-Zip tool is found, which
    // refreshFormats() works out.
    m_toolNote = helpText({}, content);
    m_toolNote->setObjectName(QStringLiteral("sevenZipNote"));
    section->addWidget(m_toolNote);
}

// Builds the encryption switch and, in one block that is hidden with it, the password field, the
// generated password and the messages. The field is filled by refreshPassword(), not here.
void CompressionPane::buildPasswordSection(QVBoxLayout* column) {
    using namespace SettingsForm;
    QVBoxLayout* section = addSection(column, QStringLiteral("Password"), QStringLiteral("passwordSection"));
    m_passwordEnabled =
        toggle(QStringLiteral("Encrypt archive with password"), QStringLiteral("archivePasswordEnabled"));
    section->addWidget(m_passwordEnabled);
    connect(m_passwordEnabled, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setArchivePasswordEnabled(on); });

    QVBoxLayout* rows = nullptr;
    m_passwordRows = wrapVisible(this, QStringLiteral("passwordRows"), &rows, 6);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_password = new QLineEdit(m_passwordRows);
    m_password->setObjectName(QStringLiteral("archivePassword"));
    m_password->setPlaceholderText(QStringLiteral("Password…"));
    m_password->setAccessibleName(QStringLiteral("Password…"));
    // Hidden from the start, before any password is loaded into the field.
    m_password->setEchoMode(QLineEdit::Password);
    fieldRow->addWidget(m_password, 1);
    // The stored password shows in the clear only when the user asks for it.
    m_reveal = new QToolButton(m_passwordRows);
    m_reveal->setObjectName(QStringLiteral("revealPassword"));
    m_reveal->setAutoRaise(true);
    m_reveal->setCheckable(true);
    m_reveal->setAccessibleName(QStringLiteral("Show password"));
    m_reveal->setToolTip(m_reveal->accessibleName());
    m_reveal->setIcon(SymbolImage::icon(QStringLiteral("eye")));
    fieldRow->addWidget(m_reveal);
    auto* generateButton = new QPushButton(QStringLiteral("Generate"), m_passwordRows);
    generateButton->setObjectName(QStringLiteral("generatePassword"));
    generateButton->setAccessibleName(generateButton->text());
    fieldRow->addWidget(generateButton);
    rows->addLayout(fieldRow);
    // Handed to the keychain once typing ends (and at quit), not per keystroke.
    connect(m_password, &QLineEdit::textEdited, this,
            [](const QString& text) { AppSettings::shared().editArchivePassword(text); });
    // The settings hold the edited text before this runs, so it needs no argument. textEdited is
    // not sent by setText(), which lets refreshPassword() fill the field without the text counting
    // as an edit.
    connect(m_password, &QLineEdit::editingFinished, this,
            [] { AppSettings::shared().storeArchivePassword(); });
    m_sessionOnly = helpText(QStringLiteral("The keyring did not take this password: it is kept only until "
                                            "Brimvale quits."),
                             m_passwordRows);
    m_sessionOnly->setObjectName(QStringLiteral("sessionOnlyPassword"));
    // Stays hidden until refreshPassword() asks the settings whether the password is kept for the
    // session only.
    m_sessionOnly->hide();
    rows->addWidget(m_sessionOnly);
    // The flag is stored first because refreshPassword() derives the echo mode, the icon and the
    // texts from it.
    connect(m_reveal, &QToolButton::toggled, this, [this](bool on) {
        m_passwordShownInClear = on;
        refreshPassword();
    });
    connect(generateButton, &QPushButton::clicked, this, &CompressionPane::generate);

    auto* copyRow = new QFrame(m_passwordRows);
    copyRow->setObjectName(QStringLiteral("generatedRow"));
    // The id keeps the tint on the row itself: QLabel derives from QFrame, so a bare QFrame rule
    // would paint the generated text's label too.
    copyRow->setStyleSheet(
        QStringLiteral("QFrame#generatedRow { background: rgba(255, 149, 0, 20); border-radius: 6px; }"));
    auto* copyLayout = new QHBoxLayout(copyRow);
    copyLayout->setContentsMargins(6, 6, 6, 6);
    copyLayout->setSpacing(4);
    copyLayout->addWidget(symbol(QStringLiteral("key.fill"), 11, orange(), copyRow));
    m_generatedText = new QLabel(copyRow);
    m_generatedText->setObjectName(QStringLiteral("generatedText"));
    // A password may hold characters such as < or &, which automatic format detection could take
    // for markup and so show a different text.
    m_generatedText->setTextFormat(Qt::PlainText);
    m_generatedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = caption(font());
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_generatedText->setFont(mono);
    copyLayout->addWidget(m_generatedText, 1);
    // The click handler reads m_generatedPwPreview at that moment, so it copies the latest
    // generated password and not one from the time the button was built.
    auto* copy = new QToolButton(copyRow);
    copy->setObjectName(QStringLiteral("copyPassword"));
    copy->setAutoRaise(true);
    copy->setIcon(SymbolImage::icon(QStringLiteral("doc.on.doc")));
    copy->setToolTip(QStringLiteral("Copy password"));
    copy->setAccessibleName(QStringLiteral("Copy password"));
    copyLayout->addWidget(copy);
    rows->addWidget(copyRow);
    m_copyRow = copyRow;
    m_copyRow->hide();
    // Marked as a secret and cleared after a minute, as password managers do.
    connect(copy, &QToolButton::clicked, this, [this] { SecretClipboard::copy(m_generatedPwPreview); });

    // Shown and hidden by generate() according to its result; refresh() hides it as well when
    // encryption is switched off.
    m_noCharacters =
        helpText(QStringLiteral("No password was generated: every character is switched off or excluded. "
                                "Turn on a character type or allow more characters."),
                 m_passwordRows);
    m_noCharacters->setObjectName(QStringLiteral("noCharacters"));
    m_noCharacters->setStyleSheet(QStringLiteral("color: %1;").arg(orange().name()));
    m_noCharacters->hide();
    rows->addWidget(m_noCharacters);

    auto* warning = helpText(
        QStringLiteral("⚠️ Save this password — encrypted archives cannot be recovered without it."),
        m_passwordRows);
    warning->setObjectName(QStringLiteral("passwordWarning"));
    warning->setStyleSheet(QStringLiteral("color: %1;").arg(orange().name()));
    rows->addWidget(warning);
    section->addWidget(m_passwordRows);
}

// Builds the length, the character types with their minimums, and two text fields. The settings
// store these choices and also do the generating, so this section only edits values.
void CompressionPane::buildGeneratorSection(QVBoxLayout* column) {
    using namespace SettingsForm;
    QVBoxLayout* section =
        addSection(column, QStringLiteral("Password Generator"), QStringLiteral("generatorSection"));
    // The widget behind the section's layout is kept as the parent of the controls and as the
    // thing refresh() hides.
    m_generatorSection = section->parentWidget();

    auto* lengthRow = new QHBoxLayout;
    m_lengthText = new QLabel(m_generatorSection);
    m_lengthText->setObjectName(QStringLiteral("lengthText"));
    lengthRow->addWidget(m_lengthText);
    lengthRow->addStretch(1);
    m_length = new QSpinBox(m_generatorSection);
    m_length->setObjectName(QStringLiteral("pwGenLength"));
    m_length->setAccessibleName(QStringLiteral("Length"));
    // Set before valueChanged is connected: a new spin box holds 0, and this range lifts it to 4,
    // which would otherwise overwrite the stored length while the pane is being built.
    m_length->setRange(4, 128);
    nameInnerControls(m_length);
    lengthRow->addWidget(m_length);
    section->addLayout(lengthRow);
    // valueChanged is also sent by setValue(), unlike the clicked and textEdited signals used
    // elsewhere, so refresh() has to block it.
    connect(m_length, &QSpinBox::valueChanged, this,
            [](int value) { AppSettings::shared().setPwGenLength(value); });

    section->addSpacing(2);
    section->addWidget(subHeading(QStringLiteral("Character Types"), m_generatorSection));
    // This array and the three after it are read with the same index, so entry i must mean the
    // same character type in each. refresh() depends on that order too.
    const QString texts[] = {QStringLiteral("Uppercase  A–Z"), QStringLiteral("Lowercase  a–z"),
                             QStringLiteral("Numbers  0–9"), QStringLiteral("Symbols")};
    const char* names[] = {"pwGenUppercase", "pwGenLowercase", "pwGenNumbers", "pwGenSymbols"};
    using Setter = void (AppSettings::*)(bool);
    using MinSetter = void (AppSettings::*)(qint64);
    const Setter setters[] = {&AppSettings::setPwGenUppercase, &AppSettings::setPwGenLowercase,
                              &AppSettings::setPwGenNumbers, &AppSettings::setPwGenSymbols};
    // A separate pointer type is needed because the minimums take a qint64 where the switches take
    // a bool.
    const MinSetter minSetters[] = {&AppSettings::setPwGenMinUppercase, &AppSettings::setPwGenMinLowercase,
                                    &AppSettings::setPwGenMinNumbers, &AppSettings::setPwGenMinSymbols};
    for (int i = 0; i < 4; ++i) {
        ClassRow row{};
        auto* line = new QHBoxLayout;
        row.toggle = toggle(texts[i], QString::fromLatin1(names[i]), m_generatorSection);
        row.toggle->setFont(callout(row.toggle->font()));
        line->addWidget(row.toggle);
        line->addStretch(1);
        row.minimum = new QWidget(m_generatorSection);
        auto* minimum = new QHBoxLayout(row.minimum);
        minimum->setContentsMargins(0, 0, 0, 0);
        minimum->setSpacing(4);
        auto* minLabel = new QLabel(QStringLiteral("Min:"), row.minimum);
        minLabel->setFont(caption(minLabel->font()));
        makeSecondary(minLabel);
        minimum->addWidget(minLabel);
        row.minimumBox = new QSpinBox(row.minimum);
        // Derives the name from the switch's own, for example "pwGenUppercase" becomes
        // "pwGenMinUppercase".
        row.minimumBox->setObjectName(
            QString::fromLatin1(names[i]).replace(QStringLiteral("pwGen"), QStringLiteral("pwGenMin")));
        row.minimumBox->setAccessibleName(QStringLiteral("Min: ") + texts[i]);
        // refresh() clamps to these same bounds, so a change here must be made there as well.
        row.minimumBox->setRange(0, 10);
        nameInnerControls(row.minimumBox);
        minimum->addWidget(row.minimumBox);
        line->addWidget(row.minimum);
        section->addLayout(line);
        // Copied out of the arrays so that the handlers can capture the pointers by value; the
        // arrays are gone once this function returns.
        const Setter setter = setters[i];
        const MinSetter minSetter = minSetters[i];
        connect(row.toggle, &QCheckBox::clicked, this,
                [setter](bool on) { (AppSettings::shared().*setter)(on); });
        connect(row.minimumBox, &QSpinBox::valueChanged, this,
                [minSetter](int value) { (AppSettings::shared().*minSetter)(value); });
        // Appended in array order, which lets refresh() pair row i with its values by index.
        m_classes.append(row);
    }

    // Builds a text field with a Default button and a help line, writes the new field into the
    // caller's member through the reference, and returns the block. The outer lambda may capture
    // by reference because it is called only within this function, whereas the handlers inside
    // outlive it and copy the setter and the fallback.
    auto textRow = [&](QLineEdit*& field, const QString& title, const QString& objectName,
                       const QString& fallback, void (AppSettings::*setter)(const QString&),
                       const QString& help) {
        auto* block = new QWidget(m_generatorSection);
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        auto* line = new QHBoxLayout;
        field = new QLineEdit(block);
        field->setObjectName(objectName);
        field->setPlaceholderText(title);
        field->setAccessibleName(title);
        line->addWidget(field, 1);
        auto* reset = new QPushButton(QStringLiteral("Default"), block);
        reset->setObjectName(objectName + QStringLiteral("Default"));
        reset->setAccessibleName(title + QStringLiteral(": Default"));
        reset->setFlat(true);
        reset->setFont(caption(reset->font()));
        reset->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }").arg(blue().name()));
        line->addWidget(reset);
        rows->addLayout(line);
        rows->addWidget(helpText(help, block));
        connect(field, &QLineEdit::textEdited, this,
                [setter](const QString& text) { (AppSettings::shared().*setter)(text); });
        // Writes the setting and not the field: setText() would not send textEdited, so the
        // default would be shown but not stored. The field then follows through refresh().
        connect(reset, &QPushButton::clicked, this,
                [setter, fallback] { (AppSettings::shared().*setter)(fallback); });
        section->addWidget(block);
        return block;
    };
    // This block is kept so that refresh() can hide it while symbols are off. The block for
    // excluded characters stays with the section, so its pointer is dropped.
    m_symbolBlock =
        textRow(m_symbolSet, QStringLiteral("Symbol set"), QStringLiteral("pwGenSymbolSet"), defaultSymbolSet,
                &AppSettings::setPwGenSymbolSet,
                QStringLiteral("These are the symbols that will be included in generated passwords when "
                               "Symbols is on."));
    textRow(m_excludeChars, QStringLiteral("Characters to never use"), QStringLiteral("pwGenExcludeChars"),
            defaultExcludeChars, &AppSettings::setPwGenExcludeChars,
            QStringLiteral(
                "These characters will never appear in generated passwords. Use this to remove look-alikes "
                "like 0 (zero) vs O (letter), or l vs 1 vs I."));
}

// Asks the settings for a password made from the stored choices, stores it as the archive password
// and remembers it as the preview. The optional result is empty when there is nothing to choose
// from.
void CompressionPane::generate() {
    AppSettings& settings = AppSettings::shared();
    const std::optional<QString> password = settings.generatePassword();
    // Nothing to draw from: the password stays as it was, and the pane says why.
    m_noCharacters->setVisible(!password);
    if (!password)
        return;
    settings.setArchivePassword(*password);
    // Read back instead of copied from the result, because refreshPassword() shows the copy row
    // only if the preview equals what the settings return.
    m_generatedPwPreview = settings.archivePassword();
    // A refresh that runs inside setArchivePassword() still sees the former preview, so the
    // password row is brought up to date again here.
    refreshPassword();
}

// Catches up on what could not be done while hidden. Qt marks a widget visible before sending this
// event, so the visibility check in refreshPassword() passes and the password skipped by the
// constructor's refresh is loaded now.
void CompressionPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The 7-Zip tool may have been installed since the pane was last shown.
    refreshFormats();
    refreshPassword();
}

// Sets all the controls from the settings. It must not write a setting itself, or each change
// signal could set off another round; this is why the spin boxes are blocked below.
void CompressionPane::refresh() {
    refreshFormats();
    const AppSettings& settings = AppSettings::shared();
    const bool enabled = settings.archivePasswordEnabled();
    m_passwordEnabled->setChecked(enabled);
    m_passwordRows->setVisible(enabled);
    m_generatorSection->setVisible(enabled);
    // The heading lies beside the section under the same parent, so hiding the section does not
    // hide it. The search covers direct children only, and a heading that is not found is passed
    // over.
    if (QWidget* header = m_generatorSection->parentWidget()->findChild<QWidget*>(
            QStringLiteral("generatorSectionHeader"), Qt::FindDirectChildrenOnly))
        header->setVisible(enabled);
    // Removes an old message, so that it does not come back when encryption is switched on again.
    if (!enabled)
        m_noCharacters->hide();
    {
        // Without the block, showing a clamped value would also store it: a stored length of 200
        // would be replaced by 128 just by opening the pane.
        const QSignalBlocker blocker(m_length);
        // Clamped as a 64-bit number before the cast, so a huge stored value gives 128 and does
        // not wrap; a stored 2 is shown as 4.
        m_length->setValue(int(std::clamp<qint64>(settings.pwGenLength(), 4, 128)));
    }
    // Uses the spin box's value, so the text and the box agree even when the stored length is out
    // of range.
    m_lengthText->setText(QStringLiteral("Length: %1 characters").arg(m_length->value()));
    // Same order as the rows in m_classes, as is the next array.
    const bool on[] = {settings.pwGenUppercase(), settings.pwGenLowercase(), settings.pwGenNumbers(),
                       settings.pwGenSymbols()};
    const qint64 minimums[] = {settings.pwGenMinUppercase(), settings.pwGenMinLowercase(),
                               settings.pwGenMinNumbers(), settings.pwGenMinSymbols()};
    for (int i = 0; i < m_classes.size(); ++i) {
        m_classes[i].toggle->setChecked(on[i]);
        m_classes[i].minimum->setVisible(on[i]);
        // Lives until the end of this pass, so each box is blocked only while its own value is
        // set.
        const QSignalBlocker blocker(m_classes[i].minimumBox);
        // Shown within 0 to 10, for example a stored 25 appears as 10, while the setting keeps its
        // value until the user changes the box.
        m_classes[i].minimumBox->setValue(int(std::clamp<qint64>(minimums[i], 0, 10)));
    }
    m_symbolBlock->setVisible(settings.pwGenSymbols());
    // setText() moves the cursor to the end. Typing changes the setting and so may lead back here,
    // where equal text is left alone and the cursor stays in place in the middle of a word.
    if (m_symbolSet->text() != settings.pwGenSymbolSet())
        m_symbolSet->setText(settings.pwGenSymbolSet());
    if (m_excludeChars->text() != settings.pwGenExcludeChars())
        m_excludeChars->setText(settings.pwGenExcludeChars());
    refreshPassword();
}

// Looks up each format's tool and updates its row, then sets the level and the notes. It is kept
// apart from refresh() because the tools can change without any setting doing so.
void CompressionPane::refreshFormats() {
    using namespace SettingsForm;
    const ArchiveFormat current = AppSettings::shared().archiveFormat();
    bool sevenZipAvailable = false;
    for (const FormatRow& row : m_formats) {
        const bool available = m_toolPath(row.format).has_value();
        if (row.format == ArchiveFormat::sevenZip)
            sevenZipAvailable = available;
        // Independent of availability: a stored format whose tool is missing keeps its filled
        // mark, next to the warning and on a disabled button.
        const bool chosen = row.format == current;
        setSymbol(row.mark, chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"), 13,
                  chosen ? blue() : palette().color(QPalette::PlaceholderText));
        row.text->setForegroundRole(available ? QPalette::WindowText : QPalette::PlaceholderText);
        row.unavailable->setVisible(!available);
        row.button->setEnabled(available);
    }
    const bool sevenZip = current == ArchiveFormat::sevenZip;
    // The level has no use for 7Z here, so it is disabled and faded but still shows the stored
    // choice.
    m_levelBox->setEnabled(!sevenZip);
    m_levelOpacity->setOpacity(sevenZip ? 0.4 : 1.0);
    const CompressionLevel level = AppSettings::shared().compressionLevel();
    // The reverse of the id mapping in buildFormatSection(). setChecked() sends no idClicked, so
    // nothing is written back.
    m_level->button(level == CompressionLevel::fast  ? 0
                    : level == CompressionLevel::max ? 2
                                                     : 1)
        ->setChecked(true);
    m_sevenZipInternal->setVisible(sevenZip);
    // Depends on whether the tool is found and not on the chosen format, so the note also explains
    // a disabled 7Z row while ZIP is selected.
    m_toolNote->setText(
        sevenZipAvailable
            ? QStringLiteral("7-Zip support uses the system's 7-Zip command-line tool. Attribution "
                             "details live in About & Notices.")
            : QStringLiteral("Brimvale uses the system's 7-Zip command-line tool (Debian package "
                             "7zip). It could not find `7zz` on this system."));
}

// Brings the password field, its reveal button and the messages in line with the settings. It
// leaves early when nothing could be seen, and the widgets then keep their former content until a
// later call.
void CompressionPane::refreshPassword() {
    AppSettings& settings = AppSettings::shared();
    if (!settings.archivePasswordEnabled())
        return;
    // The keychain is asked only once the password can be seen.
    if (!isVisible())
        return;
    // Read once, so that the field and the comparison with the preview use the same text.
    const QString password = settings.archivePassword();
    // Left alone when equal, for the sake of the cursor and the undo history while the user types.
    if (m_password->text() != password)
        m_password->setText(password);
    m_password->setEchoMode(m_passwordShownInClear ? QLineEdit::Normal : QLineEdit::Password);
    const QString revealText =
        m_passwordShownInClear ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    m_reveal->setIcon(
        SymbolImage::icon(m_passwordShownInClear ? QStringLiteral("eye.slash") : QStringLiteral("eye")));
    m_reveal->setToolTip(revealText);
    m_reveal->setAccessibleName(revealText);
    // The row stands for the password in use: after generating, both texts match and it shows, and
    // once a character is typed they differ and it hides. The check for an empty preview is needed
    // because an empty preview would equal an empty password.
    m_copyRow->setVisible(!m_generatedPwPreview.isEmpty() && m_generatedPwPreview == password);
    m_sessionOnly->setVisible(settings.archivePasswordSessionOnly());
    m_generatedText->setText(m_generatedPwPreview);
}
