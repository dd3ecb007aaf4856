#pragma once

#include "platform/SpringCurve.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QBoxLayout;
class ToolSectionReveal;
class QVBoxLayout;
class QWidget;

// The building blocks the conversion sheet's sections share: a section's title and body, labelled
// rows, notes, selectable chips and menus.
namespace ConversionSheetParts {

QFont sized(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);

// A section's column, its items `spacing` apart. An item that comes and goes stands in a reveal that
// holds the gap above it too, so a row that opens brings its gap with it and one that closes takes it.
class SectionBody {
public:
    SectionBody(QVBoxLayout* layout, int spacing);
    // An item that is always there.
    void add(QWidget* item);
    // An item that is there while its reveal is open; closed at first.
    ToolSectionReveal* addRevealed(QWidget* item);

private:
    QVBoxLayout* m_layout;
    int m_spacing;
};

// A section: its title line above a column padded 18 at the sides.
SectionBody section(QWidget* section, const QString& title, int spacing);
// The sheet's springs: the Simple / Advanced switch moves its rows with the first; the file list, the
// formats, the output mode and extracting the sound of videos with the second.
SpringCurve advancedSpring();
SpringCurve changeSpring();
// Opens or closes `reveal` along `spring`, or at once without one.
void reveal(ToolSectionReveal* reveal, bool shown, const std::optional<SpringCurve>& spring);
// A help text in the secondary colour, starting where the rows' controls start when `indented`.
QLabel* note(const QString& text, QWidget* parent, qreal points = 9, bool indented = true);
// "Label" right-aligned in a 70-wide column, then the control at its natural width.
QWidget* optionRow(const QString& label, QWidget* control, QWidget* parent);
QWidget* divider(QWidget* parent);
// A checkbox with a second, smaller line under its title.
QWidget* twoLineCheckBox(const QString& objectName, const QString& title, const QString& detail,
                         QWidget* parent);
// Sets a checkbox without announcing it.
void setChecked(QWidget* box, bool checked);
QColor systemBlue(bool dark);
QColor systemRed(bool dark);

// A button that draws nothing of its own: its child widgets are its face.
class PlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A chip that is one choice of an option: filled with the accent colour while selected.
class OptionChip final : public QPushButton {
    Q_OBJECT
public:
    OptionChip(const QString& title, const QString& symbol, QWidget* parent);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QString m_symbol;
    bool m_selected = false;
    bool m_restyling = false;
};

// A menu of one option's choices, each carrying its value; `choose` runs when the user picks one.
class OptionMenu final : public QComboBox {
    Q_OBJECT
public:
    OptionMenu(const QString& objectName, int maxWidth, QWidget* parent);
    void addChoice(const QString& title, const QVariant& value);
    // Shows the choice holding `value`, or none when no choice holds it.
    void showValue(const QVariant& value);
    void onChosen(std::function<void(const QVariant&)> choose);
};

// A row of chips that goes on in a second line when the width does not hold them all, so that no chip
// is cut and the sheet never grows wider than its options area.
class ChipRowLayout final : public QLayout {
public:
    ChipRowLayout(QWidget* parent, int spacing);
    ~ChipRowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    int m_gap;
};

} // namespace ConversionSheetParts
