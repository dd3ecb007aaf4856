#pragma once

#include <QObject>
#include <QPointer>

// The application's delegate: launch, activation, reopen and quit.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Absent until launching has finished.
    static AppDelegate* shared();

    // Set once termination was accepted; shelf windows closing then stay recorded as open.
    bool isTerminating() const { return m_isTerminating; }

private:
    static QPointer<AppDelegate> s_shared;
    bool m_isTerminating = false;
};
