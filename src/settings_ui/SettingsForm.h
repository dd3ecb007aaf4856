#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ToolSectionReveal;

// The layout vocabulary every settings pane shares: a scrolling form of titled sections, help texts in
// the caption size and secondary colour right under their control, blue link buttons, small bordered
// folder buttons.
namespace SettingsForm {

// The named colours of the panes.
QColor blue();
QColor orange();
QColor green();

// `base` at the caption, caption-2 and callout sizes.
QFont caption(const QFont& base);
QFont caption2(const QFont& base);
QFont callout(const QFont& base);
QFont weighted(QFont font, QFont::Weight weight);

// Fills `pane` with a scroll area over a column of sections; returns the column.
QVBoxLayout* makePane(QWidget* pane);
// A block of rows that comes and goes with a switch, on a spring of 0.25 s with 0.85 damping, moving in
// from its top edge as it fades; closed.
ToolSectionReveal* revealBlock(QWidget* block, QWidget* parent);
// A section with its header (none when empty); returns the layout its rows go in.
QVBoxLayout* addSection(QVBoxLayout* column, const QString& header, const QString& objectName = {});

// Caption text in the secondary colour, wrapping.
QLabel* helpText(const QString& text, QWidget* parent = nullptr);
// Caption, semibold, secondary colour.
QLabel* subHeading(const QString& text, QWidget* parent = nullptr);
// Text in the secondary colour (follows the desktop's light or dark palette).
void makeSecondary(QWidget* widget);
QCheckBox* toggle(const QString& text, const QString& objectName, QWidget* parent = nullptr);
// A flat button whose title is blue.
QPushButton* linkButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
// A bordered button of the small size.
QPushButton* smallButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
// A titled radio group with one button per text, in order; the group numbers them from 0.
QButtonGroup* radioGroup(QVBoxLayout* rows, const QString& title, const QStringList& texts,
                         const QString& objectName);
// A symbol drawn in `color` as a label `px` pixels high.
QLabel* symbol(const QString& name, int px, const QColor& color, QWidget* parent = nullptr);
void setSymbol(QLabel* label, const QString& name, int px, const QColor& color);
// Gives the parts a screen reader meets inside a spin box or a combo box its accessible name.
void nameInnerControls(QWidget* control);

} // namespace SettingsForm

#include <QFrame>

// One line of text elided in the middle when it does not fit.
class MiddleElidedLabel final : public QFrame {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
