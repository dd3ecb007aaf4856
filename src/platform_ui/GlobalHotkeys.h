#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

// System-wide hot keys over X11: passive key grabs on the root window. A combination is given as a macOS
// key code and modifier flags (Option = Alt/Mod1, Command = Super/Mod4) and grabbed with every
// Lock/NumLock/ScrollLock variant, so a lit lock key does not disable it. Main thread only; does nothing
// where the application does not run on X11.
class GlobalHotkeys final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static GlobalHotkeys& shared();
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    static bool isAvailable();
    // False when the key has no X equivalent, or another client holds it (then nothing of it stays
    // grabbed).
    bool grab(quint32 identifier, quint32 macKeyCode, quint32 macModifierFlags);
    void ungrabAll();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // Once per press of a grabbed combination; a key held down does not repeat it.
    void activated(quint32 identifier);
    // The keyboard or modifier mapping changed: lock modifiers may sit elsewhere, grab again.
    void keyboardMappingChanged();

private:
    struct Grab {
        quint32 identifier;
        quint8 keycode;
        quint16 modifiers;
    };
    QList<quint16> lockVariants();
    void ungrab(const Grab& grab);

    QList<Grab> m_grabs;
    QSet<quint8> m_held;
    QHash<quint8, quint32> m_releaseTimes;
    bool m_mappingChangePending = false;
};
