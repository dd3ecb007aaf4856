/*
 * Makes the parts the conversion sheet's sections are put together from. section() lays out a
 * title and an empty column and returns a SectionBody, through which callers append fixed items or
 * ones that open and close. Chips and menus show a choice and report the user's picks, while
 * setChecked() and showValue() change what is shown without emitting signals, so a redraw from the
 * model does not come back as an edit. ChipRowLayout measures and places its chips with one
 * routine, so the height it reports fits the lines it makes.
 */
#include "tools_ui/convert/ConversionSheetParts.h"

#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace ConversionSheetParts {

namespace {
constexpr int kLabelWidth = 70;
constexpr int kRowSpacing = 12;

// 70 points hold every row label in the system font; wider faces get a wider column so that no
// label is cut, and every row and note keeps to it.
int labelWidth(const QFont& font) {
    // The widest label plus 2 sets the column, but never below 70: a widest label of 66 keeps 70,
    // one of 75 gives 77. optionRow() fixes its title to this width, so a new, longer row label
    // has to join the list or it may be cut.
    const QFontMetrics metrics(font);
    int widest = kLabelWidth;
    for (const char* label :
         {"Sample Rate", "Bit Depth", "Frame Rate", "MP3 Bitrate", "AAC Bitrate", "Resolution", "Background",
          "Metadata", "Channels", "Quality", "Profile", "Aspect", "Format"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(label)) + 2);
    return widest;
}

// optionRow() and note() both measure with this font; if they differed, indented notes would no
// longer line up with the controls.
QFont labelFont(const QFont& base) {
    return sized(base, 10, QFont::Medium);
}
} // namespace

// Size and weight are both replaced, so a bold base comes out normal unless a weight is passed,
// and applying this to its own result changes nothing.
QFont sized(const QFont& base, qreal points, QFont::Weight weight) {
    QFont font = base;
    // The sheet is laid out in device-independent pixels, as the design's points are; its text follows
    // the same unit so that labels and chips fit the 500-wide sheet.
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

SectionBody::SectionBody(QVBoxLayout* layout, int spacing)
    : m_layout(layout)
    , m_spacing(spacing) {
}

// The gap goes above an item, never above the first, so the section's padding alone sets the outer
// edges. The column's own spacing must stay 0, or gaps would add up.
void SectionBody::add(QWidget* item) {
    if (m_layout->count() > 0)
        m_layout->addSpacing(m_spacing);
    m_layout->addWidget(item);
}

// The gap becomes the top margin of a wrapper inside the reveal, so it folds away with the item.
// The first item has nothing above it and needs no wrapper. The item's parent is read before it
// moves into the wrapper, since the reveal is built on that parent.
ToolSectionReveal* SectionBody::addRevealed(QWidget* item) {
    QWidget* parent = item->parentWidget();
    QWidget* content = item;
    if (m_layout->count() > 0) {
        content = new QWidget(parent);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, m_spacing, 0, 0);
        column->setSpacing(0);
        item->setParent(content);
        column->addWidget(item);
    }
    auto* shown = new ToolSectionReveal(content, changeSpring(), parent);
    // Read once, here: an item named after this call leaves its reveal unnamed.
    if (!item->objectName().isEmpty())
        shown->setObjectName(item->objectName() + QStringLiteral("Reveal"));
    m_layout->addWidget(shown);
    return shown;
}

SpringCurve advancedSpring() {
    return {0.28, 0.85};
}

SpringCurve changeSpring() {
    return {0.25, 0.825};
}

void reveal(ToolSectionReveal* reveal, bool shown, const std::optional<SpringCurve>& spring) {
    if (spring)
        reveal->springOpen(shown, *spring);
    else
        reveal->setOpen(shown, false);
}

// `section` must not have a layout yet. The returned body only points at the column, which belongs
// to the section widget, so it is of use only while that widget lives.
SectionBody section(QWidget* section, const QString& title, int spacing) {
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QLabel(title, section);
    header->setFont(sized(section->font(), 9, QFont::DemiBold));
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(18, 10, 18, 2);
    outer->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 12, 18, 12);
    body->setSpacing(0);
    outer->addLayout(body);
    return SectionBody(body, spacing);
}

QLabel* note(const QString& text, QWidget* parent, qreal points, bool indented) {
    auto* label = new QLabel(text, parent);
    label->setFont(sized(parent->font(), points));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // With the label column at its usual 70 the text starts at 70 + 12 = 82, where the controls
    // start.
    if (indented)
        label->setContentsMargins(labelWidth(labelFont(parent->font())) + kRowSpacing, 0, 0, 0);
    return label;
}

QWidget* optionRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kRowSpacing);
    auto* title = new QLabel(label, row);
    title->setFont(labelFont(parent->font()));
    title->setForegroundRole(QPalette::PlaceholderText);
    title->setFixedWidth(labelWidth(title->font()));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(title);
    control->setParent(row);
    // A name the control already carries wins; otherwise a screen reader gets the row's label.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    line->addWidget(control);
    // Takes up the spare width, so the control is not stretched.
    line->addStretch(1);
    return row;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QWidget* twoLineCheckBox(const QString& objectName, const QString& title, const QString& detail,
                         QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* grid = new QVBoxLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    auto* box = new QCheckBox(title, holder);
    box->setObjectName(objectName);
    box->setFont(sized(parent->font(), 11));
    box->setAccessibleName(title);
    grid->addWidget(box);
    auto* second = new QLabel(detail, holder);
    second->setFont(sized(parent->font(), 9));
    second->setForegroundRole(QPalette::PlaceholderText);
    second->setWordWrap(true);
    // Under the title, past the box.
    second->setContentsMargins(box->iconSize().width() + 8, 0, 0, 0);
    grid->addWidget(second);
    return holder;
}

// `box` may be the checkbox itself or a holder such as twoLineCheckBox() returns, in which case
// the checkbox inside is looked up. One of the two must be true, as the result is used without a
// check.
void setChecked(QWidget* box, bool checked) {
    auto* check = qobject_cast<QCheckBox*>(box);
    if (!check)
        check = box->findChild<QCheckBox*>();
    const QSignalBlocker block(check);
    check->setChecked(checked);
}

QColor systemBlue(bool dark) {
    return SystemColors::accent(dark);
}

QColor systemRed(bool dark) {
    return SystemColors::red(dark);
}

// QAbstractButton knows nothing of child widgets, so the size comes from the layout that holds
// them.
QSize PlainButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize();
}

OptionChip::OptionChip(const QString& title, const QString& symbol, QWidget* parent)
    : QPushButton(title, parent)
    , m_symbol(symbol) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // setSelected(false) on a new chip returns early, so the unselected look has to be set here.
    restyle();
}

void OptionChip::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    restyle();
}

QSize OptionChip::sizeHint() const {
    // A selected chip's title is semibold and wider; every chip keeps room for it, so choosing one moves
    // none of the chips beside it from under the pointer.
    const auto width = [this](const QFont& font) {
        // Measured the way a button reads its text, where an ampersand marks a mnemonic and takes
        // no width.
        return QFontMetrics(font).size(Qt::TextShowMnemonic, text()).width();
    };
    QSize hint = QPushButton::sizeHint();
    // If the title is 55 wide in normal weight and 60 in semibold, an unselected chip adds 5. A
    // selected one already uses the semibold font, adds 0 and so asks for the same width.
    hint.rwidth() += std::max(0, width(sized(font(), 11, QFont::DemiBold)) - width(font()));
    return hint;
}

// A palette change from outside recolours the chip. One caused by restyle() itself is passed over,
// or the two would call each other without end.
void OptionChip::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Our own style sheet changes the palette too.
    if (event->type() == QEvent::PaletteChange && !m_restyling)
        restyle();
}

void OptionChip::restyle() {
    const QScopedValueRollback<bool> guard(m_restyling, true);
    // Our own style sheet rewrites this chip's palette, so the colours come from the row around it.
    const QPalette colors = parentWidget() ? parentWidget()->palette() : palette();
    const QColor text = colors.color(QPalette::WindowText);
    QColor fill = text;
    // A faint tint of the text colour stands out on light and dark backgrounds alike.
    fill.setAlphaF(0.07f);
    const QColor accent = colors.color(QPalette::Highlight);
    const QColor content = m_selected ? QColor(Qt::white) : text;
    setFont(sized(font(), 11, m_selected ? QFont::DemiBold : QFont::Normal));
    setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 7px; padding: 5px 10px;"
                       " background: %1; color: %2; }")
            .arg((m_selected ? accent : fill).name(QColor::HexArgb), content.name(QColor::HexArgb)));
    if (!m_symbol.isEmpty()) {
        setIconSize(QSize(11, 11));
        // The symbol is a pixmap in a fixed colour, so it is drawn again whenever the text colour
        // may have changed.
        setIcon(QIcon(SymbolImage::pixmap(m_symbol, QSize(11, 11), content, devicePixelRatioF())));
    }
}

OptionMenu::OptionMenu(const QString& objectName, int maxWidth, QWidget* parent)
    : QComboBox(parent) {
    setObjectName(objectName);
    setMaximumWidth(maxWidth);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setFont(sized(parent->font(), 11));
}

void OptionMenu::addChoice(const QString& title, const QVariant& value) {
    addItem(title, value);
}

// findData() gives -1 for an unknown value, and index -1 leaves the menu with no choice shown.
void OptionMenu::showValue(const QVariant& value) {
    const QSignalBlocker block(this);
    setCurrentIndex(findData(value));
}

void OptionMenu::onChosen(std::function<void(const QVariant&)> choose) {
    // activated comes only from the user, and also when the current choice is picked again, so
    // `choose` must cope with an unchanged value. Each call adds a handler and replaces none.
    connect(this, &QComboBox::activated, this,
            [this, choose = std::move(choose)](int index) { choose(itemData(index)); });
}

// `spacing` serves both between chips and between lines.
ChipRowLayout::ChipRowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass. Only the layout items are deleted here; the chips
// belong to their parent widget.
ChipRowLayout::~ChipRowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ChipRowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

// Qt expects null, not a failure, past the end; the destructor's loop stops on it too.
QLayoutItem* ChipRowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The size of all chips on one line: widths 50, 60 and 40 with a gap of 6 ask for 162. Hidden
// chips count neither for width nor for a gap.
QSize ChipRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_gap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

// The widest and the tallest chip set the minimum, so the row may shrink to one chip a line but
// not cut one.
QSize ChipRowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size;
}

int ChipRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void ChipRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Fills lines from the left and returns the height used; widgets move only when `apply` is set.
// With a width of 120, a gap of 6 and chips 50, 60 and 40 wide and 20 high, the second ends at 116
// and fits; the third would end at 162 and starts a new line at 26, which gives a height of 46.
int ChipRowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is one less than the true edge, hence the + 1. A chip at the start of a
        // line never wraps, so one wider than the whole row does not leave an empty line above it.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight - rect.y();
}

} // namespace ConversionSheetParts
