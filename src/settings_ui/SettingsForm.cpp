/*
 * Builds the shared parts of a settings pane; connecting their signals is left to the caller.
 * makePane gives a pane a scrolling column that ends in a stretch, addSection puts a titled box in
 * above that stretch, and the caller fills the returned row layout with the texts and controls
 * made here. Smaller fonts are a point offset from the font passed in, and secondary text is a
 * palette role, so a new palette on the window recolours it. MiddleElidedLabel paints one line of
 * text that shortens with its width.
 */
#include "settings_ui/SettingsForm.h"

#include "platform/SpringCurve.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsForm {

QColor blue() {
    return SystemColors::accent();
}

QColor orange() {
    return SystemColors::orange();
}

QColor green() {
    return SystemColors::green();
}

namespace {
QFont sized(QFont font, qreal delta) {
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    font.setPointSizeF(std::max<qreal>(6, size + delta));
    return font;
}
} // namespace

QFont caption(const QFont& base) {
    return sized(base, -1.5);
}

QFont caption2(const QFont& base) {
    return sized(base, -2);
}

QFont callout(const QFont& base) {
    return sized(base, -0.5);
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QVBoxLayout* makePane(QWidget* pane) {
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // Set the pane's object name before calling makePane, as it becomes the prefix here.
    content->setObjectName(pane->objectName() + QStringLiteral("Content"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(6);
    // addSection counts on this stretch being the column's last item; it also keeps the sections
    // of a short pane at the top.
    layout->addStretch(1);
    scroll->setWidget(content);
    // Transparent, so the pane shows the window's own background in every palette.
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns this flag on for the widget it takes, so it has to be cleared after that
    // call.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return layout;
}

QVBoxLayout* addSection(QVBoxLayout* column, const QString& header, const QString& objectName) {
    QWidget* parent = column->parentWidget();
    // Sections go above the closing stretch.
    const int at = column->count() - 1;
    // In a new column the stretch is the one item, so the first section goes in at 0: title at 0,
    // box at 1, stretch pushed to 2. Without a header offset stays 0 and the box itself goes in at
    // 0.
    int offset = 0;
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, parent);
        title->setObjectName(objectName.isEmpty() ? QString() : objectName + QStringLiteral("Header"));
        title->setTextFormat(Qt::PlainText);
        title->setFont(weighted(title->font(), QFont::DemiBold));
        title->setContentsMargins(4, 8, 0, 0);
        column->insertWidget(at, title);
        offset = 1;
    }
    auto* box = new QFrame(parent);
    box->setObjectName(objectName.isEmpty() ? QStringLiteral("formSection") : objectName);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(6);
    column->insertWidget(at + offset, box);
    return rows;
}

// The colour comes from a palette role, not a fixed value, so it changes with the palette
// SettingsView::applyLook sets.
void makeSecondary(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QLabel* helpText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(caption(label->font()));
    makeSecondary(label);
    return label;
}

QLabel* subHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(weighted(caption(label->font()), QFont::DemiBold));
    makeSecondary(label);
    return label;
}

QCheckBox* toggle(const QString& text, const QString& objectName, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setAccessibleName(text);
    return box;
}

QPushButton* linkButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 0px; text-align: left; }")
            .arg(blue().name()));
    return button;
}

QPushButton* smallButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setFont(caption(button->font()));
    return button;
}

QButtonGroup* radioGroup(QVBoxLayout* rows, const QString& title, const QStringList& texts,
                         const QString& objectName) {
    QWidget* parent = rows->parentWidget();
    auto* label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    rows->addWidget(label);
    auto* group = new QButtonGroup(parent);
    group->setObjectName(objectName);
    // The index serves as the button's id in the group and as the end of its object name: with the
    // name dragMode the second button has id 1 and is called dragMode1.
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts.at(i), parent);
        button->setObjectName(objectName + QString::number(i));
        button->setAccessibleName(texts.at(i));
        button->setContentsMargins(12, 0, 0, 0);
        group->addButton(button, i);
        auto* indent = new QHBoxLayout;
        indent->setContentsMargins(12, 0, 0, 0);
        indent->addWidget(button, 1);
        rows->addLayout(indent);
    }
    return group;
}

void setSymbol(QLabel* label, const QString& name, int px, const QColor& color) {
    label->setPixmap(SymbolImage::pixmap(name, QSize(px, px), color, label->devicePixelRatioF()));
}

// Copies the name as it is now, so set the control's accessible name first; a later change of it
// needs another call.
void nameInnerControls(QWidget* control) {
    if (auto* box = qobject_cast<QComboBox*>(control))
        box->view()->setAccessibleName(box->accessibleName());
    for (QLineEdit* edit : control->findChildren<QLineEdit*>())
        edit->setAccessibleName(control->accessibleName());
}

QLabel* symbol(const QString& name, int px, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(px, px);
    setSymbol(label, name, px, color);
    return label;
}

ToolSectionReveal* revealBlock(QWidget* block, QWidget* parent) {
    return new ToolSectionReveal(block, SpringCurve(0.25, 0.85), parent,
                                 ToolSectionReveal::Motion::moveFromTop);
}

} // namespace SettingsForm

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent)
    : QFrame(parent) {
    // Takes spare width in a layout, while the small minimum hint lets it shrink below the full
    // text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    setToolTip(text);
    // The width hint depends on the text, so the layout has to be told; the repaint is asked for
    // separately because the geometry may stay the same.
    updateGeometry();
    update();
}

QSize MiddleElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {20, fontMetrics().height()};
}

// Shortens the text to the current width at paint time, so a resize needs no work of its own. The
// pen follows the foreground role, which lets makeSecondary work on this label. QFrame's own
// painting is not called, so no frame is drawn.
void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
}
