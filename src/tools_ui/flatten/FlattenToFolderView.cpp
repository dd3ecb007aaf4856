/*
 * Shows the panel that collects the files of a shelf into one folder, and runs that job. The
 * constructor loads the saved defaults, build makes the widgets once, and from then on each change
 * goes into a member first and is drawn by sync, so the widgets are never the source of truth.
 * performFlatten hands the files to FlattenEngine, whose result comes back through
 * handleFlattenResult if the panel still exists, and then goes to the caller's onComplete. Presets
 * carry the duplicate mode and the operation but not the destination.
 */
#include "tools_ui/flatten/FlattenToFolderView.h"

#include "model/PresetStore.h"
#include "platform/LabelText.h"
#include "platform/SystemColors.h"
#include "platform/UserPrompts.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "settings/RawEnum.h"
#include "tools/flatten/FlattenEngine.h"
#include "tools_ui/LayoutButton.h"
#include "tools_ui/ToolFonts.h"
#include "tools_ui/ToolPanelKeys.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolWindowStyle.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The dark scheme's blue, orange and green, in both schemes.
const QColor kBlue = SystemColors::accent(true);
const QColor kOrange = SystemColors::orange(true);
constexpr int flattenButtonPadding = 16;
const QColor kGreen = SystemColors::green(true);

struct ModeText {
    FlattenDuplicateMode mode;
    QString title;
    QString description;
};
// The order here is the order of the cards, and sync pairs card i with entry i, so cards must be
// created from this array in sequence.
const ModeText kModes[] = {
    {FlattenDuplicateMode::overwriteNewest, QStringLiteral("Keep newest (overwrite older)"),
     QStringLiteral("Compares modification dates \u2014 newer file wins.")},
    {FlattenDuplicateMode::keepForReview, QStringLiteral("Keep both (move duplicates to _Duplicates)"),
     QStringLiteral("Conflicting files go into a _Duplicates subfolder for review.")},
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ToolFonts::font(parent->font(), 10, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Passes the widget's device pixel ratio along, so the symbol is rendered for the screen that
// widget is on.
QPixmap symbol(const QString& name, const QColor& tint, const QWidget* widget, int size = 13) {
    return SymbolImage::pixmap(name, QSize(size, size), tint, widget->devicePixelRatioF());
}
} // namespace

// The settings are read once, so later changes to them do not reach an open panel. An empty saved
// destination leaves m_destinationURL unset, which keeps the flatten button disabled until a
// folder is chosen. An initial preset is not applied here but on the first show.
FlattenToFolderView::FlattenToFolderView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs)) {
    setObjectName(QStringLiteral("flattenToFolderView"));
    const AppSettings& settings = AppSettings::shared();
    if (!settings.flattenDefaultDestination().isEmpty())
        m_destinationURL = settings.flattenDefaultDestination();
    m_duplicateMode = settings.flattenDuplicateMode();
    m_operation = settings.flattenOperation();
    build();
    sync();
}

// For a shelf called Docs, 1 gives: 1 item from \"Docs\", while 0 and 3 give \"0 items\" and \"3
// items\" with the same ending.
QString FlattenToFolderView::subtitleText(qsizetype itemCount, const QString& shelfName) {
    return QString::number(itemCount) + QStringLiteral(" item") +
           (itemCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" from \"") + shelfName +
           QLatin1Char('"');
}

// Returns the status line and whether it reports an error. Errors win over the counts: the text
// then gives their number and the first message only. Otherwise the counts above zero are joined,
// so 3 copied and 1 duplicate give \"3 copied · 1 duplicate(s) in _Duplicates\", and all zeros
// give an empty text.
std::pair<QString, bool> FlattenToFolderView::resultText(const FlattenResult& result) {
    // The message is filled in last, so a percent sign followed by a digit in a file name is not
    // taken for another placeholder.
    if (!result.errors.isEmpty())
        return {QStringLiteral("Completed with %1 error(s): %2")
                    .arg(result.errors.size())
                    .arg(result.errors.first()),
                true};
    QStringList parts;
    if (result.filesCopied >= 1)
        parts << QString::number(result.filesCopied) + QStringLiteral(" copied");
    if (result.filesMoved >= 1)
        parts << QString::number(result.filesMoved) + QStringLiteral(" moved");
    if (result.duplicatesMoved >= 1)
        parts << QString::number(result.duplicatesMoved) + QStringLiteral(" duplicate(s) in _Duplicates");
    return {parts.join(QStringLiteral(" \u00b7 ")), false};
}

// Runs once, from the constructor, and only creates and connects. Texts, icons and states that
// depend on the choices are left to sync, which expects every member widget assigned here to
// exist.
void FlattenToFolderView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto divider = [this, column] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setForegroundRole(QPalette::Mid);
        column->addWidget(line);
    };

    // Header
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Flatten to Folder"), this);
    title->setFont(ToolFonts::font(font(), 13, QFont::DemiBold));
    titles->addWidget(title);
    auto* subtitle = new QLabel(subtitleText(m_in.files.size(), m_in.shelfName), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    // The shelf's name is part of this text; plain text keeps characters such as < from being read
    // as markup.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(ToolFonts::font(font(), 10));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    divider();

    // Presets
    m_presetBar = ToolPresetBar::create<FlattenPreset>(
        &PresetStore::flattenPresets, &PresetStore::setFlattenPresets, &PresetStore::upsertFlattenPreset,
        &PresetStore::flattenPresetsChanged, [this](const FlattenPreset& preset) { applyPreset(preset); },
        [this](const QString& name) { return makePreset(name); }, this);
    auto* presets = new QHBoxLayout;
    presets->setContentsMargins(18, 8, 18, 8);
    presets->addWidget(m_presetBar);
    column->addLayout(presets);
    divider();

    // Options
    auto* options = new QVBoxLayout;
    options->setContentsMargins(18, 12, 18, 12);
    options->setSpacing(8);
    options->addWidget(caption(QStringLiteral("Destination Folder"), this));
    auto* destination = new QFrame(this);
    destination->setObjectName(QStringLiteral("destinationRow"));
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.05f);
    // QLabel is itself a QFrame, so the rule names the object; a bare QFrame rule would also tint
    // the labels in the row. HexArgb is needed because the plain colour name leaves out the alpha.
    destination->setStyleSheet(QStringLiteral("QFrame#destinationRow { background: %1; border-radius: 6px; }")
                                   .arg(tint.name(QColor::HexArgb)));
    auto* destinationRow = new QHBoxLayout(destination);
    destinationRow->setContentsMargins(8, 6, 8, 6);
    destinationRow->setSpacing(6);
    m_folderIcon = new QLabel(destination);
    destinationRow->addWidget(m_folderIcon);
    m_folderText = new QLabel(destination);
    m_folderText->setObjectName(QStringLiteral("destinationText"));
    m_folderText->setTextFormat(Qt::PlainText);
    m_folderText->setFont(ToolFonts::font(font(), 11));
    // With an ignored width, a long path cannot ask for more room than the row has; sync shortens
    // the text to fit.
    m_folderText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    destinationRow->addWidget(m_folderText, 1);
    auto* choose = new QPushButton(QStringLiteral("Choose\u2026"), destination);
    choose->setObjectName(QStringLiteral("chooseButton"));
    choose->setAccessibleName(choose->text());
    choose->setFont(ToolFonts::font(font(), 11));
    // In a dialog, an auto-default button could answer the Return key in place of the intended
    // one.
    choose->setAutoDefault(false);
    // The row's tinted background is a style sheet, which would draw the button in the desktop's
    // colours; it keeps the window's own.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    choose->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                       " padding: 3px 10px; } QPushButton:pressed { background: %4; }")
            .arg(palette().color(QPalette::Button).name(), palette().color(QPalette::ButtonText).name(),
                 ToolWindowStyle::controlOutline(dark).name(),
                 palette().color(QPalette::Button).darker(120).name()));
    connect(choose, &QPushButton::clicked, this, &FlattenToFolderView::chooseDestination);
    destinationRow->addWidget(choose);
    options->addWidget(destination);

    options->addSpacing(4);
    options->addWidget(caption(QStringLiteral("When a file already exists at the destination"), this));
    // Each pass appends one card and one mark, keeping m_cards, m_cardMarks and kModes in step by
    // index.
    for (const ModeText& text : kModes) {
        auto* card = new LayoutButton(this);
        card->setObjectName(QStringLiteral("mode_") + rawValue(text.mode));
        card->setAccessibleName(text.title);
        // Clicking a checkable button flips its state, so a click on the chosen card would clear
        // it; the sync that follows every click checks it again.
        card->setCheckable(true);
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(2, 4, 2, 4);
        cardRow->setSpacing(8);
        auto* mark = new QLabel(card);
        cardRow->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* cardTitle = new QLabel(text.title, card);
        cardTitle->setFont(ToolFonts::font(font(), 11));
        texts->addWidget(cardTitle);
        auto* cardDescription = new QLabel(text.description, card);
        cardDescription->setFont(ToolFonts::font(font(), 10));
        cardDescription->setForegroundRole(QPalette::PlaceholderText);
        cardDescription->setWordWrap(true);
        texts->addWidget(cardDescription);
        cardRow->addLayout(texts, 1);
        // The labels cover most of the card. Letting the mouse pass through them makes a click on
        // the text count as a click on the card.
        for (QLabel* label : {mark, cardTitle, cardDescription})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        const FlattenDuplicateMode mode = text.mode;
        connect(card, &QPushButton::clicked, this, [this, mode] { selectDuplicateMode(mode); });
        m_cards.append(card);
        m_cardMarks.append(mark);
        options->addWidget(card);
    }

    options->addSpacing(4);
    options->addWidget(caption(QStringLiteral("After flattening"), this));
    m_copy = new QRadioButton(QStringLiteral("Copy \u2014 originals stay on shelf"), this);
    m_copy->setObjectName(QStringLiteral("operation_copy"));
    m_move = new QRadioButton(QStringLiteral("Move \u2014 remove files from shelf after"), this);
    m_move->setObjectName(QStringLiteral("operation_move"));
    // The two buttons have the same parent, and radio buttons that share one exclude each other by
    // default, so no button group is needed.
    for (QRadioButton* radio : {m_copy, m_move}) {
        radio->setAccessibleName(radio->text());
        radio->setFont(ToolFonts::font(font(), 11));
        options->addWidget(radio);
    }
    // `clicked` fires for the user but not for setChecked, so sync can set the buttons without
    // calling setOperation again.
    connect(m_copy, &QRadioButton::clicked, this, [this] { setOperation(FlattenOperation::copy); });
    connect(m_move, &QRadioButton::clicked, this, [this] { setOperation(FlattenOperation::move); });

    options->addSpacing(4);
    m_saveDefault = new QCheckBox(QStringLiteral("Save these settings as default"), this);
    m_saveDefault->setObjectName(QStringLiteral("saveAsDefault"));
    m_saveDefault->setAccessibleName(m_saveDefault->text());
    m_saveDefault->setFont(ToolFonts::font(font(), 11));
    // Only remembers the wish; the settings are written when a flatten starts, and closing the
    // panel before that saves nothing.
    connect(m_saveDefault, &QCheckBox::toggled, this, [this](bool on) { m_saveAsDefault = on; });
    options->addWidget(m_saveDefault);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 4, 0, 0);
    statusRow->setSpacing(6);
    m_statusIcon = new QLabel(m_status);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_statusText = new QLabel(m_status);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setWordWrap(true);
    m_statusText->setFont(ToolFonts::font(font(), 10));
    m_statusText->setForegroundRole(QPalette::PlaceholderText);
    statusRow->addWidget(m_statusText, 1);
    options->addWidget(m_status);
    column->addLayout(options);
    divider();

    // Footer
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 12);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(cancel->text());
    // Only asks the owner to close the panel, if it gave a handler. It does not stop a run that
    // has already started.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_in.onClose)
            m_in.onClose();
    });
    footer->addWidget(cancel);
    m_flattenButton = new QPushButton(this);
    m_flattenButton->setObjectName(QStringLiteral("flattenButton"));
    m_flattenButton->setFont(ToolFonts::font(font(), 12, QFont::DemiBold));
    m_flattenButton->setMinimumWidth(130);
    connect(m_flattenButton, &QPushButton::clicked, this, &FlattenToFolderView::performFlatten);
    footer->addWidget(m_flattenButton);
    // Command-Return and Command-Escape on the Mac.
    ToolPanelKeys::bind(this, m_flattenButton, cancel, Qt::ControlModifier);
    column->addLayout(footer);

    // One turn takes 900 ms, and a loop count of -1 repeats it until sync stops it. Each new angle
    // redraws the button's icon from a freshly made symbol.
    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        const QPixmap arrows = symbol(QStringLiteral("arrow.triangle.2.circlepath"),
                                      palette().color(QPalette::ButtonText), this, 14);
        m_flattenButton->setIcon(
            QIcon(arrows.transformed(QTransform().rotate(angle.toDouble()), Qt::SmoothTransformation)));
    });

    // The width is fixed because sync works out the room for the path and the status text from
    // viewWidth, not from the current geometry.
    setFixedWidth(viewWidth);
}

// Redraws everything that depends on the state and may be called at any time after build. Each
// method that changes a member has to end with it, or the panel keeps showing the old choice.
void FlattenToFolderView::sync() {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (m_destinationURL) {
        m_folderIcon->setPixmap(symbol(QStringLiteral("folder.fill"), kBlue, this));
        const QString path = m_destinationURL->toLocalFile();
        // The 170 covers what shares the line with the path: 36 of outer margins, 16 of row
        // margins, 13 for the icon and 12 of spacing make 77, which leaves 93 for the Choose
        // button. The tooltip carries the full path.
        m_folderText->setText(m_folderText->fontMetrics().elidedText(path, Qt::ElideMiddle, viewWidth - 170));
        m_folderText->setToolTip(path);
        m_folderText->setForegroundRole(QPalette::WindowText);
    } else {
        m_folderIcon->setPixmap(symbol(QStringLiteral("folder.badge.questionmark"), secondary, this));
        m_folderText->setText(QStringLiteral("No folder selected"));
        m_folderText->setToolTip(QString());
        m_folderText->setForegroundRole(QPalette::PlaceholderText);
    }
    for (int i = 0; i < m_cards.size(); ++i) {
        const bool selected = kModes[i].mode == m_duplicateMode;
        m_cards[i]->setChecked(selected);
        m_cardMarks[i]->setPixmap(
            symbol(selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
                   selected ? kBlue : secondary, this));
    }
    // The checked button of an exclusive pair ignores setChecked(false). Going from copy to move,
    // the first line therefore changes nothing and the second, by checking move, clears copy.
    m_copy->setChecked(m_operation == FlattenOperation::copy);
    m_move->setChecked(m_operation == FlattenOperation::move);
    m_saveDefault->setChecked(m_saveAsDefault);

    // The line appears only once a run has ended, and goes away again when the next one resets the
    // message.
    m_status->setVisible(m_resultMessage.has_value());
    if (m_resultMessage) {
        m_statusIcon->setPixmap(
            m_resultIsError ? symbol(QStringLiteral("exclamationmark.triangle.fill"), kOrange, this, 12)
                            : symbol(QStringLiteral("checkmark.circle.fill"), kGreen, this, 12));
        m_statusIcon->setProperty("isError", m_resultIsError);
        m_statusText->setText(*m_resultMessage);
        // A wrapped line asks for its height only for a width; the panel sizes itself by hints.
        m_statusText->setMinimumHeight(m_statusText->heightForWidth(viewWidth - 60));
    }

    // The title gives way to the spinning icon, so the accessible name has to tell what the button
    // is doing.
    if (m_isFlattening) {
        m_flattenButton->setText(QString());
        m_flattenButton->setAccessibleName(QStringLiteral("Flattening"));
        if (m_spinner->state() != QAbstractAnimation::Running)
            m_spinner->start();
    } else {
        // The animation is stopped before the icon is cleared; a later tick would otherwise put
        // the arrows back.
        m_spinner->stop();
        m_flattenButton->setIcon(QIcon());
        const QString title = m_operation == FlattenOperation::move ? QStringLiteral("Flatten & Move")
                                                                    : QStringLiteral("Flatten & Copy");
        // An ampersand in a button's text marks a shortcut letter, so the drawn title is escaped.
        // The width and the accessible name use the plain title.
        m_flattenButton->setText(LabelText::escaped(title));
        // The style's own margin leaves the semibold title touching the button's edges.
        m_flattenButton->setMinimumWidth(
            qMax(130, m_flattenButton->fontMetrics().horizontalAdvance(title) + 2 * flattenButtonPadding));
        m_flattenButton->setAccessibleName(title);
    }
    m_flattenButton->setEnabled(m_destinationURL.has_value() && !m_isFlattening);
    // Changed texts and the status line alter the height, so the surrounding window is fitted
    // again. Without a parent the view is its own window and is left alone.
    if (QWidget* window = this->window(); window != this)
        window->adjustSize();
}

void FlattenToFolderView::chooseDestination() {
    // The panel opens on the chosen folder, else beside the files being flattened. A moved file is only
    // ever found in the folder it was in, so its recorded folder is the one, without a look at the disk.
    QString start;
    if (m_destinationURL)
        start = m_destinationURL->toLocalFile();
    else if (!m_in.files.isEmpty())
        start = QFileInfo(m_in.files.constFirst().url.toLocalFile()).absolutePath();
    const std::optional<QString> folder = UserPrompts::shared().askFolder(
        {QStringLiteral("Choose where to flatten your shelf files"), QStringLiteral("Select Folder"), start});
    // A cancelled prompt or an empty path keeps the folder chosen before.
    if (!folder || folder->isEmpty())
        return;
    m_destinationURL = QUrl::fromLocalFile(*folder);
    sync();
}

void FlattenToFolderView::selectDuplicateMode(FlattenDuplicateMode mode) {
    m_duplicateMode = mode;
    sync();
}

void FlattenToFolderView::setOperation(FlattenOperation operation) {
    m_operation = operation;
    sync();
}

// Starts a run with the current choices, and does nothing without a destination or while another
// run is going. The checks are repeated here, although the button is disabled in both cases, so
// that the method holds its own preconditions.
void FlattenToFolderView::performFlatten() {
    if (!m_destinationURL || m_isFlattening)
        return;
    // The defaults are saved before the run, so they are kept even if it ends with errors.
    if (m_saveAsDefault) {
        AppSettings& settings = AppSettings::shared();
        settings.setFlattenDefaultDestination(*m_destinationURL);
        settings.setFlattenDuplicateMode(m_duplicateMode);
        settings.setFlattenOperation(m_operation);
    }
    // Set before the engine is called, so that a result can only ever clear it and a second start
    // is refused. The sync then removes the last result and starts the spinner.
    m_isFlattening = true;
    m_resultMessage.reset();
    sync();
    // The run outlives the window: the shelf still hears what moved when the panel has gone.
    QPointer<FlattenToFolderView> guard(this);
    // The callback may run after the view is gone, so it holds its own copies and reaches the view
    // only through the guard. The operation is copied for another reason too: the radio buttons
    // stay usable during a run, and changing them must not alter how this run's result is
    // reported.
    const CompletionHandler onComplete = m_in.onComplete;
    const FlattenOperation operation = m_operation;
    FlattenEngine::run(m_in.files, *m_destinationURL, m_duplicateMode, m_operation,
                       [guard, onComplete, operation](const FlattenResult& result) {
                           // The panel is updated before onComplete is called, since that handler
                           // belongs to the caller and may do anything, including closing the
                           // panel.
                           if (guard)
                               guard->handleFlattenResult(result);
                           // With any error onComplete is not called. After a copy it is called
                           // with an empty set, as nothing leaves the shelf.
                           if (!result.errors.isEmpty() || !onComplete)
                               return;
                           // Only entries whose every file moved leave the shelf; a skipped file stays.
                           onComplete(
                               operation == FlattenOperation::move
                                   ? QSet<QUuid>(result.movedFileIDs.cbegin(), result.movedFileIDs.cend())
                                   : QSet<QUuid>());
                       });
}

// The running flag is cleared before sync, which would otherwise keep the button disabled and the
// icon spinning.
void FlattenToFolderView::handleFlattenResult(const FlattenResult& result) {
    m_isFlattening = false;
    const auto [message, isError] = resultText(result);
    m_resultMessage = message;
    m_resultIsError = isError;
    sync();
}

// A preset stores raw values, and one that matches no case leaves the present choice as it is, so
// a preset can be applied in part. The destination is untouched.
void FlattenToFolderView::applyPreset(const FlattenPreset& preset) {
    if (const auto mode = enumFromRaw<FlattenDuplicateMode>(preset.duplicateMode))
        m_duplicateMode = *mode;
    if (const auto operation = enumFromRaw<FlattenOperation>(preset.operation))
        m_operation = *operation;
    sync();
}

// Captures the two current choices under the given name. Every call makes a new id, so two presets
// saved with the same name still have different ids.
FlattenPreset FlattenToFolderView::makePreset(const QString& name) const {
    FlattenPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = name;
    preset.duplicateMode = rawValue(m_duplicateMode);
    preset.operation = rawValue(m_operation);
    return preset;
}

void FlattenToFolderView::cancelSavePreset() {
    m_presetBar->cancelSavePreset();
}

// Show events come each time the panel is shown again, for example after being hidden. The flag
// limits the initial preset to the first one, so choices made since then are not overwritten.
// Being applied after the constructor, the preset takes precedence over the saved defaults.
void FlattenToFolderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appliedInitialPreset && m_in.initialPreset) {
        applyPreset(*m_in.initialPreset);
        m_appliedInitialPreset = true;
    }
}
