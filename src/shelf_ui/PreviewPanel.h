#pragma once

#include "shelf/PreviewContent.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

// Our Quick Look: one floating panel that previews a list of files one at a time; the arrow keys go
// through the list, Space and Escape close it.
class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget* parent = nullptr);

    void setItems(const QList<QUrl>& urls, int index);
    const QList<QUrl>& items() const { return m_urls; }
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    // What the panel shows now; empty until the current file's content has loaded.
    std::optional<PreviewContent::Kind> shownKind() const { return m_shownKind; }

Q_SIGNALS:
    void contentShown();
    // Hidden by any means: its Close button, a key, or another request.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void present(const PreviewContent& content);

    QList<QUrl> m_urls;
    int m_index = 0;
    quint64 m_generation = 0;
    std::optional<PreviewContent::Kind> m_shownKind;
    QLabel* m_title;
    QLabel* m_position;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    QStackedWidget* m_pages;
    QLabel* m_image;
    QPlainTextEdit* m_text;
    QWidget* m_summary;
    QLabel* m_summaryIcon;
    QLabel* m_summaryName;
    QLabel* m_summaryKind;
    QLabel* m_summarySize;
    QLabel* m_summaryDate;
};
