#pragma once

#include "platform/Updater.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The updater's own window: names the new release, shows its notes as plain text and offers to open
// its download address (https only) in the browser. It downloads and runs nothing itself.
class UpdateWindow final : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    UpdateWindow(const AppcastItem& item, const QString& currentVersion, QWidget* parent = nullptr);

    // Opens the download address; QDesktopServices unless a test answers instead.
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    static QString plainReleaseNotes(const QString& notes);

private:
    void openDownload();

    QUrl m_downloadURL;
    UrlOpener m_opener;
    QLabel* m_heading;
    QLabel* m_detail;
    QPlainTextEdit* m_notes;
    QPushButton* m_download;
};
