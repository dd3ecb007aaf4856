/*
 * Builds the tutorial's topic browser and rebuilds its cards and page whenever the open topic
 * changes. The constructor lays out the fixed frame once; selectTopic() and collapse() then change
 * m_expanded and call rebuildGrid(), which discards the old widgets and makes new ones from that
 * state. Signals of cards and page lead back into these methods, so a rebuild often runs inside a
 * click of a widget it replaces. fitContent() follows each rebuild and resize to give the scrolled
 * content its height.
 */
#include "tutorial/TutorialView.h"

#include "tutorial/TutorialTopicCard.h"
#include "tutorial/TutorialTopicPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The widget may be the one whose click is being handled: hidden now (its demonstration stops), deleted
// once the event loop comes back.
void discard(QWidget* widget) {
    // Layout items that hold a layout or a spacer have no widget, so null is an ordinary case.
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}
} // namespace

TutorialView::TutorialView(std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("tutorialView"));
    // The panel is light whatever the desktop asks for.
    QPalette light;
    // The same colour that paintEvent() lays under its gradient.
    light.setColor(QPalette::Window, QColor::fromRgbF(0.95f, 0.94f, 0.92f));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Button, QColor(250, 250, 250));
    light.setColor(QPalette::ButtonText, Qt::black);
    light.setColor(QPalette::Highlight, TutorialColors::named(NamedColor::blue));
    // Child widgets inherit this palette, so it is set before they are made.
    setPalette(light);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("tutorialScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar permanently shown, the viewport's width does not depend on the content's
    // height, which fitContent() computes from that width.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Viewport and content stay unfilled so that the gradient from paintEvent() shows through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    m_content = content;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("How to use Brimvale"), content);
    QFont titleFont = TutorialColors::font(26, QFont::Bold);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* hint =
        new QLabel(QStringLiteral("Tap a topic card to expand it, then use previous and next to move "
                                  "through the tutorial without the split layout."),
                   content);
    hint->setWordWrap(true);
    hint->setFont(TutorialColors::font(12));
    // Starts from the label's own palette, so only the text colour differs from the rest of the
    // panel.
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, TutorialColors::secondary());
    hint->setPalette(secondary);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), content);
    closeButton->setObjectName(QStringLiteral("closeTutorial"));
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    header->addWidget(closeButton, 0, Qt::AlignTop);
    column->addLayout(header);

    m_grid = new QVBoxLayout;
    m_grid->setSpacing(12);
    // Adding it to the column gives the grid its parent widget, which rebuildGrid() asks for.
    column->addLayout(m_grid);
    column->addStretch(1);
    scroll->setWidget(content);
    // Comes last: it uses the grid, the content and the scroll area set up above.
    rebuildGrid();
}

void TutorialView::selectTopic(TutorialTopic topic) {
    // A click on the open topic's card closes it.
    if (m_expanded == topic) {
        collapse();
        return;
    }
    // Compared before m_expanded changes: from id 3 to id 5 gives 1, from 3 to 2 gives -1, and
    // opening with nothing open counts as forward.
    m_direction = !m_expanded || m_expanded->id() < topic.id() ? 1 : -1;
    m_expanded = topic;
    rebuildGrid();
    // The page opens below another row when the topic changes rows: bring it into view once it is laid
    // out, and keep the keyboard on its way forward.
    QTimer::singleShot(0, m_page, [this, page = m_page] {
        m_scroll->ensureWidgetVisible(page, 0, 12);
        // Looks the buttons up by object name; a page without a next button gets the focus on its
        // done button instead.
        if (auto* forward = page->findChild<QPushButton*>(QStringLiteral("nextTopic")))
            forward->setFocus();
        else if (auto* done = page->findChild<QPushButton*>(QStringLiteral("doneTutorial")))
            done->setFocus();
    });
}

void TutorialView::collapse() {
    // The direction keeps its last value, since closing leads to no other topic.
    m_expanded.reset();
    rebuildGrid();
}

void TutorialView::rebuildGrid() {
    // Cards and page are made anew, so the page's demonstration starts from its beginning.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        // A row is itself a layout, so its cards have to be taken out first: deleting a layout
        // does not delete the widgets in it.
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* card = line->takeAt(0)) {
                discard(card->widget());
                // Frees the layout's item; the widget it held is deleted later by discard().
                delete card;
            }
        }
        discard(item->widget());
        delete item;
    }
    // The old page may live until the event loop returns, but from here on nobody should reach it
    // through page().
    m_page = nullptr;
    QWidget* content = m_grid->parentWidget();
    for (const QList<TutorialTopic>& row : TutorialTopic::rows()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        for (const TutorialTopic& topic : row) {
            auto* card = new TutorialTopicCard(topic, m_expanded == topic, content);
            // The topic is captured by value, as the loop's reference ends long before a click.
            connect(card, &TutorialTopicCard::clicked, this, [this, topic] { selectTopic(topic); });
            line->addWidget(card, 1, Qt::AlignTop);
        }
        // A lone card would stretch over the whole row. The empty widget with the same stretch
        // keeps it at half width.
        if (row.size() == 1) {
            auto* filler = new QWidget(content);
            filler->setMinimumHeight(96);
            line->addWidget(filler, 1);
        }
        m_grid->addLayout(line);
        // The page follows directly after the row that holds the open topic, and the remaining
        // rows move below it.
        if (m_expanded && row.contains(*m_expanded)) {
            m_page = new TutorialTopicPage(*m_expanded, content);
            connect(m_page, &TutorialTopicPage::collapseRequested, this, &TutorialView::collapse);
            connect(m_page, &TutorialTopicPage::topicRequested, this, &TutorialView::selectTopic);
            // Done closes the whole panel through the same callback as the close button, while
            // collapseRequested closes just the page.
            connect(m_page, &TutorialTopicPage::doneRequested, this, [this] {
                if (m_close)
                    m_close();
            });
            m_grid->addWidget(m_page);
        }
    }
    fitContent();
}

void TutorialView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitContent();
}

void TutorialView::fitContent() {
    // Wrapped texts and cards take their height from the width: the scroll area does not ask for it.
    QLayout* layout = m_content->layout();
    // Brings the layout up to date first, so that the height below counts the widgets just added
    // or removed.
    layout->activate();
    const int width = m_scroll->viewport()->width();
    // A narrower viewport wraps texts into more lines and needs more height. As a minimum, this
    // makes the scroll area scroll instead of squeezing the cards.
    m_content->setMinimumHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                            : layout->totalSizeHint().height());
}

void TutorialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An opaque base comes first, because the wash above it is translucent throughout.
    painter.fillRect(rect(), QColor::fromRgbF(0.95f, 0.94f, 0.92f));
    // Runs from corner to corner: white at about 72 percent, a trace of orange at a third, clear
    // at two thirds and a trace of purple at the end.
    QLinearGradient wash(QPointF(0, 0), QPointF(width(), height()));
    wash.setColorAt(0, QColor(255, 255, 255, 184));
    wash.setColorAt(0.33, TutorialColors::withOpacity(TutorialColors::named(NamedColor::orange), 0.05));
    wash.setColorAt(0.66, Qt::transparent);
    wash.setColorAt(1, TutorialColors::withOpacity(TutorialColors::named(NamedColor::purple), 0.05));
    painter.fillRect(rect(), wash);
}
