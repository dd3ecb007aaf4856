/*
 * Builds the window for one found release and carries out its download button. The constructor
 * fills the labels and notes from the feed item and decides once whether the address may be
 * opened. A click then goes to `openDownload`, which hands the address to `m_opener` and closes
 * the window if that succeeds. Text from the feed is kept plain all the way, in the labels as in
 * the notes.
 */
#include "app_ui/UpdateWindow.h"

#include "platform_ui/Accessibility.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

UpdateWindow::UpdateWindow(const AppcastItem& item, const QString& currentVersion, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_downloadURL(item.downloadURL)
    , m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , m_heading(new QLabel(tr("Brimvale %1 is available.").arg(item.displayVersion()), this))
    , m_detail(new QLabel(tr("You have version %1.").arg(currentVersion), this))
    , m_notes(new QPlainTextEdit(this))
    , m_download(new QPushButton(tr("Open Download"), this)) {
    setObjectName(QStringLiteral("brimvale-update"));
    setWindowTitle(tr("Software Update"));
    Accessibility::setRole(this, QAccessible::Window);

    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_heading->setObjectName(QStringLiteral("heading"));
    // The version text comes from the feed, and a label left on its default would render anything
    // in it that looks like markup.
    m_heading->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);

    m_notes->setObjectName(QStringLiteral("releaseNotes"));
    m_notes->setAccessibleName(tr("Release Notes"));
    m_notes->setReadOnly(true);
    m_notes->setPlainText(plainReleaseNotes(item.releaseNotes));
    m_notes->setVisible(!m_notes->toPlainText().isEmpty());

    m_download->setObjectName(QStringLiteral("openDownload"));
    m_download->setDefault(true);
    m_download->setEnabled(m_downloadURL.scheme() == QLatin1StringView("https") &&
                           !m_downloadURL.host().isEmpty());
    auto* later = new QPushButton(tr("Later"), this);
    later->setObjectName(QStringLiteral("later"));

    connect(m_download, &QPushButton::clicked, this, &UpdateWindow::openDownload);
    connect(later, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(m_download);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_detail);
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);
    resize(480, m_notes->isVisible() ? 360 : 140);
}

QString UpdateWindow::plainReleaseNotes(const QString& notes) {
    // Feeds often carry HTML notes; they are shown as text only, never rendered.
    if (!Qt::mightBeRichText(notes))
        return notes.trimmed();
    QString text = QTextDocumentFragment::fromHtml(notes).toPlainText();
    // An image in the HTML leaves a placeholder character in the text. Removed before the trim, it
    // lets notes made of one image come out empty, and the constructor then hides the notes field.
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed();
}

void UpdateWindow::openDownload() {
    if (!m_download->isEnabled())
        return;
    // When nothing could open the address the window stays, so the user can try again.
    if (m_opener(m_downloadURL))
        close();
}
