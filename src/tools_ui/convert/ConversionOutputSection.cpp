/*
 * Builds the widgets that decide where converted files go and keeps them in step with the options
 * model. The chips, folder buttons and checkbox write to the model and redraw nothing themselves.
 * What the user sees comes from sync(), which reads the model back and sets chips, rows, folder
 * text and checkbox in one pass, so a model change shows here once sync() has run. The constructor
 * calls it last, when each widget and reveal it touches exists.
 */
#include "tools_ui/convert/ConversionOutputSection.h"

#include "platform/UserPrompts.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "tools/convert/ConversionOptionNames.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/convert/ConversionSheetParts.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace ConversionSheetParts;

namespace {

const QString kNoFolder = QStringLiteral("No folder chosen");
const QString kMirrorNote =
    QStringLiteral("Recreates the original folder structure inside your chosen folder.");
const QString kOverwrite =
    QStringLiteral("Original files will be permanently replaced. Output is verified in a "
                   "temp folder before the original is overwritten.");

// One line of text shortened in the middle to the width it is given.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The full text is kept apart because the label's own text() holds the shortened form; the
    // tooltip still gives the whole path.
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        relayout();
    }
    // A plain label asks for at least the width of its text, so a long path would keep the row
    // from shrinking. A fixed 20 lets the layout squeeze the label whatever it shows.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    // Shortens again from m_full, not from the shown text, so letters that were cut come back when
    // the row widens.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    // The floor of 20 matches minimumSizeHint() and covers a label that has not been laid out yet.
    // Cutting in the middle keeps both the start of the path and the folder's own name.
    void relayout() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(width(), 20))); }
    QString m_full;
};

QPushButton* smallButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(sized(parent->font(), 10));
    button->setAccessibleName(text);
    return button;
}

} // namespace

// Both the section and the defaults row become children of `parent`, but placing them is left to
// the caller. The model is only pointed to, and the button handlers use it on each click, so it
// must outlive this object.
ConversionOutputSection::ConversionOutputSection(ConversionOptionsModel* model,
                                                 const QString& sourceShelfName, QWidget* parent)
    : QObject(parent)
    , m_model(model) {
    // Read once: the tinted pixmaps and the warning's style sheet below are made for the theme in
    // force now.
    const bool dark = ToolWindowStyle::isDark(AppSettings::shared().theme());
    m_section = new QWidget(parent);
    m_section->setObjectName(QStringLiteral("outputSection"));
    SectionBody body = section(m_section, QStringLiteral("OUTPUT"), 10);

    auto* modes = new QWidget(m_section);
    auto* modeLine = new ChipRowLayout(modes, 6);
    // Chips are appended in the order of allCases(); sync() finds a chip's mode by its index, so
    // the two orders must stay the same. Each handler captures `mode` by value because the loop
    // variable is gone when the click comes.
    for (const ConversionOutputMode mode : allCases<ConversionOutputMode>()) {
        auto* chip =
            new OptionChip(ConversionOptionNames::name(mode), ConversionOptionNames::symbol(mode), modes);
        chip->setObjectName(QStringLiteral("outputMode_") + rawValue(mode));
        connect(chip, &QPushButton::clicked, this,
                [this, mode] { m_model->edit([mode](ConversionOptions& o) { o.outputMode = mode; }); });
        m_modeChips.append(chip);
        modeLine->addWidget(chip);
    }
    body.add(modes);

    m_folderRow = new QWidget(m_section);
    m_folderRow->setObjectName(QStringLiteral("outputFolderRow"));
    auto* folderLine = new QHBoxLayout(m_folderRow);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->setSpacing(8);
    // The member is a plain QLabel pointer since this type is local to the file. sync() casts it
    // back without a check, so the label must stay a MiddleElidedLabel.
    auto* label = new MiddleElidedLabel(m_folderRow);
    m_folderLabel = label;
    m_folderLabel->setObjectName(QStringLiteral("outputFolderLabel"));
    m_folderLabel->setFont(sized(m_section->font(), 10));
    // A folder name may contain something that looks like markup; plain text shows it letter by
    // letter.
    m_folderLabel->setTextFormat(Qt::PlainText);
    folderLine->addWidget(m_folderLabel, 1);
    QPushButton* choose =
        smallButton(QStringLiteral("Choose\u2026"), QStringLiteral("chooseFolder"), m_folderRow);
    connect(choose, &QPushButton::clicked, this, &ConversionOutputSection::chooseConversionOutputFolder);
    folderLine->addWidget(choose);
    m_clear = smallButton(QStringLiteral("Clear"), QStringLiteral("clearFolder"), m_folderRow);
    connect(m_clear, &QPushButton::clicked, this, &ConversionOutputSection::clearOutputFolder);
    folderLine->addWidget(m_clear);
    // The row is named before this call because the reveal takes its own name from it, here
    // "outputFolderRowReveal".
    m_folderReveal = body.addRevealed(m_folderRow);
    m_mirrorNote = note(kMirrorNote, m_section, 9, false);
    m_mirrorNote->setObjectName(QStringLiteral("mirrorNote"));
    m_mirrorReveal = body.addRevealed(m_mirrorNote);

    auto* warning = new QFrame(m_section);
    m_warning = warning;
    warning->setObjectName(QStringLiteral("overwriteWarning"));
    QColor tint = systemRed(dark);
    tint.setAlphaF(0.07f);
    // The selector names this one frame. QLabel is a QFrame too, so a bare QFrame rule would also
    // paint the labels inside. HexArgb keeps the alpha, which the default colour name would drop.
    warning->setStyleSheet(QStringLiteral("QFrame#overwriteWarning { background: %1; border-radius: 7px; }")
                               .arg(tint.name(QColor::HexArgb)));
    auto* warningLine = new QHBoxLayout(warning);
    warningLine->setContentsMargins(8, 8, 8, 8);
    warningLine->setSpacing(6);
    auto* mark = new QLabel(warning);
    mark->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(11, 11),
                                        systemRed(dark), m_section->devicePixelRatioF()));
    // The text beside it may wrap to several lines; the mark stays next to the first.
    warningLine->addWidget(mark, 0, Qt::AlignTop);
    auto* warningText = note(kOverwrite, warning, 9, false);
    warningLine->addWidget(warningText, 1);
    m_warningReveal = body.addRevealed(warning);

    m_defaultsRow = new QWidget(parent);
    m_defaultsRow->setObjectName(QStringLiteral("defaultsNoteRow"));
    auto* row = new QHBoxLayout(m_defaultsRow);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(6);
    auto* tray = new QLabel(m_defaultsRow);
    tray->setPixmap(SymbolImage::pixmap(QStringLiteral("tray.fill"), QSize(11, 11), systemBlue(dark),
                                        m_section->devicePixelRatioF()));
    row->addWidget(tray);
    QLabel* shelfNote = note(newShelfNote(sourceShelfName), m_defaultsRow, 9, false);
    shelfNote->setObjectName(QStringLiteral("newShelfNote"));
    row->addWidget(shelfNote, 1);
    m_saveAsDefault = new QCheckBox(QStringLiteral("Save as default"), m_defaultsRow);
    m_saveAsDefault->setObjectName(QStringLiteral("saveAsDefault"));
    m_saveAsDefault->setFont(sized(m_section->font(), 9));
    m_saveAsDefault->setAccessibleName(m_saveAsDefault->text());
    m_saveAsDefault->setToolTip(
        QStringLiteral("Remember these settings and pre-fill them next time you open Convert"));
    // Only a change by the user travels this way: sync() sets the box with its signals blocked.
    connect(m_saveAsDefault, &QCheckBox::toggled, m_model, &ConversionOptionsModel::setSaveAsDefault);
    row->addWidget(m_saveAsDefault);
    // Without a spring, so the rows start in their proper state with no animation.
    sync();
}

// A shelf called Trip gives: Converted files will appear on a new shelf: "Trip — Converted".
QString ConversionOutputSection::newShelfNote(const QString& sourceShelfName) {
    return QStringLiteral("Converted files will appear on a new shelf: \"") + sourceShelfName +
           QStringLiteral(" \u2014 Converted\"");
}

// No value means the panel was cancelled and the old folder stays. An empty path is stored as no
// folder, so an empty URL never gets into the model from here.
void ConversionOutputSection::chooseConversionOutputFolder() {
    const std::optional<QString> chosen =
        UserPrompts::shared().askFolder({QString(), QStringLiteral("Select Output Folder")});
    if (!chosen)
        return;
    m_model->edit([&chosen](ConversionOptions& o) {
        o.outputFolder = chosen->isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(*chosen));
    });
}

void ConversionOutputSection::clearOutputFolder() {
    m_model->edit([](ConversionOptions& o) { o.outputFolder.reset(); });
}

// Safe to repeat, as it only mirrors the model: nothing in it edits the options. Overwriting shows
// the warning alone, mirrorTree shows the folder row and its note, and any other mode shows just
// the folder row.
void ConversionOutputSection::sync(const std::optional<SpringCurve>& spring) {
    const ConversionOptions& o = m_model->options();
    for (qsizetype i = 0; i < m_modeChips.size(); ++i)
        m_modeChips[i]->setSelected(allCases<ConversionOutputMode>()[size_t(i)] == o.outputMode);
    const bool overwrite = o.outputMode == ConversionOutputMode::overwrite;
    reveal(m_folderReveal, !overwrite, spring);
    reveal(m_mirrorReveal, o.outputMode == ConversionOutputMode::mirrorTree, spring);
    reveal(m_warningReveal, overwrite, spring);
    auto* label = static_cast<MiddleElidedLabel*>(m_folderLabel);
    if (o.outputFolder) {
        // Native separators are for display only; the model keeps the URL. On Windows C:/Out reads
        // C:\Out.
        label->setFullText(QDir::toNativeSeparators(o.outputFolder->toLocalFile()));
        label->setForegroundRole(QPalette::WindowText);
    } else {
        label->setFullText(kNoFolder);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    m_clear->setVisible(o.outputFolder.has_value());
    ConversionSheetParts::setChecked(m_saveAsDefault, m_model->saveAsDefault());
}
