#pragma once

#include <QObject>

// Tells when the desktop's colours change while the program runs: the application palette changed
// (a switch between light and dark) or the platform theme did. Whatever paints with SystemColors reads
// them again on changed(), which comes once per turn of the event loop however many windows were told.
// Main thread; without a QGuiApplication it never fires.
class ColorSchemeWatcher final : public QObject {
    Q_OBJECT
public:
    static ColorSchemeWatcher& shared();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ColorSchemeWatcher(QObject* parent = nullptr);

    bool m_pending = false;
};
