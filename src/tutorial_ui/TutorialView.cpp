#include "tutorial_ui/TutorialView.h"

#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/SpringProgress.h"
#include "tutorial_ui/TutorialTopicCard.h"
#include "tutorial_ui/TutorialTopicPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The page sits this far below its row and above the next one.
constexpr int rowGap = 12;

// The widget may be the one whose click is being handled: hidden now (its demonstration stops), deleted
// once the event loop comes back.
void discard(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}
qsizetype rowOf(TutorialTopic topic) {
    const QList<QList<TutorialTopic>> rows = TutorialTopic::rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).contains(topic))
            return i;
    }
    return -1;
}
} // namespace

// The picture of a page on its way out: it moves and fades as one piece, and takes no clicks.
class LeavingPage final : public QWidget {
public:
    explicit LeavingPage(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("leavingPage"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setPicture(const QPixmap& picture) {
        m_picture = picture;
        if (picture.isNull())
            hide();
    }
    bool hasPicture() const { return !m_picture.isNull(); }
    void setOpacity(double opacity) {
        m_opacity = std::clamp(opacity, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

TutorialView::TutorialView(std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("tutorialView"));
    // The panel is light whatever the desktop asks for.
    QPalette light;
    light.setColor(QPalette::Window, QColor::fromRgbF(0.95f, 0.94f, 0.92f));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Button, QColor(250, 250, 250));
    light.setColor(QPalette::ButtonText, Qt::black);
    light.setColor(QPalette::Highlight, TutorialColors::named(NamedColor::blue));
    setPalette(light);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("tutorialScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Tutorial"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    m_content = content;
    content->setAutoFillBackground(false);
    // It grows with every frame of an opening page; only what a frame exposes needs painting.
    content->setAttribute(Qt::WA_StaticContents);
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
        new QLabel(QStringLiteral("Click a topic card to expand it, then use previous and next to move "
                                  "through the tutorial without the split layout."),
                   content);
    hint->setWordWrap(true);
    hint->setFont(TutorialColors::font(12));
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
    m_grid->setSpacing(0);
    column->addLayout(m_grid);
    column->addStretch(1);
    scroll->setWidget(content);
    m_leaving = new LeavingPage(content);
    m_motion = new SpringProgress(this);
    connect(m_motion, &SpringProgress::changed, this, &TutorialView::layoutFrame);
    connect(m_motion, &SpringProgress::finished, this, &TutorialView::endMotion);
    rebuildGrid(std::nullopt);
}

void TutorialView::selectTopic(TutorialTopic topic) {
    if (m_expanded == topic) {
        collapse();
        return;
    }
    m_direction = !m_expanded || m_expanded->id() < topic.id() ? 1 : -1;
    changeTo(topic);
    // Keep the keyboard on the way forward; the page is on screen already, so a key pressed right after
    // reaches its button, not a card.
    if (auto* forward = m_page->findChild<QPushButton*>(QStringLiteral("nextTopic")))
        forward->setFocus();
    else if (auto* done = m_page->findChild<QPushButton*>(QStringLiteral("doneTutorial")))
        done->setFocus();
}

void TutorialView::collapse() {
    changeTo(std::nullopt);
}

void TutorialView::changeTo(std::optional<TutorialTopic> topic) {
    // A change while the page still moves starts from where the last one was going.
    m_motion->finish();
    const std::optional<TutorialTopic> from = m_expanded;
    const int shownRoom = m_room ? m_room->height() : 0;
    const bool sameRow = from && topic && rowOf(*from) == rowOf(*topic);
    QPixmap pagePicture;
    QPixmap demonstrationPicture;
    if (m_page && isVisible()) {
        if (sameRow && m_page->demonstration())
            demonstrationPicture = m_page->demonstration()->grab();
        else if (!sameRow)
            pagePicture = m_page->grab();
    }

    m_expanded = topic;
    rebuildGrid(sameRow ? std::nullopt : from);
    m_pageWidth = m_page ? m_room->width() : 0;
    m_pageHeight = m_page ? m_page->heightForWidth(m_pageWidth) : 0;
    m_roomFrom = sameRow ? shownRoom : 0;
    m_leavingFrom = m_leavingRoom ? shownRoom : 0;
    m_entering = m_page && !sameRow;
    m_bringIntoView = m_page != nullptr;
    m_leaving->setPicture(pagePicture);
    if (!pagePicture.isNull()) {
        m_leaving->show();
        m_leaving->raise();
    }
    if (m_page) {
        m_page->raise();
        if (sameRow)
            m_page->arriveFrom(*from, demonstrationPicture, m_direction);
    }
    if (topic)
        m_motion->start(0.4, 0.84);
    else
        m_motion->start(0.35, 0.85);
    if (!isVisible())
        m_motion->finish();
}

void TutorialView::layoutFrame() {
    const double progress = m_motion->value();
    if (m_page && m_room && m_room->width() != m_pageWidth) {
        m_pageWidth = m_room->width();
        m_pageHeight = m_page->heightForWidth(m_pageWidth);
    }
    if (m_room) {
        const double to = rowGap + m_pageHeight;
        m_room->setFixedHeight(std::max(0, int(std::lround(m_roomFrom + (to - m_roomFrom) * progress))));
    }
    if (m_leavingRoom)
        m_leavingRoom->setFixedHeight(std::max(0, int(std::lround(m_leavingFrom * (1 - progress)))));
    fitContent();

    if (m_page && m_room) {
        // Entering, the page moves in from the bottom edge going forward (the top edge going back).
        const int offset = m_entering ? int(std::lround(m_direction * (1 - progress) * m_pageHeight)) : 0;
        m_page->setGeometry(m_room->x(), m_room->y() + rowGap + offset, m_room->width(), m_pageHeight);
        if (m_entering && m_motion->isRunning())
            fadeWidget(m_page, progress);
        else
            endFade(m_page);
        if (m_bringIntoView) {
            // Where the page will end, as far as the content reaches by now.
            const int top = m_room->y() + rowGap;
            m_scroll->ensureVisible(m_room->x(), top + m_pageHeight, 0, rowGap);
            m_scroll->ensureVisible(m_room->x(), top, 0, rowGap);
        }
    }
    if (m_leavingRoom && m_leaving->hasPicture()) {
        // Leaving, it moves out towards the top edge going forward (the bottom edge going back).
        const int height = m_leavingFrom - rowGap;
        const int offset = int(std::lround(-m_direction * progress * height));
        m_leaving->setGeometry(m_leavingRoom->x(), m_leavingRoom->y() + rowGap + offset,
                               m_leavingRoom->width(), std::max(0, height));
        m_leaving->setOpacity(1 - progress);
    }
}

void TutorialView::endMotion() {
    m_entering = false;
    m_leaving->setPicture(QPixmap());
    if (m_leavingRoom) {
        discard(m_leavingRoom);
        m_leavingRoom = nullptr;
    }
    layoutFrame();
    m_bringIntoView = false;
}

void TutorialView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_motion->finish();
}

void TutorialView::rebuildGrid(std::optional<TutorialTopic> leaving) {
    // Cards and page are made anew, so the page's demonstration starts from its beginning.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* card = line->takeAt(0)) {
                discard(card->widget());
                delete card;
            }
        }
        discard(item->widget());
        delete item;
    }
    discard(m_page);
    m_page = nullptr;
    m_room = nullptr;
    m_leavingRoom = nullptr;
    QWidget* content = m_grid->parentWidget();
    const QList<QList<TutorialTopic>> rows = TutorialTopic::rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<TutorialTopic>& row = rows.at(i);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        for (const TutorialTopic& topic : row) {
            auto* card = new TutorialTopicCard(topic, m_expanded == topic, content);
            connect(card, &TutorialTopicCard::clicked, this, [this, topic] { selectTopic(topic); });
            line->addWidget(card, 1, Qt::AlignTop);
        }
        if (row.size() == 1) {
            auto* filler = new QWidget(content);
            filler->setMinimumHeight(96);
            line->addWidget(filler, 1);
        }
        // Shown now rather than on the next turn, so that the page's room has its place at once.
        for (int k = 0; k < line->count(); ++k)
            line->itemAt(k)->widget()->show();
        m_grid->addLayout(line);
        // The page is not in the layout: it moves over its room while it comes and goes.
        if (m_expanded && row.contains(*m_expanded)) {
            m_room = new QWidget(content);
            m_room->setFixedHeight(0);
            m_grid->addWidget(m_room);
            m_room->show();
            m_page = new TutorialTopicPage(*m_expanded, content);
            connect(m_page, &TutorialTopicPage::collapseRequested, this, &TutorialView::collapse);
            connect(m_page, &TutorialTopicPage::topicRequested, this, &TutorialView::selectTopic);
            connect(m_page, &TutorialTopicPage::doneRequested, this, [this] {
                if (m_close)
                    m_close();
            });
            m_page->show();
        } else if (leaving && row.contains(*leaving)) {
            m_leavingRoom = new QWidget(content);
            m_leavingRoom->setFixedHeight(0);
            m_grid->addWidget(m_leavingRoom);
            m_leavingRoom->show();
        }
        if (i + 1 < rows.size())
            m_grid->addSpacing(rowGap);
    }
    fitContent();
}

void TutorialView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFrame();
}

void TutorialView::fitContent() {
    // Wrapped texts and cards take their height from the width: the scroll area does not ask for it.
    QLayout* layout = m_content->layout();
    const int width = m_scroll->viewport()->width();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    m_content->setMinimumHeight(height);
    // Grown now, not when the scroll area gets round to it: the rows must not be squeezed for a frame.
    if (m_content->height() < height)
        m_content->resize(m_content->width(), height);
    layout->activate();
}

void TutorialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.95f, 0.94f, 0.92f));
    QLinearGradient wash(QPointF(0, 0), QPointF(width(), height()));
    wash.setColorAt(0, QColor(255, 255, 255, 184));
    wash.setColorAt(0.33, TutorialColors::withOpacity(TutorialColors::named(NamedColor::orange), 0.05));
    wash.setColorAt(0.66, Qt::transparent);
    wash.setColorAt(1, TutorialColors::withOpacity(TutorialColors::named(NamedColor::purple), 0.05));
    painter.fillRect(rect(), wash);
}
