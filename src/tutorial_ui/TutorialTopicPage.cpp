/*
 * Builds the opened page of one topic and animates its arrival in place of another. The
 * constructor stacks header, demonstration slot, description and navigation, and connects two
 * springs: one moves the slot's contents, the other the progress dots. On arrival the page hands
 * the old picture and the previous topic to those two widgets before starting the springs, whose
 * changes then drive each frame. The page never switches topic itself; its buttons emit signals
 * and leave the change to whoever listens. The free fade functions at the end serve the slot and
 * are open to other widgets too.
 */
#include "tutorial_ui/TutorialTopicPage.h"

#include "platform_ui/SymbolImage.h"
#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/MockView.h"
#include "tutorial_ui/SpringProgress.h"
#include "tutorial_ui/TutorialListRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// The colour goes into the label's own palette, so it holds whatever text colour the surrounding
// theme sets. The parent owns the label.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

class HeaderIcon final : public QWidget {
public:
    HeaderIcon(TutorialTopic topic, QWidget* parent)
        : QWidget(parent)
        , m_topic(topic) {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TutorialColors::withOpacity(m_topic.accent(), 0.16));
        painter.drawEllipse(QRectF(rect()));
        MockPaint::symbol(painter, m_topic.icon(), QRectF(rect()), 17, m_topic.accent());
    }

private:
    TutorialTopic m_topic;
};

} // namespace

// Stands outside the unnamed namespace, as DemonstrationSlot does, because the page's header
// declares both classes for its member pointers; inside it they would be different types.
class ProgressDots final : public QWidget {
public:
    ProgressDots(TutorialTopic topic, QWidget* parent)
        : QWidget(parent)
        , m_topic(topic) {
        // One wide dot of 18, and 13 more of 6 with a gap of 5 each: 18 + 143 = 161. The 13 is the
        // number of topics less one and has to follow it.
        setFixedSize(18 + 13 * (6 + 5), 6);
        setObjectName(QStringLiteral("progressDots"));
    }
    // The dots on their way from `previous` being current (0) to this topic (1).
    void setArrival(std::optional<TutorialTopic> previous, double progress) {
        m_previous = previous;
        setProgress(progress);
    }
    void setProgress(double progress) {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor rest = TutorialColors::withOpacity(TutorialColors::primary(), 0.12);
        qreal x = 0;
        for (const TutorialTopic& topic : TutorialTopic::allCases()) {
            // How current this dot is: 1 for the page's topic, 0 for the others, between while springing.
            double weight = topic == m_topic ? 1 : 0;
            // While springing, the two dots share a weight of 1, so the row keeps its length. At
            // progress 0.25 the arriving dot is 6 + 12 * 0.25 = 9 wide and the leaving one 15,
            // together the same 24 as at rest. From 1 on, overshoot included, the resting weights
            // apply.
            if (m_previous && m_progress < 1)
                weight = topic == m_topic ? m_progress : topic == *m_previous ? 1 - m_progress : 0;
            const qreal w = 6 + 12 * std::max(0.0, weight);
            // A width may follow the weight above 1, but the colour mix needs a share between 0
            // and 1.
            MockPaint::capsule(painter, QRectF(x, 0, w, 6),
                               TutorialColors::mix(rest, topic.accent(), std::clamp(weight, 0.0, 1.0)));
            x += w + 5;
        }
    }

private:
    TutorialTopic m_topic;
    std::optional<TutorialTopic> m_previous;
    double m_progress = 1;
};

// The demonstration's region: a white card and a wash of the accent behind it, clipped to 250 high.
class DemonstrationSlot final : public QWidget {
public:
    DemonstrationSlot(TutorialTopic topic, QWidget* parent)
        : QWidget(parent)
        , m_topic(topic) {
        setObjectName(QStringLiteral("demonstrationSlot"));
        setFixedHeight(TutorialTopicPage::slotHeight);
    }
    // Only stores the pointer; the widget gets its place with the next resize or setSlide. It may
    // stay null, and the slot then shows its background alone.
    void setDemonstration(QWidget* demonstration) { m_demonstration = demonstration; }
    // Keeps the picture and the side without moving anything until setSlide is called. The
    // direction is used as a factor, so 1 and -1 give a travel of exactly one slot width.
    void slideFrom(const QPixmap& leaving, int direction) {
        m_leaving = leaving;
        m_direction = direction;
    }
    // `progress` 0 shows the old picture in place, 1 the demonstration in place; `moving` false ends
    // the slide.
    void setSlide(double progress, bool moving) {
        m_progress = progress;
        // The old picture is out of sight by now; dropping it frees its memory and stops
        // paintEvent from drawing it should the spring swing past 1.
        if (progress >= 1)
            m_leaving = QPixmap();
        if (m_demonstration) {
            // Position and fade both follow the same progress. Once nothing moves, the effect is
            // taken off rather than left at full opacity, so the demonstration is drawn directly
            // again.
            placeDemonstration();
            if (moving)
                fadeWidget(m_demonstration, progress);
            else
                endFade(m_demonstration);
        }
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeDemonstration(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        MockPaint::roundedRect(painter, QRectF(rect()).adjusted(14, 10, -14, -10), 18,
                               QColor(255, 255, 255, 209));
        // The wash fades over the upper half, 125 of the 250. Below that the gradient's last
        // colour simply continues.
        QLinearGradient wash(QPointF(0, 0), QPointF(0, height() / 2.0));
        wash.setColorAt(0, TutorialColors::withOpacity(m_topic.accent(), 0.10));
        wash.setColorAt(1, QColor(255, 255, 255, 20));
        painter.fillRect(rect(), wash);
        if (!m_leaving.isNull()) {
            painter.setOpacity(std::clamp(1 - m_progress, 0.0, 1.0));
            // Drawn by the slot itself and so beneath the demonstration, which is a child widget.
            painter.drawPixmap(QPointF(-m_direction * m_progress * width(), 0), m_leaving);
        }
    }

private:
    // Puts the demonstration beside its resting place by the part of the way still to go. With
    // direction 1, width 600 and progress 0.25 it stands at x = 450 while the old picture is at
    // -150, so the two stay one width apart. A resize calls this too, which keeps a running slide
    // in proportion.
    void placeDemonstration() {
        if (m_demonstration)
            m_demonstration->setGeometry(
                rect().translated(int(std::lround(m_direction * (1 - m_progress) * width())), 0));
    }

    TutorialTopic m_topic;
    QWidget* m_demonstration = nullptr;
    QPixmap m_leaving;
    int m_direction = 1;
    double m_progress = 1;
};

namespace {
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // Without this the widget would not fill itself, and the palette colour set below would not
    // show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 31));
    line->setPalette(palette);
    return line;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The channels have to be
// made linear before they are weighted.
double luminance(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

void tint(QPushButton* button, const QColor& accent) {
    // White on the accent, unless the accent is too light for it to read (teal, mint, yellow…).
    const double l = luminance(accent);
    const QColor text =
        1.05 / (l + 0.05) >= 4.5 || 1.05 / (l + 0.05) >= (l + 0.05) / 0.05 ? Qt::white : Qt::black;
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, accent);
    palette.setColor(QPalette::ButtonText, text);
    button->setPalette(palette);
    // The style sheet takes over the drawing of the button, so it repeats the two palette colours.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                                         "padding: 4px 12px; font-weight: 600; }")
                              .arg(accent.name(), text.name()));
}
} // namespace

TutorialTopicPage::TutorialTopicPage(TutorialTopic topic, QWidget* parent)
    : QWidget(parent)
    , m_topic(topic) {
    setObjectName(QStringLiteral("topicPage"));
    m_slide = new SpringProgress(this);
    m_dots = new SpringProgress(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 16, 18, 16);
    header->setSpacing(12);
    header->addWidget(new HeaderIcon(topic, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    // Black in any theme, since paintEvent puts an almost opaque white page behind the texts.
    QLabel* title = label(topic.title(), TutorialColors::font(16, QFont::Bold), Qt::black, this);
    title->setObjectName(QStringLiteral("topicTitle"));
    titles->addWidget(title);
    // Ids start at 0, so the first topic reads "Topic 1 of 14".
    QLabel* position = label(QStringLiteral("Topic %1 of %2").arg(topic.id() + 1).arg(TutorialTopic::count),
                             TutorialColors::font(11, QFont::Medium), Qt::black, this);
    position->setObjectName(QStringLiteral("topicPosition"));
    titles->addWidget(position);
    header->addLayout(titles);
    header->addStretch(1);
    m_progressDots = new ProgressDots(topic, this);
    header->addWidget(m_progressDots, 0, Qt::AlignVCenter);
    auto* collapse = new QToolButton(this);
    collapse->setObjectName(QStringLiteral("collapseTopic"));
    collapse->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("xmark"), QSize(12, 12),
                                                TutorialColors::secondary(), devicePixelRatioF())));
    collapse->setToolTip(QStringLiteral("Collapse"));
    collapse->setAccessibleName(QStringLiteral("Collapse"));
    connect(collapse, &QToolButton::clicked, this, &TutorialTopicPage::collapseRequested);
    header->addWidget(collapse, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_slot = new DemonstrationSlot(topic, this);
    // The slot is made first because it is the demonstration's parent: it owns it, clips it and
    // gives it its geometry.
    m_demonstration = makeDemonstration(topic, m_slot);
    if (m_demonstration) {
        m_demonstration->setObjectName(QStringLiteral("demonstration"));
        m_slot->setDemonstration(m_demonstration);
    }
    column->addWidget(m_slot);
    column->addWidget(divider(this));

    auto* description = new QVBoxLayout;
    description->setContentsMargins(18, 16, 18, 16);
    description->setSpacing(9);
    QLabel* text = label(topic.description(), TutorialColors::font(13), Qt::black, this);
    text->setObjectName(QStringLiteral("topicDescription"));
    text->setWordWrap(true);
    description->addWidget(text);
    const QStringList flow = topic.quickFlow();
    // Without steps neither the heading nor its spacing is added, so the description ends at its
    // normal margin.
    if (!flow.isEmpty()) {
        auto* list = new QVBoxLayout;
        list->setContentsMargins(0, 4, 0, 0);
        list->setSpacing(10);
        QLabel* heading = label(QStringLiteral("Quick Flow"), TutorialColors::font(11, QFont::DemiBold),
                                topic.accent(), this);
        heading->setObjectName(QStringLiteral("quickFlowHeading"));
        heading->setContentsMargins(0, 4, 0, 0);
        list->addWidget(heading);
        for (qsizetype i = 0; i < flow.size(); ++i)
            list->addWidget(new TutorialListRow(int(i) + 1, flow.at(i), topic.accent(), this));
        description->addLayout(list);
    }
    column->addLayout(description);
    column->addWidget(divider(this));

    auto* navigation = new QHBoxLayout;
    navigation->setContentsMargins(18, 14, 18, 14);
    navigation->setSpacing(10);
    auto* previous = new QPushButton(QStringLiteral("Previous"), this);
    previous->setObjectName(QStringLiteral("previousTopic"));
    previous->setEnabled(topic.previous().has_value());
    connect(previous, &QPushButton::clicked, this, [this] {
        // Asked again at the click, so a topic is only requested when there is one before this.
        if (const auto before = m_topic.previous())
            Q_EMIT topicRequested(*before);
    });
    navigation->addWidget(previous);
    navigation->addStretch(1);
    // Decides the label and object name once; the click handler below asks next() again and so
    // emits doneRequested on exactly the page that says Done.
    const bool last = !topic.next().has_value();
    auto* forward = new QPushButton(last ? QStringLiteral("Done") : QStringLiteral("Next Topic"), this);
    forward->setObjectName(last ? QStringLiteral("doneTutorial") : QStringLiteral("nextTopic"));
    tint(forward, topic.accent());
    connect(forward, &QPushButton::clicked, this, [this] {
        if (const auto after = m_topic.next())
            Q_EMIT topicRequested(*after);
        else
            Q_EMIT doneRequested();
    });
    navigation->addWidget(forward);
    column->addLayout(navigation);

    // Connected last, when the slot and the dots that the handlers use exist. isRunning tells the
    // slot whether to keep its fade or end it.
    connect(m_slide, &SpringProgress::changed, this,
            [this] { m_slot->setSlide(m_slide->value(), m_slide->isRunning()); });
    // Sets the exact end state whatever the last step's value was: demonstration in place, no
    // opacity effect, old picture released.
    connect(m_slide, &SpringProgress::finished, this, [this] { m_slot->setSlide(1, false); });
    connect(m_dots, &SpringProgress::changed, this, [this] { m_progressDots->setProgress(m_dots->value()); });
}

// Called for each step of a slide, so an opacity effect already there is reused and only its value
// changes. A widget can hold one effect: setGraphicsEffect takes ownership of the new one and
// deletes one of another kind.
void fadeWidget(QWidget* widget, double opacity) {
    // The widget itself fades, so what moves in it is seen moving from its first frame on.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(fade);
    }
    fade->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

void endFade(QWidget* widget) {
    // Setting null deletes the effect. The type check leaves other effects alone and makes
    // repeated calls harmless.
    if (qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
}

double fadeOf(const QWidget* widget) {
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // A missing effect and one of another kind both fail the cast and count as fully shown.
    return fade ? fade->opacity() : 1;
}

void TutorialTopicPage::arriveFrom(TutorialTopic previous, const QPixmap& leavingDemonstration,
                                   int direction) {
    // The picture and the dots' start state go in before the springs start, so that the first step
    // already finds where it comes from. The page must be visible by now for the change to be
    // animated.
    m_slot->slideFrom(leavingDemonstration, direction);
    m_progressDots->setArrival(previous, 0);
    if (isVisible()) {
        m_slide->start(0.4, 0.84);
        m_dots->start(0.25, 0.78);
    } else {
        // On a hidden page the end state is set at once: the picture just handed over is dropped
        // again, and progress 1 makes the dots ignore the previous topic.
        m_slot->setSlide(1, false);
        m_progressDots->setArrival(previous, 1);
    }
}

// Complements arriveFrom, which starts no spring on a hidden page: this handles a page that is
// hidden while its springs still run.
void TutorialTopicPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing moves where nobody sees it.
    m_slide->finish();
    m_dots->finish();
}

void TutorialTopicPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    MockPaint::roundedRect(painter, page, 24, QColor(255, 255, 255, 237),
                           TutorialColors::withOpacity(m_topic.accent(), 0.24));
}
