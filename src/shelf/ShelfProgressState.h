#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The job state of one shelf window: whether a tool works on the shelf's files, how far it is, two
// short texts about it, and how to cancel it. Tools drive it; the rings only read it, except that a
// tap on a running ring cancels through it. Main thread only.
class ShelfProgressState final : public QObject {
    Q_OBJECT
public:
    class Phase final {
    public:
        enum class Case { running, idle, done, error };

        Phase() = default;
        // No fraction means indeterminate progress. The fraction is kept as given, never clamped.
        static Phase running(std::optional<double> percent) { return Phase(Case::running, percent); }
        static Phase idle() { return Phase(Case::idle, std::nullopt); }
        static Phase done() { return Phase(Case::done, std::nullopt); }
        static Phase error() { return Phase(Case::error, std::nullopt); }

        Case kind() const { return m_case; }
        bool isRunning() const { return m_case == Case::running; }
        std::optional<double> percent() const { return m_percent; }

        // Running phases are equal when both are indeterminate or both fractions are numerically
        // equal, so every new fraction is a change.
        bool operator==(const Phase& other) const {
            return m_case == other.m_case && m_percent == other.m_percent;
        }

    private:
        Phase(Case c, std::optional<double> percent)
            : m_case(c)
            , m_percent(percent) {}
        Case m_case = Case::idle;
        std::optional<double> m_percent;
    };

    using CancelHandler = std::function<void()>;

    // The return to idle after a failure.
    static constexpr int failureDisplayMs = 1500;

    explicit ShelfProgressState(QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    void setPhase(const Phase& phase);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QString fileCountLabel() const { return m_fileCountLabel; }
    void setFileCountLabel(const QString& text);
    QString etaString() const { return m_etaString; }
    void setEtaString(const QString& text);
    const CancelHandler& cancelHandler() const { return m_cancelHandler; }
    void setCancelHandler(CancelHandler handler) { m_cancelHandler = std::move(handler); }

    // A new job takes the state over in every phase; the earlier handler is dropped uncalled.
    void start(const QString& title, CancelHandler cancelHandler = {});
    // Reports apply only while a job runs.
    void update(double fraction, const QString& fileCountLabel, const QString& etaString);
    void setIndeterminate(const QString& fileCountLabel);
    void reset();
    // What a tap on a running ring does: the cancel handler when one is set, then idle at once, whatever
    // the handler does later.
    void cancel();
    // Shows the error, then returns to idle after failureDisplayMs unless something else has been
    // shown since.
    void fail();
    // Returns to idle after `ms` unless something else has been shown since, so a newer job that took
    // the state over in the meantime keeps its display and its cancel handler.
    void resetAfter(int ms);

Q_SIGNALS:
    void phaseChanged();
    void labelChanged();
    void fileCountLabelChanged();
    void etaStringChanged();

private:
    Phase m_phase;
    QString m_label;
    QString m_fileCountLabel;
    QString m_etaString;
    CancelHandler m_cancelHandler;
    // Counts the phases shown; a pending return to idle acts only on the error it was armed for.
    quint64 m_phaseEpoch = 0;
};
