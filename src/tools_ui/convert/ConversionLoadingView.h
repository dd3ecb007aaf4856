#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What the conversion panel shows while it looks for media: a spinner and "Scanning files" with dots
// that grow every 0.4 s. Its ticks come from the shared Scheduler.
class ConversionLoadingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 400;

    explicit ConversionLoadingView(QWidget* parent = nullptr);

    QString dots() const { return m_dots; }
    QString text() const;
    void tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void schedule();

    QString m_dots;
    QLabel* m_label = nullptr;
    QWidget* m_spinner = nullptr;
    bool m_started = false;
    int m_spin = 0;
};
