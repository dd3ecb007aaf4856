/*
 * Turns key combinations into passive X11 grabs on the root windows and reports their presses as a
 * signal. grab() translates key code and flags, requests one grab per lock-key variant and records
 * them in m_grabs only when the server accepted them all; nativeEventFilter() then matches key
 * presses against that list. A changed keyboard mapping is only announced: the recorded grabs stay
 * as they are until ungrabAll() and grab() are called again.
 */
#include "platform_ui/GlobalHotkeys.h"

#include "platform/KeyCodeMap.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
constexpr quint32 macShift = 0x20000;
constexpr quint32 macControl = 0x40000;
constexpr quint32 macOption = 0x80000;
constexpr quint32 macCommand = 0x100000;
// The modifiers that tell one combination from another. The filter masks both sides with this
// before comparing, which drops the lock bits.
constexpr quint16 matchedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t scrollLockSym = 0xff14;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QList<xcb_window_t> roots(xcb_connection_t* c) {
    QList<xcb_window_t> found;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        found.append(it.data->root);
    return found;
}

// XCB allocates replies with malloc, so they must go back through free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;

// The modifier bit a lock key sits on now, 0 when it sits on none: the first modifier that one of the key
// codes producing the symbol (in any column of the keyboard mapping) is mapped to.
quint16 modifierOf(const xcb_setup_t* setup, const xcb_get_keyboard_mapping_reply_t* keyboard,
                   const xcb_get_modifier_mapping_reply_t* modifiers, xcb_keysym_t sym) {
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keyboard);
    const int symbolCount = xcb_get_keyboard_mapping_keysyms_length(keyboard);
    const int perCode = keyboard->keysyms_per_keycode;
    // The table is flat, perCode symbols per key code, starting at min_keycode. With min_keycode 8
    // and 7 columns, key code 77 covers the entries from (77 - 8) * 7 = 483 up to 489. Key code 0
    // marks an unused slot in the modifier mapping.
    const auto produces = [&](xcb_keycode_t key) {
        const int first = (int(key) - setup->min_keycode) * perCode;
        if (key == 0 || key < setup->min_keycode || perCode <= 0 || first + perCode > symbolCount)
            return false;
        return std::find(symbols + first, symbols + first + perCode, sym) != symbols + first + perCode;
    };
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers);
    const int perModifier = modifiers->keycodes_per_modifier;
    // X orders the modifiers Shift, Lock, Control, Mod1 to Mod5, so index 4 yields 0x10, the Mod2
    // bit.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (produces(keys[modifier * perModifier + i]))
                return quint16(1u << modifier);
        }
    }
    return 0;
}
} // namespace

GlobalHotkeys& GlobalHotkeys::shared() {
    // Never deleted, so no destructor runs at exit, when the application object is already gone.
    static GlobalHotkeys* hotkeys = new GlobalHotkeys;
    return *hotkeys;
}

GlobalHotkeys::GlobalHotkeys(QObject* parent)
    : QObject(parent) {
    if (isAvailable())
        qApp->installNativeEventFilter(this);
}

GlobalHotkeys::~GlobalHotkeys() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrabAll();
}

bool GlobalHotkeys::isAvailable() {
    return connection() != nullptr;
}

QList<quint16> GlobalHotkeys::lockVariants() {
    xcb_connection_t* c = connection();
    quint16 numLock = 0;
    quint16 scrollLock = 0;
    if (c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        // Both requests are sent before either reply is awaited, which saves a round trip.
        const auto keyboardAsked = xcb_get_keyboard_mapping(
            c, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1));
        const auto modifiersAsked = xcb_get_modifier_mapping(c);
        const Reply<xcb_get_keyboard_mapping_reply_t> keyboard(
            xcb_get_keyboard_mapping_reply(c, keyboardAsked, nullptr), &free);
        const Reply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(c, modifiersAsked, nullptr), &free);
        if (keyboard && modifiers) {
            numLock = modifierOf(setup, keyboard.get(), modifiers.get(), numLockSym);
            scrollLock = modifierOf(setup, keyboard.get(), modifiers.get(), scrollLockSym);
        }
    }
    const quint16 locks[] = {XCB_MOD_MASK_LOCK, numLock, scrollLock};
    QList<quint16> variants{0};
    for (const quint16 lock : locks) {
        // A lock sitting on a matched modifier is left out, since adding its bit would grab a
        // different combination.
        if (lock == 0 || (lock & matchedModifiers))
            continue;
        // Each lock doubles the list; n is fixed beforehand so that entries appended here are not
        // combined again. With Lock 0x02 and NumLock 0x10, {0} becomes {0, 0x02} and then {0,
        // 0x02, 0x10, 0x12}. Locks sharing one bit add nothing twice.
        for (qsizetype i = 0, n = variants.size(); i < n; ++i) {
            if (!variants.contains(variants[i] | lock))
                variants.append(variants[i] | lock);
        }
    }
    return variants;
}

bool GlobalHotkeys::grab(quint32 identifier, quint32 macKeyCode, quint32 macModifierFlags) {
    xcb_connection_t* c = connection();
    const std::optional<quint32> keycode = KeyCodeMap::x11KeyCode(macKeyCode);
    // X key codes fit in one byte and Grab stores them so; a larger value fails here instead of
    // being truncated.
    if (!c || !keycode || *keycode > 255)
        return false;
    quint16 modifiers = 0;
    if (macModifierFlags & macShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (macModifierFlags & macControl)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (macModifierFlags & macOption)
        modifiers |= XCB_MOD_MASK_1;
    if (macModifierFlags & macCommand)
        modifiers |= XCB_MOD_MASK_4;

    // Send every request first, then collect the answers: one round trip per combination.
    QList<xcb_void_cookie_t> cookies;
    QList<Grab> grabs;
    for (const xcb_window_t root : roots(c)) {
        for (const quint16 lock : lockVariants()) {
            grabs.append(Grab{identifier, quint8(*keycode), quint16(modifiers | lock)});
            cookies.append(xcb_grab_key_checked(c, 1, root, modifiers | lock, xcb_keycode_t(*keycode),
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    // Runs on after a refusal, because each entry's own outcome decides whether it must be
    // released below. Identifier 0 marks an entry the server did not grant.
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookies[i])) {
            refused = true;
            free(error);
            grabs[i].identifier = 0;
        }
    }
    // All or nothing: if one of four variants is refused, the other three are released and none of
    // them enters m_grabs.
    for (const Grab& g : std::as_const(grabs)) {
        if (g.identifier == 0)
            continue;
        if (refused)
            ungrab(g);
        else
            m_grabs.append(g);
    }
    xcb_flush(c);
    return !refused;
}

// Callers have already checked that there is a connection. Ungrabbing on a root where the
// combination is not held has no effect.
void GlobalHotkeys::ungrab(const Grab& grab) {
    xcb_connection_t* c = connection();
    for (const xcb_window_t root : roots(c))
        xcb_ungrab_key(c, grab.keycode, root, grab.modifiers);
}

void GlobalHotkeys::ungrabAll() {
    xcb_connection_t* c = connection();
    if (!c) {
        m_grabs.clear();
        return;
    }
    for (const Grab& g : std::as_const(m_grabs))
        ungrab(g);
    m_grabs.clear();
    // The release of a key still down may no longer arrive, and a leftover entry would make its
    // next press pass for a repeat.
    m_held.clear();
    xcb_flush(c);
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; without it the plain event type
    // remains.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        // The state also carries lock and mouse button bits: Control with NumLock on Mod2 arrives
        // as 0x14 and compares as 0x04.
        const quint16 state = press->state & matchedModifiers;
        for (const Grab& g : std::as_const(m_grabs)) {
            if (g.keycode != press->detail || (g.modifiers & matchedModifiers) != state)
                continue;
            // X repeats a held key either as presses alone or as release-press pairs with one time.
            const bool repeat =
                m_held.contains(press->detail) || m_releaseTimes.value(press->detail, 0) == press->time;
            m_held.insert(press->detail);
            if (!repeat)
                Q_EMIT activated(g.identifier);
            // Consumes the press, so Qt does not deliver it to a widget. Leaving at once also
            // keeps the loop off m_grabs, which a slot may just have changed.
            return true;
        }
        return false;
    }
    case XCB_KEY_RELEASE: {
        const auto* release = static_cast<const xcb_key_release_event_t*>(message);
        // Only keys held through a grab are timed. After a release at 5000, a press at 5000 is a
        // repeat and one at 5080 is a new press.
        if (m_held.remove(release->detail))
            m_releaseTimes.insert(release->detail, release->time);
        return false;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
        if (mapping->request == XCB_MAPPING_POINTER || m_mappingChangePending)
            return false;
        // One change arrives as several notifications; answer them once, after Qt has read them too.
        m_mappingChangePending = true;
        // The flag is reset before the signal, so a change that arrives while slots run is
        // announced again.
        QTimer::singleShot(0, this, [this] {
            m_mappingChangePending = false;
            Q_EMIT keyboardMappingChanged();
        });
        return false;
    }
    default:
        return false;
    }
}
