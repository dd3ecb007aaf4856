/*
 * Shows the host's presets as a row of chips and runs a popup that stores the form under a typed
 * name. Chips are never patched: refresh throws them away and builds new ones from m_host.entries,
 * at construction and after a save or a removal. The popup path starts in beginSavePreset and ends
 * in savePreset or cancelSavePreset, with setPopoverShown building and dropping the popup. The
 * typed name is kept in m_newPresetName rather than read from the field, so it does not depend on
 * the popup's lifetime.
 */
#include "tools_ui/ToolPresetBar.h"

#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

bool isTrimmed(QChar c) {
    // Unicode counts a tab as a control character, not as a space separator, so it needs its own
    // test.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QFont sized(QFont font, qreal points, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Scrolls sideways with the wheel, since there are no scroll bars to drag.
class SidewaysScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // A wheel that turns only up and down moves the row too, while a real sideways turn wins. A
    // turn of -120 takes the bar from 0 to 120; setValue keeps the result within the bar's range.
    // Accepting the event stops it from scrolling something behind the row as well.
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        event->accept();
    }
};

// Button text takes a single ampersand as the mark of a shortcut letter, so "R&D" is passed as
// "R&&D" to appear as typed.
QString escapedLabel(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

ToolPresetBar::ToolPresetBar(Host host, QWidget* parent)
    : QWidget(parent)
    , m_host(std::move(host)) {
    setObjectName(QStringLiteral("presetBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* caption = new QLabel(QStringLiteral("PRESETS"), this);
    caption->setFont(sized(font(), 9, QFont::DemiBold));
    caption->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(caption);

    m_noneSaved = new QLabel(QStringLiteral("None saved"), this);
    m_noneSaved->setObjectName(QStringLiteral("noneSaved"));
    m_noneSaved->setFont(sized(font(), 10));
    m_noneSaved->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_noneSaved);

    m_scroll = new SidewaysScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("presetChips"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chip widget grows to the visible width when there are few chips, and keeps its own
    // minimum width when there are many, which is what gives the hidden bar a range to scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_chips = new QWidget(m_scroll);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 1, 0, 1);
    m_chipsLayout->setSpacing(6);
    m_scroll->setWidget(m_chips);
    row->addWidget(m_scroll, 1);
    row->addSpacing(4);

    m_saveButton = new QToolButton(this);
    m_saveButton->setObjectName(QStringLiteral("savePresetButton"));
    m_saveButton->setAutoRaise(true);
    m_saveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_saveButton->setText(QStringLiteral("Save\u2026"));
    m_saveButton->setFont(sized(font(), 11));
    m_saveButton->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("plus.circle"), QSize(13, 13),
                                                    SystemColors::accent(false), devicePixelRatioF())));
    m_saveButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; }").arg(SystemColors::accent(false).name()));
    m_saveButton->setAccessibleName(m_saveButton->text());
    connect(m_saveButton, &QToolButton::clicked, this, &ToolPresetBar::beginSavePreset);
    row->addWidget(m_saveButton);

    // Comes last because it uses the label, the scroll area and the chip layout made above.
    refresh();
}

// The child popovers are deleted by QWidget's destructor, after this class's members have gone,
// and their destroyed signal would then run the lambda that reads m_shownPopover. The search by
// name also finds a replaced popover that m_popover no longer points to.
ToolPresetBar::~ToolPresetBar() {
    // Popovers (also closed ones awaiting deletion) must not call back into a half-destroyed bar.
    for (QFrame* popover :
         findChildren<QFrame*>(QStringLiteral("savePresetPopover"), Qt::FindDirectChildrenOnly))
        popover->disconnect(this);
}

// Two positions close in from the ends. For a space, a tab, "A b" and a space, begin stops at 2
// and end at 5, so mid(2, 3) gives "A b". The second loop stops at begin, so a blank name gives an
// empty string.
QString ToolPresetBar::trimmedName(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isTrimmed(name.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

void ToolPresetBar::refresh() {
    // takeAt returns null once the layout is empty. The trailing stretch comes out here too; its
    // widget is null, and deleting null does nothing.
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Entry> entries = m_host.entries ? m_host.entries() : QList<Entry>{};
    for (const Entry& entry : entries) {
        QWidget* chip = makeChip(entry);
        m_chipsLayout->addWidget(chip);
        // A child added to a shown window stays hidden until the next turn, and the row's height below
        // would leave it out.
        chip->show();
    }
    m_chipsLayout->addStretch(1);
    m_noneSaved->setVisible(entries.isEmpty());
    m_scroll->setVisible(!entries.isEmpty());
    // The height is that of the tallest chip plus the layout's pixel above and below. It is
    // measured after the chips are in place, as fonts and icons decide it.
    const int chipHeight = m_chips->sizeHint().height();
    m_scroll->setFixedHeight(chipHeight);
}

QWidget* ToolPresetBar::makeChip(const Entry& entry) {
    auto* chip = new QFrame(m_chips);
    chip->setObjectName(QStringLiteral("presetChip"));
    chip->setProperty("presetId", entry.id);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The fill is a faint tint of the text colour, so it suits light and dark palettes alike.
    // HexArgb below keeps the alpha in the style sheet, which a plain name() would drop.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.07f);
    chip->setStyleSheet(
        QStringLiteral("QFrame#presetChip { background: %1; border-radius: 7px; }"
                       "QToolButton { border: none; background: transparent; color: %2; }")
            .arg(fill.name(QColor::HexArgb), palette().color(QPalette::WindowText).name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(9, 5, 9, 5);
    layout->setSpacing(4);

    auto* name = new QToolButton(chip);
    name->setObjectName(QStringLiteral("presetName"));
    name->setText(escapedLabel(entry.name));
    name->setAccessibleName(entry.name);
    name->setFont(sized(font(), 11));
    // The lambdas outlive entry, which refers into refresh's local list, so they capture a copy of
    // the id.
    const QUuid id = entry.id;
    connect(name, &QToolButton::clicked, this, [this, id] {
        if (m_host.apply)
            m_host.apply(id);
    });
    layout->addWidget(name);

    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("presetRemove"));
    const QString help = QStringLiteral("Remove preset \"%1\"").arg(entry.name);
    remove->setToolTip(help);
    remove->setAccessibleName(help);
    remove->setIcon(
        QIcon(SymbolImage::pixmap(QStringLiteral("xmark"), QSize(8, 8),
                                  palette().color(QPalette::PlaceholderText), devicePixelRatioF())));
    remove->setIconSize(QSize(8, 8));
    connect(remove, &QToolButton::clicked, this, [this, id] {
        if (m_host.remove)
            m_host.remove(id);
        // Rebuilding here keeps the row right for a host that announces no changes.
        refresh();
    });
    layout->addWidget(remove);
    return chip;
}

void ToolPresetBar::beginSavePreset() {
    m_newPresetName.clear();
    setPopoverShown(true);
}

// Return in the name field arrives here even while the Save button is disabled, so a blank name
// has to be turned away again; the popover then stays open. The host gets the trimmed copy, which
// clearing m_newPresetName does not touch.
void ToolPresetBar::savePreset() {
    const QString name = trimmedName(m_newPresetName);
    if (name.isEmpty())
        return;
    if (m_host.save)
        m_host.save(name);
    setPopoverShown(false);
    m_newPresetName.clear();
    refresh();
}

void ToolPresetBar::cancelSavePreset() {
    setPopoverShown(false);
    m_newPresetName.clear();
}

void ToolPresetBar::setPopoverShown(bool shown) {
    m_showSavePresetPopover = shown;
    if (!shown) {
        if (m_popover) {
            m_popover->hide();
            // Deletion waits for the event loop because this call can come from a button, the
            // field or the shortcut inside the popover, whose signal is still being delivered.
            m_popover->deleteLater();
        }
        return;
    }
    // A popover that was hidden a moment ago may still await deletion. It is left to go by itself,
    // and m_popover moves on to a new one.
    if (m_popover)
        m_popover->deleteLater();
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("savePresetPopover"));
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover->setFrameShape(QFrame::StyledPanel);
    m_popover->setFixedWidth(260);
    auto* column = new QVBoxLayout(m_popover);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Save as Preset"), m_popover);
    title->setFont(sized(font(), 13, QFont::DemiBold));
    column->addWidget(title);
    m_nameField = new QLineEdit(m_popover);
    m_nameField->setObjectName(QStringLiteral("presetNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("Preset name\u2026"));
    m_nameField->setAccessibleName(m_nameField->placeholderText());
    m_nameField->setFixedWidth(220);
    // Filled before textChanged is connected, so this does not run updateSaveEnabled before the
    // new popover has its own Save button.
    m_nameField->setText(m_newPresetName);
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_newPresetName = text;
        updateSaveEnabled();
    });
    connect(m_nameField, &QLineEdit::returnPressed, this, &ToolPresetBar::savePreset);
    column->addWidget(m_nameField);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_popover);
    cancel->setObjectName(QStringLiteral("presetCancel"));
    cancel->setFlat(true);
    cancel->setForegroundRole(QPalette::PlaceholderText);
    connect(cancel, &QPushButton::clicked, this, &ToolPresetBar::cancelSavePreset);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_popoverSave = new QPushButton(QStringLiteral("Save"), m_popover);
    m_popoverSave->setObjectName(QStringLiteral("presetSave"));
    m_popoverSave->setAutoDefault(false);
    connect(m_popoverSave, &QPushButton::clicked, this, &ToolPresetBar::savePreset);
    buttons->addWidget(m_popoverSave);
    column->addLayout(buttons);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_popover);
    connect(escape, &QShortcut::activated, this, &ToolPresetBar::cancelSavePreset);
    updateSaveEnabled();
    // A click outside closes it; the typed name stays until the next "Save…".
    m_shownPopover = m_popover;
    connect(m_popover, &QObject::destroyed, this, [this](QObject* gone) {
        // A replaced popover can be destroyed after its successor has appeared. Then gone is the
        // old address and m_shownPopover the new one, so the flag stays true for the popover on
        // screen.
        if (gone == m_shownPopover) {
            m_shownPopover = nullptr;
            m_showSavePresetPopover = false;
        }
    });
    // The size has to be final before the move, which centres the popover under the button. With a
    // button 60 wide and a popover 260 wide, x is 30 - 130 = -100, so the popover starts 100
    // pixels left of the button.
    m_popover->adjustSize();
    m_popover->move(m_saveButton->mapToGlobal(
        QPoint(m_saveButton->width() / 2 - m_popover->width() / 2, m_saveButton->height())));
    m_popover->show();
    m_nameField->setFocus();
}

// Uses the same trimming as savePreset, so the button is enabled exactly when a save would be
// accepted.
void ToolPresetBar::updateSaveEnabled() {
    if (m_popoverSave)
        m_popoverSave->setEnabled(!trimmedName(m_newPresetName).isEmpty());
}
