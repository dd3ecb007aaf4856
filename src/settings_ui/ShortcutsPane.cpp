/*
 * Lays out the shortcut recorders: four fixed rows for the app and one row per shelf, with each
 * recorder given a pair of functions that read and write its setting. Change signals of the
 * settings lead to refreshRecorders, so a change made elsewhere shows here too. A change of the
 * shelf list instead runs rebuildShelfRows, which throws the shelf rows away and makes new ones.
 * applyAppearance draws the shelf icons and writes the style sheet, so it runs after a rebuild and
 * when the colour scheme changes.
 */
#include "settings_ui/ShortcutsPane.h"

#include "hotkeys_ui/HotkeyRecorderField.h"
#include "hotkeys_ui/HotkeyRecorderView.h"
#include "model/ShelfManager.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/LabelText.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int captionPx = 11;
const QString placeholder = HotkeyRecorderField::defaultPlaceholder;

QFont captionFont() {
    QFont font;
    // Set in pixels, so unlike SettingsForm::caption the size does not follow the point size of a
    // base font.
    font.setPixelSize(captionPx);
    return font;
}

QLabel* sectionHeader(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A grouped-form section: a rounded box whose rows the caller adds to the returned layout.
QVBoxLayout* groupBox(QWidget* parent, QVBoxLayout* into) {
    auto* box = new QFrame(parent);
    // The style sheet in applyAppearance finds the boxes by this name.
    box->setObjectName(QStringLiteral("formGroup"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    into->addWidget(box);
    return rows;
}

// A labelled row: the title on the left, the control on the right.
void labelledRow(QVBoxLayout* rows, QWidget* label, QWidget* control) {
    // The row has no parent yet; addLayout below puts it in the box's layout and makes the box the
    // parent of both widgets.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(label, 1);
    row->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    rows->addLayout(row);
}
} // namespace

ShortcutsPane::ShortcutsPane(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_manager(ShelfManager::shared()) {
    setObjectName(QStringLiteral("shortcutsPane"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("shortcutsContent"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    auto help = [](const QString& text, QWidget* in) {
        auto* label = new QLabel(text, in);
        label->setWordWrap(true);
        label->setFont(captionFont());
        // The QLabel[help="true"] rule in applyAppearance matches this property and gives the text
        // its secondary colour.
        label->setProperty("help", true);
        return label;
    };

    // App Shortcuts.
    column->addWidget(sectionHeader(QStringLiteral("App Shortcuts"), content));
    QVBoxLayout* app = groupBox(content, column);
    app->addWidget(
        help(QStringLiteral("Double-click a field and press a key combination or a single F-key to "
                            "assign. Press Escape to cancel, Delete to clear."),
             content));
    // The recorders' functions keep this pointer, so the settings object has to outlive the pane.
    AppSettings* s = &m_settings;
    // A row added here also needs its change signal in the connect loop below, or its field would
    // not follow changes made elsewhere.
    const struct {
        QString title;
        const char* name;
        std::function<std::optional<KeyCombo>()> get;
        std::function<void(std::optional<KeyCombo>)> set;
    } globals[] = {
        {QStringLiteral("Show / Hide shelves:"), "showAllRecorder", [s] { return s->customShowAllCombo(); },
         [s](std::optional<KeyCombo> c) { s->setShowAllCombo(c); }},
        {QStringLiteral("New shelf:"), "newShelfRecorder", [s] { return s->customNewShelfCombo(); },
         [s](std::optional<KeyCombo> c) { s->setNewShelfCombo(c); }},
        {QStringLiteral("Tuck active shelf left:"), "tuckLeftRecorder",
         [s] { return s->customTuckLeftCombo(); },
         [s](std::optional<KeyCombo> c) { s->setCustomTuckLeftCombo(c); }},
        {QStringLiteral("Tuck active shelf right:"), "tuckRightRecorder",
         [s] { return s->customTuckRightCombo(); },
         [s](std::optional<KeyCombo> c) { s->setCustomTuckRightCombo(c); }},
    };
    for (const auto& global : globals) {
        auto* recorder = new HotkeyRecorderView({global.get, global.set}, placeholder, content);
        recorder->setObjectName(QLatin1String(global.name));
        auto* title = new QLabel(global.title, content);
        title->setBuddy(recorder->field());
        // Lets a screen reader tell the otherwise similar fields apart.
        recorder->field()->setAccessibleDescription(global.title);
        labelledRow(app, title, recorder);
        m_globalRecorders << recorder;
    }
    app->addWidget(help(
        QStringLiteral("These act on the shelf you most recently opened, hovered, or brought to the front."),
        content));
    auto* restore = new QPushButton(QStringLiteral("Restore Default Shortcuts"), content);
    restore->setObjectName(QStringLiteral("restoreDefaultShortcuts"));
    restore->setFlat(true);
    restore->setCursor(Qt::PointingHandCursor);
    // Nothing here touches the fields; they catch up through the change signals connected below.
    connect(restore, &QPushButton::clicked, this, [this] { m_settings.resetShortcutsToDefaults(); });
    app->addWidget(restore, 0, Qt::AlignLeft);

    // Per-Shelf Hotkeys.
    column->addSpacing(10);
    column->addWidget(sectionHeader(QStringLiteral("Per-Shelf Hotkeys"), content));
    QVBoxLayout* perShelf = groupBox(content, column);
    perShelf->addWidget(
        help(QStringLiteral("Press the hotkey from anywhere \u2014 the shelf flies to your cursor. "
                            "Single F-keys are supported here too."),
             content));
    m_noShelves = help(QStringLiteral("No shelves yet \u2014 create a shelf first."), content);
    m_noShelves->setObjectName(QStringLiteral("noShelvesText"));
    perShelf->addWidget(m_noShelves);
    // The shelf rows get a layout of their own, so a rebuild can empty it without touching the
    // texts above or the check box below.
    m_shelfRows = new QVBoxLayout;
    m_shelfRows->setSpacing(8);
    perShelf->addLayout(m_shelfRows);
    m_hold = new QCheckBox(QStringLiteral("Hold shelf at cursor"), content);
    m_hold->setObjectName(QStringLiteral("holdShelfAtCursor"));
    // toggled also fires when refreshRecorders sets the box from the settings; the comparison
    // keeps that value from being written back.
    connect(m_hold, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_settings.hotkeyHoldUntilHotkey())
            m_settings.setHotkeyHoldUntilHotkey(on);
    });
    perShelf->addWidget(m_hold);
    perShelf->addWidget(
        help(QStringLiteral("Off: shelf returns to its position after you drop files.  On: shelf "
                            "stays until you press the hotkey a second time."),
             content));
    column->addStretch(1);

    // The braced list needs a single element type, so the signals in it have to share one
    // signature.
    for (auto signal : {&AppSettings::customShowAllComboChanged, &AppSettings::customNewShelfComboChanged,
                        &AppSettings::customTuckLeftComboChanged, &AppSettings::customTuckRightComboChanged,
                        &AppSettings::customShelfCombosChanged, &AppSettings::hotkeyHoldUntilHotkeyChanged})
        connect(&m_settings, signal, this, &ShortcutsPane::refreshRecorders);
    // The manager may be null; rebuildShelfRows then takes the shelf list as empty and shows the
    // note.
    if (m_manager)
        connect(m_manager, &ShelfManager::shelvesChanged, this, &ShortcutsPane::rebuildShelfRows);
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this,
            &ShortcutsPane::applyAppearance);
    rebuildShelfRows();
    // This also gives the check box its first state from the settings.
    refreshRecorders();
    applyAppearance();
}

// Makes the rows afresh instead of matching old ones to new, so order, names and icons come
// straight from the list. The old recorders are deleted at once, so this must not be called from
// inside one of their functions; a changed combination goes to refreshRecorders instead.
void ShortcutsPane::rebuildShelfRows() {
    while (QLayoutItem* item = m_shelfRows->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                // takeAt hands over the layout item but does not delete its widget, so both have
                // to go. The label widget takes its icon and name along.
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    // Both lists now point at deleted widgets, so they are emptied before applyAppearance or
    // refreshRecorders walks them again.
    m_shelfRecorders.clear();
    m_shelfIcons.clear();
    const QList<Shelf> shelves = m_manager ? m_manager->shelves() : QList<Shelf>{};
    m_noShelves->setVisible(shelves.isEmpty());
    // Adding the note to the group's layout made the group box its parent, so the new rows are
    // created inside that box and not directly in the scrolled content.
    QWidget* content = m_noShelves->parentWidget();
    AppSettings* s = &m_settings;
    for (const Shelf& shelf : shelves) {
        auto* label = new QWidget(content);
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(6);
        auto* icon = new QLabel(label);
        icon->setFixedWidth(16);
        icon->setAlignment(Qt::AlignCenter);
        // applyAppearance reads this and the tint back to draw the pixmap, so it can redraw
        // without the shelf.
        icon->setProperty("symbol", shelf.icon);
        icon->setProperty("tint", shelf.colorData.color());
        m_shelfIcons << icon;
        auto* name = new QLabel(label);
        name->setObjectName(QStringLiteral("shelfName"));
        name->setTextFormat(Qt::PlainText);
        // Cut to 220 pixels, so a long name cannot squeeze the recorder; the tooltip keeps the
        // full name.
        name->setText(name->fontMetrics().elidedText(LabelText::shown(shelf.name), Qt::ElideRight, 220));
        name->setToolTip(LabelText::shown(shelf.name));
        labelRow->addWidget(icon, 0, Qt::AlignVCenter);
        labelRow->addWidget(name, 1, Qt::AlignVCenter);
        // Copied, because the functions below outlive the local list that shelf refers into.
        const QUuid id = shelf.id;
        auto* recorder = new HotkeyRecorderView(
            {[s, id]() -> std::optional<KeyCombo> {
                 const QMap<QString, KeyCombo>& combos = s->customShelfCombos();
                 // A shelf without an entry gives no combination, and looking it up adds nothing
                 // to the map.
                 const auto it = combos.find(AppSettings::shelfKey(id));
                 return it == combos.end() ? std::nullopt : std::optional<KeyCombo>(*it);
             },
             [s, id](std::optional<KeyCombo> c) { s->setShelfCombo(c, id); }},
            placeholder, content);
        recorder->setObjectName(QStringLiteral("shelfRecorder-") + AppSettings::shelfKey(id));
        recorder->field()->setAccessibleDescription(LabelText::shown(shelf.name));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(label, 1);
        row->addWidget(recorder, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_shelfRows->addLayout(row);
        m_shelfRecorders << recorder;
    }
    applyAppearance();
}

void ShortcutsPane::refreshRecorders() {
    for (HotkeyRecorderView* recorder : std::as_const(m_globalRecorders))
        recorder->refresh();
    for (HotkeyRecorderView* recorder : std::as_const(m_shelfRecorders))
        recorder->refresh();
    if (m_hold->isChecked() != m_settings.hotkeyHoldUntilHotkey())
        m_hold->setChecked(m_settings.hotkeyHoldUntilHotkey());
}

void ShortcutsPane::applyAppearance() {
    const bool dark = SystemColors::isDark();
    for (QLabel* icon : std::as_const(m_shelfIcons)) {
        icon->setPixmap(SymbolImage::pixmap(icon->property("symbol").toString(), QSize(16, 16),
                                            icon->property("tint").value<QColor>(), devicePixelRatioF()));
    }
    // A faint wash over the background: 13 of 255 is about 5% white, 10 of 255 about 4% black.
    const QColor group = dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 10);
    const QColor line = SystemColors::separator(dark);
    // The arguments go in by number, not by position in the text: %3, the accent, stands in the
    // last rule, after %4 and %5. HexArgb keeps the alpha, so white at 13 becomes #0dffffff. The
    // help rule wins over the plain QLabel rule because its attribute selector is more specific.
    setStyleSheet(
        QStringLiteral("QFrame#formGroup { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QLabel, QCheckBox { color: %4; }"
                       "QLabel[help=\"true\"] { color: %5; }"
                       "QPushButton#restoreDefaultShortcuts { color: %3; border: none; padding: 2px 0; "
                       "background: transparent; text-align: left; }")
            .arg(group.name(QColor::HexArgb), line.name(QColor::HexArgb), SystemColors::accent(dark).name(),
                 SystemColors::label(dark).name(QColor::HexArgb),
                 SystemColors::secondaryLabel(dark).name(QColor::HexArgb)));
}
