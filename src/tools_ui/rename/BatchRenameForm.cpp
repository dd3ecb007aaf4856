/*
 * Builds the batch rename settings as a column of sections and keeps them in step with the
 * RenamePreset that the view hands out. User input goes out through m_view.edit, which gets a
 * small function that changes one field of the preset. The way back is sync, which copies the
 * preset into the widgets without setting off those edits. Parts that belong to Advanced mode sit
 * in reveals collected in m_advancedReveals, so that sync opens or closes them together. The
 * constructor builds all sections at once, and sync depends on that because it uses their widgets
 * without null checks.
 */
#include "tools_ui/rename/BatchRenameForm.h"

#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/RawEnum.h"
#include "tools/rename/RenameEngine.h"
#include "tools/rename/RenameOptions.h"
#include "tools_ui/rename/BatchRenameView.h"

#include "tools_ui/ToolFonts.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {
// The Simple / Advanced switch moves the sections of the other mode with this spring.
const SpringCurve kModeSpring(0.25, 0.825);
// The counter block comes and goes with this one, fading while it moves from the top edge.
const SpringCurve kCounterSpring(0.2, 0.825);

// The dark scheme's blue and orange, in both schemes.
const QColor kBlue = SystemColors::accent(true);
const QColor kOrange = SystemColors::orange(true);

// A stepper whose value reads through `format` ("2 chars", "+5").
class Stepper final : public QSpinBox {
public:
    // The range is set here, before a caller can connect to valueChanged. Moving QSpinBox's
    // initial 0 up to a minimum of 1, as for the step and the digits, therefore doesn't reach the
    // preset as an edit.
    Stepper(int minimum, int maximum, std::function<QString(int)> format, QWidget* parent)
        : QSpinBox(parent)
        , m_format(std::move(format)) {
        setRange(minimum, maximum);
        // Keyboard tracking reports the value while the user types, so the preset follows each
        // keystroke and doesn't wait for the field to lose focus.
        setKeyboardTracking(true);
        setAccelerated(true);
    }

    // The inner line edit is a widget of its own for assistive technology, so it needs the name as
    // well as the spin box.
    void setName(const QString& name) {
        setAccessibleName(name);
        lineEdit()->setAccessibleName(name);
    }

protected:
    QString textFromValue(int value) const override { return m_format(value); }
    // Reads the first run of digits and ignores the rest, which undoes what the formats add: "12
    // chars" gives 12 and "+5" gives 5. Text after the run is dropped, so "12x3" gives 12, and
    // text without digits gives 0. A minus sign is skipped too, so this class suits only ranges
    // that start at 0 or above.
    int valueFromText(const QString& text) const override {
        QString digits;
        for (const QChar c : text) {
            if (c.isDigit())
                digits += c;
            else if (!digits.isEmpty())
                break;
        }
        return digits.toInt();
    }
    // One digit anywhere is enough, so a half-deleted suffix such as "2 cha" still counts as a
    // value. Text without digits is Intermediate and not Invalid, which lets the user clear the
    // field before typing a new number. The range isn't checked here: QSpinBox bounds the value
    // when it sets it, so 500 in a 0 to 99 stepper becomes 99.
    QValidator::State validate(QString& text, int&) const override {
        for (const QChar c : text) {
            if (c.isDigit())
                return QValidator::Acceptable;
        }
        return QValidator::Intermediate;
    }

private:
    std::function<QString(int)> m_format;
};

// The colour comes from a palette role and not from a fixed value, so captions follow a change of
// the palette.
QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ToolFonts::font(parent->font(), 10));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A larger face (the retro theme's) widens the column instead of cutting its labels.
QLabel* rowLabel(const QString& text, int width, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ToolFonts::font(parent->font(), 11));
    label->setFixedWidth(std::max(width, label->sizeHint().width()));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Used by sync. Without the blocker, valueChanged would send the value back through m_view.edit as
// if the user had entered it. Skipping equal values matters as well, because setValue rewrites the
// text and would disturb what is being typed.
template <typename Widget> void setIfDifferent(Widget* widget, int value) {
    if (widget->value() != value) {
        const QSignalBlocker block(widget);
        widget->setValue(value);
    }
}

// QLineEdit::setText moves the cursor to the end and clears the undo history. The comparison
// avoids that when sync runs after the user's own keystroke, so typing in the middle of a word
// keeps its place.
void setText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        const QSignalBlocker block(field);
        field->setText(text);
    }
}

// The blocker keeps toggled from turning a sync into an edit. In an exclusive button group,
// checking one button still unchecks the other, so sync passes just the button to select.
void setChecked(QAbstractButton* button, bool checked) {
    if (button->isChecked() != checked) {
        const QSignalBlocker block(button);
        button->setChecked(checked);
    }
}

// Clamps in 64 bits before narrowing. For a range of 0 to 99, 4294967301 gives 99, while a cast to
// int first would wrap it to 5 and show a plausible but wrong number.
int clampedInt(qint64 value, int minimum, int maximum) {
    return int(std::clamp<qint64>(value, minimum, maximum));
}
} // namespace

BatchRenameForm::BatchRenameForm(BatchRenameView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("batchRenameForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Wraps a whole section that only Advanced mode shows. The find and counter sections mix both
    // modes, so they add reveals of their own for just their inner advanced rows.
    const auto advancedOnly = [this](QWidget* content, const QString& name) {
        auto* reveal = new ToolSectionReveal(content, kModeSpring, this);
        reveal->setObjectName(name);
        m_advancedReveals << reveal;
        return reveal;
    };
    column->addWidget(advancedOnly(buildTrim(), QStringLiteral("trimReveal")));
    column->addWidget(buildFind());
    column->addWidget(advancedOnly(buildCase(), QStringLiteral("caseReveal")));
    column->addWidget(buildPrefixSuffix());
    column->addWidget(buildCounter());
    column->addWidget(buildExtension());
    column->addStretch(1);
}

// The singular is for exactly 1: "0 chars", "1 char", "2 chars". Stepper reads only the digits
// back, so the wording can change freely as long as no other digits come before the number.
QString BatchRenameForm::charsText(int value) {
    return QString::number(value) + QStringLiteral(" char") + (value == 1 ? QString() : QStringLiteral("s"));
}

QWidget* BatchRenameForm::cheatsheetButton() const {
    return m_cheatsheet;
}

void BatchRenameForm::addPreview(QWidget* heading, QWidget* table) {
    // The cast holds because the constructor installs a QVBoxLayout, and the insert positions
    // count on its stretch being the last item. With six sections and the stretch, the heading
    // goes in at index 6 and the table, after a fresh count, at index 7, which leaves the stretch
    // at the end.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Before the closing stretch.
    column->insertWidget(column->count() - 1, heading);
    column->insertWidget(column->count() - 1, table);
}

// Puts a body layout under an optional header and closes it with a line. The same value is used
// for the top and bottom margin: bodyTop with a title, a fixed 12 without one, since no header
// then gives the body space above it.
QWidget* BatchRenameForm::section(const QString& title, QLayout* body, int bodyTop) {
    auto* widget = new QWidget(this);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        auto* header = new QLabel(title, widget);
        header->setFont(ToolFonts::font(font(), 10, QFont::DemiBold));
        header->setForegroundRole(QPalette::PlaceholderText);
        header->setContentsMargins(20, 12, 20, 4);
        column->addWidget(header);
    }
    body->setContentsMargins(20, title.isEmpty() ? 12 : bodyTop, 20, title.isEmpty() ? 12 : bodyTop);
    // Adding the layout also reparents its widgets from the form to this section widget. That is
    // why the builders can create them with the form as parent and still have them hide and move
    // with their section.
    column->addLayout(body);
    auto* line = new QFrame(widget);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    return widget;
}

QLineEdit* BatchRenameForm::field(const QString& name, const QString& placeholder) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // The placeholder disappears from view once there is text, so it is also stored as the
    // accessible name, which stays.
    edit->setAccessibleName(placeholder);
    return edit;
}

QCheckBox* BatchRenameForm::toggle(const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setAccessibleName(text);
    box->setFont(ToolFonts::font(font(), 11));
    return box;
}

QWidget* BatchRenameForm::buildTrim() {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    // Builds one captioned stepper and ties it to a preset field through a member pointer, so both
    // trims share the code. The stepper parameter is a reference to the form's member, which is
    // set here for sync to use later.
    const auto stepperColumn = [this, row](const QString& caption, const QString& name, QSpinBox*& stepper,
                                           qint64 RenamePreset::*member) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(captionLabel(caption, this));
        auto* box = new Stepper(0, 99, &BatchRenameForm::charsText, this);
        box->setObjectName(name);
        box->setName(caption);
        stepper = box;
        stepper->setMinimumWidth(110);
        // The inner function captures the local value by reference, so m_view.edit has to run it
        // before returning and must not store it. The same holds for the other edits that capture
        // with [&].
        connect(stepper, &QSpinBox::valueChanged, this,
                [this, member](int value) { m_view.edit([&](RenamePreset& s) { s.*member = value; }); });
        column->addWidget(stepper);
        row->addLayout(column);
    };
    stepperColumn(QStringLiteral("From start"), QStringLiteral("trimHead"), m_trimHead,
                  &RenamePreset::trimHead);
    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::VLine);
    bar->setForegroundRole(QPalette::Mid);
    bar->setFixedHeight(44);
    row->addWidget(bar);
    stepperColumn(QStringLiteral("From end"), QStringLiteral("trimTail"), m_trimTail,
                  &RenamePreset::trimTail);
    row->addStretch(1);
    m_trimSection = section(QStringLiteral("Trim Characters from Base Name"), row);
    m_trimSection->setObjectName(QStringLiteral("trimSection"));
    return m_trimSection;
}

// The two text fields serve both modes, while the Regex switches and the status line share one
// reveal for Advanced mode. Within that reveal, sync decides separately which of them are visible,
// depending on the switch and the pattern.
QWidget* BatchRenameForm::buildFind() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    m_find = field(QStringLiteral("findField"), QStringLiteral("Find\u2026"));
    // textEdited fires only for changes made by the user, unlike textChanged, so text set by the
    // program doesn't come back as an edit.
    connect(m_find, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.edit([&](RenamePreset& s) { s.findText = text; }); });
    fields->addWidget(m_find, 1);
    auto* arrow = new QLabel(this);
    arrow->setPixmap(SymbolImage::pixmap(QStringLiteral("arrow.right"), QSize(12, 12),
                                         palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    fields->addWidget(arrow);
    m_replace = field(QStringLiteral("replaceField"), QStringLiteral("Replace with\u2026"));
    connect(m_replace, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.edit([&](RenamePreset& s) { s.replaceWith = text; }); });
    fields->addWidget(m_replace, 1);
    column->addLayout(fields);

    // The Regex switches and the pattern's status line, Advanced mode only.
    auto* advancedFind = new QWidget(this);
    auto* advancedColumn = new QVBoxLayout(advancedFind);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    advancedColumn->setSpacing(8);
    m_regexRow = new QWidget(advancedFind);
    auto* regexRow = new QHBoxLayout(m_regexRow);
    regexRow->setContentsMargins(0, 0, 0, 0);
    regexRow->setSpacing(18);
    m_regex = toggle(QStringLiteral("regexToggle"), QStringLiteral("Regex"));
    connect(m_regex, &QCheckBox::toggled, this,
            [this](bool on) { m_view.edit([on](RenamePreset& s) { s.useRegex = on; }); });
    regexRow->addWidget(m_regex);
    m_caseSensitive = toggle(QStringLiteral("caseSensitiveToggle"), QStringLiteral("Case sensitive"));
    connect(m_caseSensitive, &QCheckBox::toggled, this,
            [this](bool on) { m_view.edit([on](RenamePreset& s) { s.caseSensitive = on; }); });
    regexRow->addWidget(m_caseSensitive);
    m_cheatsheet = new QToolButton(this);
    m_cheatsheet->setObjectName(QStringLiteral("cheatsheetButton"));
    m_cheatsheet->setText(QStringLiteral("Cheatsheet"));
    m_cheatsheet->setAccessibleName(m_cheatsheet->text());
    m_cheatsheet->setAutoRaise(true);
    m_cheatsheet->setCursor(Qt::PointingHandCursor);
    m_cheatsheet->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cheatsheet->setFont(ToolFonts::font(font(), 10));
    m_cheatsheet->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("questionmark.circle.fill"), QSize(13, 13),
                                                    kBlue, devicePixelRatioF())));
    m_cheatsheet->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(kBlue.name()));
    // The open state of the cheatsheet is kept by the view. The button flips what the view reports
    // and holds no state that could drift from it.
    connect(m_cheatsheet, &QToolButton::clicked, this,
            [this] { m_view.setShowRegexCheatsheet(!m_view.showRegexCheatsheet()); });
    regexRow->addWidget(m_cheatsheet);
    regexRow->addStretch(1);
    advancedColumn->addWidget(m_regexRow);

    m_regexStatus = new QWidget(advancedFind);
    m_regexStatus->setObjectName(QStringLiteral("regexStatus"));
    auto* status = new QHBoxLayout(m_regexStatus);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    m_regexIcon = new QLabel(m_regexStatus);
    m_regexIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(11, 11),
                                               kOrange, devicePixelRatioF()));
    status->addWidget(m_regexIcon);
    // Made directly and not with captionLabel, because sync colours this text through the
    // WindowText role. A caption draws with PlaceholderText and would ignore that colour.
    m_regexText = new QLabel(m_regexStatus);
    m_regexText->setObjectName(QStringLiteral("regexStatusText"));
    m_regexText->setTextFormat(Qt::PlainText);
    m_regexText->setFont(ToolFonts::font(font(), 10));
    m_regexText->setWordWrap(true);
    status->addWidget(m_regexText, 1);
    advancedColumn->addWidget(m_regexStatus);
    auto* reveal = new ToolSectionReveal(advancedFind, kModeSpring, this);
    reveal->setObjectName(QStringLiteral("regexReveal"));
    m_advancedReveals << reveal;
    column->addWidget(reveal);
    return section(QStringLiteral("Find & Replace"), column);
}

// The button ids are the enum values, so a click casts the id back to CaseMode and stores its raw
// string. sync finds the button by the same id and uses it unchecked, so each mode that a preset
// can name needs an entry in choices.
QWidget* BatchRenameForm::buildCase() {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_caseGroup = new QButtonGroup(this);
    const std::pair<CaseMode, QString> choices[] = {{CaseMode::unchanged, QStringLiteral("Unchanged")},
                                                    {CaseMode::lower, QStringLiteral("lowercase")},
                                                    {CaseMode::upper, QStringLiteral("UPPERCASE")},
                                                    {CaseMode::title, QStringLiteral("Title Case")}};
    for (const auto& [mode, label] : choices) {
        auto* radio = new QRadioButton(label, this);
        radio->setObjectName(QStringLiteral("case_") + rawValue(mode));
        radio->setAccessibleName(label);
        radio->setFont(ToolFonts::font(font(), 11));
        m_caseGroup->addButton(radio, int(mode));
        column->addWidget(radio);
    }
    // idClicked reports clicks only, not changes made with setChecked, so selecting a button from
    // sync isn't taken for a choice by the user.
    connect(m_caseGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_view.edit([id](RenamePreset& s) { s.caseMode = rawValue(CaseMode(id)); }); });
    m_caseSection = section(QStringLiteral("Case Conversion"), column, 10);
    m_caseSection->setObjectName(QStringLiteral("caseSection"));
    return m_caseSection;
}

QWidget* BatchRenameForm::buildPrefixSuffix() {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const auto fieldColumn = [this, row](const QString& caption, QLineEdit* edit) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(captionLabel(caption, this));
        column->addWidget(edit);
        // Equal stretch gives the prefix and suffix columns the same share of the width.
        row->addLayout(column, 1);
    };
    m_prefix = field(QStringLiteral("prefixField"), QStringLiteral("Add before name\u2026"));
    connect(m_prefix, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.edit([&](RenamePreset& s) { s.prefix = text; }); });
    fieldColumn(QStringLiteral("Prefix"), m_prefix);
    m_suffix = field(QStringLiteral("suffixField"), QStringLiteral("Add after name\u2026"));
    connect(m_suffix, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.edit([&](RenamePreset& s) { s.suffix = text; }); });
    fieldColumn(QStringLiteral("Suffix"), m_suffix);
    return section(QStringLiteral("Prefix & Suffix"), row);
}

// The switch stays visible, and everything below it goes into m_counterBlock, which a reveal wraps
// at the end. The step and sequence rows have a second reveal inside that block, so they show only
// with the counter on and in Advanced mode.
QWidget* BatchRenameForm::buildCounter() {
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    m_useCounter =
        toggle(QStringLiteral("counterToggle"), QStringLiteral("Add a sequential number to each file"));
    connect(m_useCounter, &QCheckBox::toggled, this,
            [this](bool on) { m_view.edit([on](RenamePreset& s) { s.useCounter = on; }); });
    column->addWidget(m_useCounter);

    m_counterBlock = new QWidget(this);
    m_counterBlock->setObjectName(QStringLiteral("counterBlock"));
    auto* block = new QVBoxLayout(m_counterBlock);
    block->setContentsMargins(18, 0, 0, 0);
    block->setSpacing(10);
    // Adds the new row to the block at once, so the order of the calls is the order on screen.
    const auto line = [block](int spacing) {
        auto* row = new QHBoxLayout;
        row->setSpacing(spacing);
        block->addLayout(row);
        return row;
    };

    // The first four rows' labels share one width and one gap to their controls, so that the controls
    // line up also where a face (the retro theme's) makes a label wider than its column.
    constexpr int labelGap = 10;
    QList<QLabel*> labels;
    const auto columnLabel = [&](const QString& text, QWidget* parent) {
        labels << rowLabel(text, 74, parent);
        return labels.last();
    };
    QHBoxLayout* position = line(labelGap);
    position->addWidget(columnLabel(QStringLiteral("Position:"), m_counterBlock));
    auto* segments = new QWidget(m_counterBlock);
    segments->setFixedWidth(210);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_positionGroup = new QButtonGroup(this);
    for (const auto& [where, label] : {std::pair{CounterPosition::prefix, QStringLiteral("Before name")},
                                       std::pair{CounterPosition::suffix, QStringLiteral("After name")}}) {
        auto* segment = new QPushButton(label, segments);
        segment->setObjectName(QStringLiteral("position_") + rawValue(where));
        segment->setAccessibleName(label);
        segment->setCheckable(true);
        // In a QDialog, push buttons are auto-default, and Enter in a text field could then press
        // a segment and change the position. Turning that off keeps Enter away from them.
        segment->setAutoDefault(false);
        segment->setFont(ToolFonts::font(font(), 11));
        m_positionGroup->addButton(segment, int(where));
        segmentRow->addWidget(segment, 1);
    }
    connect(m_positionGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_view.edit([id](RenamePreset& s) { s.counterPosition = rawValue(CounterPosition(id)); });
    });
    position->addWidget(segments);
    position->addStretch(1);

    QHBoxLayout* separator = line(labelGap);
    separator->addWidget(columnLabel(QStringLiteral("Separator:"), m_counterBlock));
    m_separator = field(QStringLiteral("separatorField"), QStringLiteral("e.g. _ or - or (empty)"));
    m_separator->setFixedWidth(130);
    connect(m_separator, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_view.edit([&](RenamePreset& s) { s.counterSep = text; }); });
    separator->addWidget(m_separator);
    separator->addWidget(captionLabel(QStringLiteral("between number & name"), m_counterBlock));
    separator->addStretch(1);

    // Like the trim steppers, but with its own range, format and width. The ranges given here must
    // match the clamps in sync: with a wider clamp there, the spin box would bound the value again
    // and the two would never compare equal.
    const auto stepper = [this](const QString& name, const QString& accessible, int minimum, int maximum,
                                std::function<QString(int)> format, int width, qint64 RenamePreset::*member) {
        auto* box = new Stepper(minimum, maximum, std::move(format), m_counterBlock);
        box->setObjectName(name);
        box->setName(accessible);
        box->setFixedWidth(width);
        connect(box, &QSpinBox::valueChanged, this,
                [this, member](int value) { m_view.edit([&](RenamePreset& s) { s.*member = value; }); });
        return box;
    };
    const auto plain = [](int value) { return QString::number(value); };

    QHBoxLayout* start = line(labelGap);
    start->addWidget(columnLabel(QStringLiteral("Start at:"), m_counterBlock));
    m_start = stepper(QStringLiteral("counterStart"), QStringLiteral("Start at"), 0, 99999, plain, 120,
                      &RenamePreset::counterStart);
    start->addWidget(m_start);
    start->addStretch(1);

    // Step, digits and the sequence line, Advanced mode only.
    auto* advancedCounter = new QWidget(m_counterBlock);
    auto* advancedRows = new QVBoxLayout(advancedCounter);
    advancedRows->setContentsMargins(0, 0, 0, 0);
    advancedRows->setSpacing(10);
    m_stepRow = new QWidget(advancedCounter);
    m_stepRow->setObjectName(QStringLiteral("stepRow"));
    auto* stepRow = new QHBoxLayout(m_stepRow);
    stepRow->setContentsMargins(0, 0, 0, 0);
    // No automatic spacing, because the gaps in this row differ. The first is labelGap, added by
    // hand, so that the step control starts at the same place as the controls in the rows above;
    // the others set the digits group apart.
    stepRow->setSpacing(0);
    stepRow->addWidget(columnLabel(QStringLiteral("Step:"), m_stepRow));
    stepRow->addSpacing(labelGap);
    m_step = stepper(
        QStringLiteral("counterStep"), QStringLiteral("Step"), 1, 1000,
        [](int value) { return QLatin1Char('+') + QString::number(value); }, 110, &RenamePreset::counterStep);
    stepRow->addWidget(m_step);
    stepRow->addSpacing(20);
    // This label sits in the middle of the row, so it isn't part of the shared column and goes
    // through rowLabel directly.
    stepRow->addWidget(rowLabel(QStringLiteral("Min digits:"), 70, m_stepRow));
    stepRow->addSpacing(8);
    m_pad = stepper(QStringLiteral("counterPad"), QStringLiteral("Min digits"), 1, 8, plain, 100,
                    &RenamePreset::counterPad);
    stepRow->addWidget(m_pad);
    int labelWidth = 0;
    // Runs once the last of the four column labels exists. rowLabel fixed their widths, so
    // maximumWidth() gives the width each one needs: with 74, 74, 74 and 90, all four become 90. A
    // label added after this point would keep its own width and break the alignment.
    for (const QLabel* label : std::as_const(labels))
        labelWidth = std::max(labelWidth, label->maximumWidth());
    for (QLabel* label : std::as_const(labels))
        label->setFixedWidth(labelWidth);
    stepRow->addStretch(1);
    advancedRows->addWidget(m_stepRow);

    m_sequenceRow = new QWidget(advancedCounter);
    auto* sequenceRow = new QHBoxLayout(m_sequenceRow);
    sequenceRow->setContentsMargins(0, 0, 0, 0);
    sequenceRow->setSpacing(6);
    sequenceRow->addWidget(captionLabel(QStringLiteral("Sequence:"), m_sequenceRow));
    m_sequence = captionLabel(QString(), m_sequenceRow);
    m_sequence->setObjectName(QStringLiteral("sequenceText"));
    // Plain text stops QLabel from reading markup into a string that comes from the view. The
    // example line below is set the same way.
    m_sequence->setTextFormat(Qt::PlainText);
    sequenceRow->addWidget(m_sequence, 1);
    advancedRows->addWidget(m_sequenceRow);
    auto* advancedReveal = new ToolSectionReveal(advancedCounter, kModeSpring, m_counterBlock);
    advancedReveal->setObjectName(QStringLiteral("counterAdvancedReveal"));
    m_advancedReveals << advancedReveal;
    block->addWidget(advancedReveal);

    QHBoxLayout* example = line(6);
    auto* info = new QLabel(m_counterBlock);
    info->setPixmap(
        SymbolImage::pixmap(QStringLiteral("info.circle"), QSize(11, 11), kBlue, devicePixelRatioF()));
    example->addWidget(info);
    m_example = captionLabel(QString(), m_counterBlock);
    m_example->setObjectName(QStringLiteral("exampleText"));
    m_example->setTextFormat(Qt::PlainText);
    example->addWidget(m_example, 1);

    // Wraps the finished block. This reveal stays out of m_advancedReveals because it follows the
    // counter switch and not the mode.
    m_counterReveal =
        new ToolSectionReveal(m_counterBlock, kCounterSpring, this, ToolSectionReveal::Motion::moveFromTop);
    m_counterReveal->setObjectName(QStringLiteral("counterReveal"));
    column->addWidget(m_counterReveal);
    return section(QStringLiteral("Sequential Counter"), column);
}

QWidget* BatchRenameForm::buildExtension() {
    auto* row = new QVBoxLayout;
    m_keepExt = toggle(QStringLiteral("keepExtToggle"), QStringLiteral("Keep original file extension"));
    connect(m_keepExt, &QCheckBox::toggled, this,
            [this](bool on) { m_view.edit([on](RenamePreset& s) { s.keepExt = on; }); });
    row->addWidget(m_keepExt);
    // The empty title leaves out the header, as the checkbox text already says what the section
    // does.
    return section(QString(), row);
}

// Brings all widgets to the state of the preset. The setters block signals, so no edit starts in
// the middle and the settings reference stays unchanged while it is read. springMode decides only
// whether the mode reveals move with their spring or jump.
void BatchRenameForm::sync(bool springMode) {
    const RenamePreset& s = m_view.settings();
    const bool advanced = s.isAdvanced;

    for (ToolSectionReveal* reveal : std::as_const(m_advancedReveals))
        reveal->setOpen(advanced, springMode);
    // Clamping affects what is shown. A stored value outside the range isn't written back, since
    // the blocked signal starts no edit; it stays in the preset until the user changes the
    // stepper.
    setIfDifferent(m_trimHead, clampedInt(s.trimHead, 0, 99));
    setIfDifferent(m_trimTail, clampedInt(s.trimTail, 0, 99));

    setText(m_find, s.findText);
    setText(m_replace, s.replaceWith);
    setChecked(m_regex, s.useRegex);
    setChecked(m_caseSensitive, s.caseSensitive);
    // Hiding these leaves their state alone, so the case choice is back when Regex is switched on
    // again.
    m_caseSensitive->setVisible(s.useRegex);
    m_cheatsheet->setVisible(s.useRegex);
    // An empty pattern gets no status, so switching Regex on doesn't start with a message before
    // anything is typed.
    const bool statusShown = s.useRegex && !s.findText.isEmpty();
    m_regexStatus->setVisible(statusShown);
    if (statusShown) {
        // There are three outcomes: a pattern that doesn't compile is reported as invalid, one
        // that compiles but that the view reports as too slow gets the engine's text, and any
        // other gets the capture group hint. The view is asked about speed only when the pattern
        // compiles. The warning icon goes with the first two.
        const bool compiles = RenameEngine::isValidPattern(s.findText);
        const bool fine = compiles && !m_view.patternTooSlow();
        m_regexIcon->setVisible(!fine);
        m_regexText->setText(
            fine       ? QStringLiteral("Use $1, $2 to reference capture groups in the Replace field.")
            : compiles ? RenameEngine::patternTooSlowText()
                       : QStringLiteral("Invalid regular expression"));
        // Both colours are set explicitly on each pass, so the text turns back from orange once
        // the pattern is fine. The grey is taken from the form's palette, which this label's own
        // changes don't touch.
        QPalette colors = m_regexText->palette();
        colors.setColor(QPalette::WindowText, fine ? palette().color(QPalette::PlaceholderText) : kOrange);
        m_regexText->setPalette(colors);
    }

    // A raw string that names no known mode selects Unchanged, so one radio button is checked in
    // any case. The string in the preset is left as it is.
    const CaseMode caseMode = enumFromRaw<CaseMode>(s.caseMode).value_or(CaseMode::unchanged);
    setChecked(m_caseGroup->button(int(caseMode)), true);

    setText(m_prefix, s.prefix);
    setText(m_suffix, s.suffix);

    // This checkbox is set with its signal blocked, so the block below has to be opened or closed
    // here and can't rely on toggled.
    setChecked(m_useCounter, s.useCounter);
    // Every change of the switch moves the block once the form is on screen, a preset's too.
    m_counterReveal->setOpen(s.useCounter, isVisible());
    // Only the exact string "prefix" selects the first segment. Anything else, an empty or unknown
    // string included, shows as "After name".
    const CounterPosition position =
        s.counterPosition == QLatin1String("prefix") ? CounterPosition::prefix : CounterPosition::suffix;
    setChecked(m_positionGroup->button(int(position)), true);
    setText(m_separator, s.counterSep);
    // The step and the digits have a lower bound of 1 and the start has 0, so a stored step of 0
    // shows as +1.
    setIfDifferent(m_start, clampedInt(s.counterStart, 0, 99999));
    setIfDifferent(m_step, clampedInt(s.counterStep, 1, 1000));
    setIfDifferent(m_pad, clampedInt(s.counterPad, 1, 8));
    // Both texts are fetched anew on each sync, after the counter controls are set, so they need
    // no update from the individual steppers.
    m_sequence->setText(m_view.counterSequence());
    m_example->setText(QStringLiteral("Example: ") + m_view.counterExample());

    setChecked(m_keepExt, s.keepExt);
}
