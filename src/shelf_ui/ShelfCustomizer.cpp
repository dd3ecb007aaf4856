/*
 * Builds the panel that changes a shelf's colour and icon, and keeps its marks in step with the
 * stored shelf. The constructor lays out the preset colours, recent colours and icons once;
 * refresh() then reads the shelf and the saved colours and updates selection, captions and the
 * recent row. Clicks and the colour dialog go through applyShelfColor() and applyShelfIcon(),
 * which read the shelf, change one field and write it back. They leave the swatches and cells
 * alone: marks are set only by refresh(), from what is stored.
 */
#include "shelf_ui/ShelfCustomizer.h"

#include "model/ShelfColorData.h"
#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Scales the alpha the colour already has. There is no clamping, so the opacity must stay within 0
// to 1, as the values used here do.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A round colour swatch; a checkmark while it is the shelf's colour.
class Swatch final : public QToolButton {
public:
    Swatch(const QColor& color, const QString& name, bool outlined, QWidget* parent)
        : QToolButton(parent)
        , m_color(color)
        , m_outlined(outlined) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        setToolTip(name);
        // Announced as a radio button because one choice in the group stands for the shelf. The
        // unchosen state is set here since setSelected(false) on a new swatch returns early and
        // would not report it.
        Accessibility::setRole(this, QAccessible::RadioButton);
        Accessibility::setChosen(this, false);
    }
    void setSelected(bool selected) {
        if (selected == m_selected)
            return;
        m_selected = selected;
        Accessibility::setChosen(this, selected);
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred on (14, 14) with radius 11, the same circle that hitButton() tests; change both
        // together.
        const QRectF circle(3, 3, 22, 22);
        painter.setBrush(m_color);
        // The hairline keeps a swatch visible when its colour is close to the background. Recent
        // swatches are made with it, presets without.
        painter.setPen(m_outlined ? QPen(withOpacity(palette().color(QPalette::WindowText), 0.15), 0.5)
                                  : Qt::NoPen);
        painter.drawEllipse(circle);
        if (m_selected)
            painter.drawPixmap(QRectF(9, 9, 10, 10).toRect(),
                               SymbolImage::pixmap(QStringLiteral("checkmark"), QSize(10, 10), Qt::white,
                                                   devicePixelRatioF()));
    }
    // Limits clicks to the painted circle. The point (5, 8) is about 10.8 from the centre and
    // counts; the corner (3, 3) is about 15.6 away and does not.
    bool hitButton(const QPoint& pos) const override { return QLineF(pos, QPointF(14, 14)).length() <= 11; }

private:
    QColor m_color;
    bool m_outlined;
    bool m_selected = false;
};

// A 34-point square icon choice with a rounded 30-point plate.
class IconCell final : public QToolButton {
public:
    IconCell(const QString& name, const QString& words, QWidget* parent)
        : QToolButton(parent)
        , m_name(name) {
        // 30 wide rather than 34: six 34-wide cells and their gaps are wider than the panel.
        setFixedSize(30, 34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(words);
        setToolTip(words);
        Accessibility::setRole(this, QAccessible::RadioButton);
        Accessibility::setChosen(this, false);
    }
    // The shelf's colour matters as well as the selection, because a selected cell is painted in
    // it. A new cell holds an invalid colour, so its first call with a valid one gets past the
    // test below.
    void setLook(bool selected, const QColor& shelfColor) {
        if (selected == m_selected && shelfColor == m_shelfColor)
            return;
        Accessibility::setChosen(this, selected);
        m_selected = selected;
        m_shelfColor = shelfColor;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QPainterPath plate;
        // The plate starts 2 down in a cell 34 high, which leaves 2 free below it; the icon at (7,
        // 9) is 16 across and so sits in the plate's middle.
        plate.addRoundedRect(QRectF(0, 2, 30, 30), 5, 5);
        painter.fillPath(plate, m_selected ? withOpacity(m_shelfColor, 0.18) : withOpacity(primary, 0.05));
        // The icon takes the shelf's colour without its alpha, so it stays solid over the faint
        // plate.
        const QColor tint =
            m_selected ? QColor(m_shelfColor.red(), m_shelfColor.green(), m_shelfColor.blue()) : primary;
        painter.drawPixmap(QRect(7, 9, 16, 16),
                           SymbolImage::pixmap(m_name, QSize(16, 16), tint, devicePixelRatioF()));
    }

private:
    QString m_name;
    bool m_selected = false;
    QColor m_shelfColor;
};

// Sets the font but not the colour: the opacity is left on the label as a property, from which
// refresh() works out the text colour. A label in this panel without that property would read as 0
// and become invisible.
QLabel* captionLabel(const QString& text, double opacity, int pixelSize, bool semibold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setProperty("captionOpacity", opacity);
    return label;
}

// Turns a stored list into a colour. Fewer than three components give a middle grey instead of
// reading past the end; a fourth is ignored.
QColor recentColor(const QList<double>& components) {
    if (components.size() < 3)
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    // Shown and applied fully opaque, whatever alpha was stored.
    return QColor::fromRgbF(float(components.at(0)), float(components.at(1)), float(components.at(2)));
}
} // namespace

const QList<QColor>& ShelfCustomizer::colorOptions() {
    // The light scheme's values, whatever the scheme: a chosen colour is stored.
    static const QList<QColor> colors = {SystemColors::accent(false), SystemColors::purple(false),
                                         SystemColors::pink(false),   SystemColors::red(false),
                                         SystemColors::orange(false), SystemColors::yellow(false),
                                         SystemColors::green(false),  SystemColors::teal(false),
                                         SystemColors::indigo(false), SystemColors::grey(false)};
    return colors;
}

// Matched to colorOptions() by index: entry 3 is "Red" here and red there. A colour added, removed
// or moved in one list needs the same change in the other.
const QStringList& ShelfCustomizer::colorNames() {
    static const QStringList names = {
        QStringLiteral("Blue"),   QStringLiteral("Purple"), QStringLiteral("Pink"),  QStringLiteral("Red"),
        QStringLiteral("Orange"), QStringLiteral("Yellow"), QStringLiteral("Green"), QStringLiteral("Teal"),
        QStringLiteral("Indigo"), QStringLiteral("Gray")};
    return names;
}

// The words shown and spoken for iconOptions(), matched by index.
const QStringList& ShelfCustomizer::iconNames() {
    static const QStringList names = {
        QStringLiteral("Tray"),       QStringLiteral("Folder"), QStringLiteral("Archive box"),
        QStringLiteral("Document"),   QStringLiteral("Photo"),  QStringLiteral("Film"),
        QStringLiteral("Music note"), QStringLiteral("Link"),   QStringLiteral("Star"),
        QStringLiteral("Bookmark"),   QStringLiteral("Tag"),    QStringLiteral("Paper clip")};
    return names;
}

// These are the names written to the shelf and compared with it in refresh(), so changing one
// would leave shelves that store the old name with no icon marked. The order fixes both the place
// in the grid and the partner in iconNames().
const QStringList& ShelfCustomizer::iconOptions() {
    static const QStringList names = {
        QStringLiteral("tray"),       QStringLiteral("folder"), QStringLiteral("archivebox"),
        QStringLiteral("doc"),        QStringLiteral("photo"),  QStringLiteral("film"),
        QStringLiteral("music.note"), QStringLiteral("link"),   QStringLiteral("star"),
        QStringLiteral("bookmark"),   QStringLiteral("tag"),    QStringLiteral("paperclip")};
    return names;
}

// `view` must not be null and must have its palette and shelf id ready, as the refresh() at the
// end already reads both.
ShelfCustomizer::ShelfCustomizer(ShelfWindowView* view)
    : m_view(view) {
    setObjectName(QStringLiteral("shelfCustomizer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* colorHeader = new QHBoxLayout;
    colorHeader->setContentsMargins(8, 8, 8, 8);
    colorHeader->addWidget(captionLabel(QStringLiteral("Color"), 0.55, 11, true, this));
    colorHeader->addStretch(1);
    m_picker = new QToolButton(this);
    m_picker->setObjectName(QStringLiteral("colorPicker"));
    m_picker->setFixedSize(28, 22);
    m_picker->setToolTip(QStringLiteral("Pick a custom color \u2014 saved when you close the customizer"));
    m_picker->setAccessibleName(m_picker->toolTip());
    connect(m_picker, &QToolButton::clicked, this, &ShelfCustomizer::pickColor);
    colorHeader->addWidget(m_picker);
    column->addLayout(colorHeader);

    auto* presets = new QGridLayout;
    presets->setHorizontalSpacing(6);
    presets->setVerticalSpacing(6);
    // The names are looked up with the same index as the colours, so the name list must be at
    // least as long.
    for (int i = 0; i < colorOptions().size(); ++i) {
        auto* swatch = new Swatch(colorOptions().at(i), colorNames().at(i), false, this);
        swatch->setObjectName(QStringLiteral("presetSwatch%1").arg(i));
        connect(swatch, &QToolButton::clicked, this,
                [this, color = colorOptions().at(i)] { applyShelfColor(color); });
        // Five to a row: index 7 lands in row 1, column 2, both counted from 0.
        presets->addWidget(swatch, i / 5, i % 5);
        m_presetSwatches.append(swatch);
    }
    // A stretch on each side keeps the grid centred and stops it from being pulled wide.
    auto* presetRow = new QHBoxLayout;
    presetRow->addStretch(1);
    presetRow->addLayout(presets);
    presetRow->addStretch(1);
    column->addLayout(presetRow);

    // The caption and swatches share one widget so that refresh() can hide them together when
    // there are no recent colours.
    m_recentRow = new QWidget(this);
    m_recentRow->setObjectName(QStringLiteral("recentColors"));
    auto* recentColumn = new QVBoxLayout(m_recentRow);
    recentColumn->setContentsMargins(8, 2, 0, 0);
    recentColumn->setSpacing(0);
    recentColumn->addWidget(captionLabel(QStringLiteral("Recent"), 0.35, 10, false, m_recentRow));
    m_recentSwatches = new QHBoxLayout;
    m_recentSwatches->setSpacing(6);
    // This stretch stays the last item for good. It pushes the swatches to the left, and the loops
    // in refresh() count on it being there.
    m_recentSwatches->addStretch(1);
    recentColumn->addLayout(m_recentSwatches);
    column->addWidget(m_recentRow);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain widget paints no background of its own; this makes it fill itself with the Window
    // colour set below, which is the text colour at 0.04 of its opacity.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window,
                            withOpacity(dividerPalette.color(QPalette::WindowText), 0.4 * 0.1));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* iconHeader = new QHBoxLayout;
    iconHeader->setContentsMargins(8, 8, 8, 8);
    iconHeader->addWidget(captionLabel(QStringLiteral("Icon"), 0.55, 11, true, this));
    column->addLayout(iconHeader);

    auto* icons = new QGridLayout;
    icons->setHorizontalSpacing(2);
    icons->setVerticalSpacing(4);
    for (int i = 0; i < iconOptions().size(); ++i) {
        auto* cell = new IconCell(iconOptions().at(i), iconNames().at(i), this);
        cell->setObjectName(QStringLiteral("iconCell-") + iconOptions().at(i));
        connect(cell, &QToolButton::clicked, this,
                [this, name = iconOptions().at(i)] { applyShelfIcon(name); });
        // Six to a row, so the 12 icons fill two rows; index 7 lands in row 1, column 1.
        icons->addWidget(cell, i / 6, i % 6);
        m_iconCells.append(cell);
    }
    auto* iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addLayout(icons);
    iconRow->addStretch(1);
    column->addLayout(iconRow);

    connect(&AppSettings::shared(), &AppSettings::savedCustomColorsChanged, this, &ShelfCustomizer::refresh);
    // Must come last: it uses the picker, the swatches, the recent row and the cells made above.
    refresh();
}

// Brings the whole panel in line with the shelf and the settings. It can be run at any time and as
// often as needed, since the parts that are costly to redo are compared first and left alone when
// nothing changed.
void ShelfCustomizer::refresh() {
    // The captions follow the window's text colour, which the theme sets after the panel was built.
    const QColor text = m_view->palette().color(QPalette::WindowText);
    for (QLabel* caption : findChildren<QLabel*>()) {
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText,
                         withOpacity(text, caption->property("captionOpacity").toDouble()));
        caption->setPalette(palette);
    }
    // The binding is made from the view's present shelf id on each call, so the panel follows the
    // view if that id changes.
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    // Without a shelf the panel shows blue and marks no icon.
    const ShelfColorData current = shelf ? shelf->colorData : ShelfColorData::fromColor(Qt::blue);
    const QColor shelfColor = current.color();
    // A style sheet set again, even the same one, lays the panel out again.
    const QString pickerStyle =
        QStringLiteral("QToolButton#colorPicker { background: %1; border: 1px solid "
                       "rgba(0,0,0,60); border-radius: 4px; }")
            .arg(QColor(shelfColor.red(), shelfColor.green(), shelfColor.blue()).name());
    if (m_picker->styleSheet() != pickerStyle)
        m_picker->setStyleSheet(pickerStyle);
    for (QToolButton* button : std::as_const(m_presetSwatches)) {
        // The lists hold QToolButton pointers, but only Swatch objects are ever put in this one,
        // which the cast relies on.
        auto* swatch = static_cast<Swatch*>(button);
        // Compared as ShelfColorData, the form the shelf stores, so the swatch goes through the
        // same conversion that applying it does.
        swatch->setSelected(ShelfColorData::fromColor(swatch->color()) == current);
    }

    // The recent swatches follow the stored list, newest first; they are made anew only when it changed.
    const QList<QList<double>>& recent = AppSettings::shared().savedCustomColors();
    if (recent != m_shownRecentColors) {
        m_shownRecentColors = recent;
        // Stops at 1 to spare the trailing stretch.
        while (m_recentSwatches->count() > 1) {
            QLayoutItem* item = m_recentSwatches->takeAt(0);
            // takeAt() hands over the layout item, and deleting that does not delete the widget it
            // points to, so both are deleted.
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < recent.size(); ++i) {
            const QColor color = recentColor(recent.at(i));
            // The spoken name counts from 1, the object name below from 0.
            auto* swatch = new Swatch(color, QStringLiteral("Custom color %1").arg(i + 1), true, m_recentRow);
            swatch->setObjectName(QStringLiteral("recentSwatch%1").arg(i));
            connect(swatch, &QToolButton::clicked, this, [this, color] { applyShelfColor(color); });
            // Inserting at i keeps the stored order and leaves the stretch at the end.
            m_recentSwatches->insertWidget(i, swatch);
        }
    }
    // Runs on every refresh, since the shelf's colour can change while the list does not. The
    // bound leaves out the last item, the stretch, which has no widget: with 3 swatches count() is
    // 4 and i ends at 2.
    for (int i = 0; i + 1 < m_recentSwatches->count(); ++i) {
        auto* swatch = static_cast<Swatch*>(m_recentSwatches->itemAt(i)->widget());
        swatch->setSelected(ShelfColorData::fromColor(swatch->color()) == current);
    }
    m_recentRow->setVisible(!recent.isEmpty());

    // Cells were added in the order of iconOptions(), so one index serves both lists.
    for (int i = 0; i < m_iconCells.size(); ++i)
        static_cast<IconCell*>(m_iconCells.at(i))
            ->setLook(shelf && shelf->icon == iconOptions().at(i), shelfColor);
}

// Reads the shelf at the moment of the change, so its other fields are written back as they are
// now and not as they were when the panel was built. A shelf that is gone is left alone.
void ShelfCustomizer::applyShelfColor(const QColor& color) {
    const ShelfWindowView::ShelfBinding binding(m_view->shelfID());
    std::optional<Shelf> shelf = binding.read();
    if (!shelf)
        return;
    shelf->colorData = ShelfColorData::fromColor(color);
    binding.write(*shelf);
}

void ShelfCustomizer::applyShelfIcon(const QString& name) {
    const ShelfWindowView::ShelfBinding binding(m_view->shelfID());
    std::optional<Shelf> shelf = binding.read();
    if (!shelf)
        return;
    // The name comes from iconOptions(), through the cells' click handlers.
    shelf->icon = name;
    binding.write(*shelf);
}

void ShelfCustomizer::pickColor() {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    // Never run on the stack: the window (its parent) may close and delete it while it is open.
    auto* dialog = new QColorDialog(shelf ? shelf->colorData.color() : QColor(Qt::blue), window());
    dialog->setObjectName(QStringLiteral("shelfColorDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::NoButtons, false);
    // Without the alpha channel the user cannot choose a see-through shelf colour.
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    // Each colour tried in the dialog is written to the shelf straight away, not only the one
    // confirmed. The starting colour is set by the constructor, before this connection, so merely
    // opening the dialog writes nothing. With this panel as the receiver, the connection ends if
    // the panel goes first.
    connect(dialog, &QColorDialog::currentColorChanged, this, &ShelfCustomizer::applyShelfColor);
    // Returns at once; the dialog then lives on by itself and is deleted when it closes.
    dialog->open();
}
