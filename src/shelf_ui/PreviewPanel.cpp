/*
 * Shows one file of a list at a time on one of three stacked pages: image, text or summary. The
 * buttons, the keys and setItems() all go through setCurrentIndex(), which updates the header and
 * calls load(). Loading runs apart through DetachedWork and comes back as a queued call to
 * present(), which fills a page and emits contentShown(). A generation number ties each result to
 * its request, so a late result cannot replace a newer file.
 */
#include "shelf_ui/PreviewPanel.h"

#include "platform/DetachedWork.h"
#include "platform_ui/Accessibility.h"
#include "settings/AppSettings.h"
#include "shelf_ui/FileIconCache.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr QSize panelSize(640, 520);

// The buttons refuse keyboard focus so that the arrow keys, Space and Escape keep reaching the
// panel's keyPressEvent(); a focused button would take Space as a click.
QToolButton* makeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* makeLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A name such as "<b>a</b>" has to appear as typed; left to itself, QLabel would detect it as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

// Builds the header and the three pages, with no file chosen yet. Qt::Tool makes the panel a
// window of its own even when it has a parent.
PreviewPanel::PreviewPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("previewPanel"));
    setWindowTitle(QStringLiteral("Quick Look"));
    Accessibility::setRole(this, QAccessible::Window);
    resize(panelSize);

    // File names are names, never markup.
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("previewPosition"));
    m_position->setTextFormat(Qt::PlainText);
    m_previous = makeButton(QStringLiteral("previewPrevious"), QStringLiteral("◀"), this);
    // makeButton() used the arrow glyph as tooltip and accessible name; words replace it for both
    // arrow buttons.
    m_previous->setToolTip(QStringLiteral("Previous"));
    m_previous->setAccessibleName(QStringLiteral("Previous"));
    m_next = makeButton(QStringLiteral("previewNext"), QStringLiteral("▶"), this);
    m_next->setToolTip(QStringLiteral("Next"));
    m_next->setAccessibleName(QStringLiteral("Next"));
    m_close = makeButton(QStringLiteral("previewClose"), QStringLiteral("Close"), this);
    // Stepping past either end needs no check here, since setCurrentIndex() clamps the index.
    connect(m_previous, &QToolButton::clicked, this, [this] { setCurrentIndex(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentIndex(m_index + 1); });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);

    auto* header = new QHBoxLayout;
    header->addWidget(m_previous);
    header->addWidget(m_next);
    header->addWidget(m_title, 1);
    header->addWidget(m_position);
    header->addWidget(m_close);

    m_pages = new QStackedWidget(this);
    m_image = makeLabel(QStringLiteral("previewImage"), m_pages);
    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("previewText"));
    m_text->setReadOnly(true);
    // With focus, the text view would handle the arrow keys itself and they would not step through
    // the files.
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_summary = new QWidget(m_pages);
    m_summary->setObjectName(QStringLiteral("previewSummary"));
    auto* summary = new QVBoxLayout(m_summary);
    summary->addStretch(1);
    m_summaryIcon = makeLabel(QStringLiteral("summaryIcon"), m_summary);
    m_summaryName = makeLabel(QStringLiteral("summaryName"), m_summary);
    QFont nameFont = m_summaryName->font();
    nameFont.setBold(true);
    m_summaryName->setFont(nameFont);
    m_summaryName->setWordWrap(true);
    m_summaryKind = makeLabel(QStringLiteral("summaryKind"), m_summary);
    m_summarySize = makeLabel(QStringLiteral("summarySize"), m_summary);
    m_summaryDate = makeLabel(QStringLiteral("summaryDate"), m_summary);
    for (QLabel* label : {m_summaryIcon, m_summaryName, m_summaryKind, m_summarySize, m_summaryDate})
        summary->addWidget(label);
    summary->addStretch(1);
    m_pages->addWidget(m_image);
    m_pages->addWidget(m_text);
    m_pages->addWidget(m_summary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(header);
    layout->addWidget(m_pages, 1);
}

void PreviewPanel::setItems(const QList<QUrl>& urls, int index) {
    m_urls = urls;
    // No valid index equals -1, so the new list is loaded even when its index is the one already
    // shown. With an empty list the index stays at -1 and no load starts.
    m_index = -1;
    setCurrentIndex(index);
}

// Clamps instead of wrapping round: in a list of three, 3 becomes 2 and -1 becomes 0. At an end
// the result equals the current index, so a further key press returns before it reloads the same
// file.
void PreviewPanel::setCurrentIndex(int index) {
    if (m_urls.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_urls.size()) - 1);
    if (index == m_index)
        return;
    m_index = index;
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < m_urls.size());
    m_position->setVisible(m_urls.size() > 1);
    m_position->setText(QStringLiteral("%1 of %2").arg(m_index + 1).arg(m_urls.size()));
    m_title->setText(m_urls[m_index].fileName());
    m_text->setAccessibleName(m_urls[m_index].fileName());
    load();
}

// Starts loading the current file and returns at once. The old page stays visible until present()
// runs, while shownKind() is already empty.
void PreviewPanel::load() {
    const quint64 generation = ++m_generation;
    m_shownKind.reset();
    const QString path = m_urls[m_index].toLocalFile();
    // A panel not shown yet has not been laid out, and its pages would measure a default size.
    layout()->activate();
    // An empty page area falls back to the panel's initial size, so the loader is not given a size
    // of zero.
    const QSize fit = m_pages->size().isEmpty() ? panelSize : m_pages->size();
    QPointer<PreviewPanel> self(this);
    DetachedWork::start([self, generation, path, fit] {
        // Asks for twice the page size in each direction, 1280 x 1040 for a fit of 640 x 520,
        // which leaves spare pixels for dense screens.
        PreviewContent content = PreviewContent::load(path, fit * 2);
        // The call is posted to the application object because the panel may be destroyed while
        // the file loads; self is tested when the call runs, on the application's thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, content = std::move(content)] {
                // If file A started as generation 4 and file B as 5, A's result no longer matches
                // and is dropped, whichever finishes first.
                if (self && self->m_generation == generation)
                    self->present(content);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPanel::present(const PreviewContent& content) {
    const AppTheme theme = AppSettings::shared().theme();
    switch (content.kind) {
    case PreviewContent::Kind::image: {
        QPixmap pixmap = QPixmap::fromImage(content.image);
        // The pixel ratio shrinks the picture to fit without resampling it here: 1200 x 800 pixels
        // on a 600 x 500 page give ratios 2 and 1.6, and the larger one shows it at 600 x 400. The
        // lower bound of 1 keeps small pictures from being enlarged.
        pixmap.setDevicePixelRatio(std::max(1.0, std::max(qreal(pixmap.width()) / m_pages->width(),
                                                          qreal(pixmap.height()) / m_pages->height())));
        m_image->setPixmap(pixmap);
        m_pages->setCurrentWidget(m_image);
        break;
    }
    case PreviewContent::Kind::text: {
        m_text->setFont(AppThemes::monospacedFont(theme, 11));
        m_text->setPlainText(content.text);
        m_pages->setCurrentWidget(m_text);
        break;
    }
    case PreviewContent::Kind::summary:
        m_summaryIcon->setPixmap(FileIconCache::pixmap(content.mimeName, 128, devicePixelRatioF()));
        m_summaryName->setText(content.name);
        m_summaryKind->setText(content.kindText);
        m_summarySize->setText(content.sizeText);
        m_summaryDate->setText(content.dateText);
        m_pages->setCurrentWidget(m_summary);
        break;
    }
    // Set before the signal, so a slot of contentShown() that asks shownKind() gets the new kind.
    m_shownKind = content.kind;
    emit contentShown();
}

void PreviewPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hide events come from the window system, for instance when the window is
    // minimised; they do not count as closing the panel.
    if (!event->spontaneous())
        emit closed();
}

void PreviewPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setCurrentIndex(m_index - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentIndex(m_index + 1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        hide();
        break;
    default:
        // QWidget decides whether it takes any other key, and the return keeps the accept() below
        // from overruling it.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
