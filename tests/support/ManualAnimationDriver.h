#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

// Moves every Qt animation by hand, so painted results can be checked once a move has ended, and a
// window settled on a test's clock is not still moving on the wall clock.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_elapsed; }
    void step(qint64 ms) {
        for (qint64 t = 0; t < ms; t += 16) {
            // Qt starts new animations through queued calls, two deep.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            m_elapsed += 16;
            advance();
        }
    }

private:
    qint64 m_elapsed = 0;
};
