/*
 * A double-click gives the field the focus and starts recording, which suspends the global hot
 * keys; key presses then go to handleRecordedKey() instead of the normal widget handling. That
 * method stores or clears the combination, tells the callback and ends the recording, or passes
 * the key over and goes on. Losing the focus, hiding, clicking again and destruction end it too,
 * through stopRecording(), which gives the hot keys back exactly once per recording. Painting and
 * the accessible name are both derived from the recording state, the held modifiers and the stored
 * combination.
 */
#include "hotkeys_ui/HotkeyRecorderField.h"

#include "hotkeys/HotkeyManager.h"
#include "platform/KeyCodeMap.h"
#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "settings/AppSettings.h"
#include "settings/AppTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// These codes are in the numbering that macKeyCodeOf() returns, not Qt key values or native scan
// codes.
constexpr quint32 deleteKey = 51;
constexpr quint32 forwardDeleteKey = 117;
constexpr quint32 escapeKey = 53;

// The keypad modifier is not carried over, so a keypad key pressed alone counts as having no
// modifier.
quint32 flagsOf(Qt::KeyboardModifiers modifiers) {
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KeyCombo::shiftFlag;
    if (modifiers & Qt::ControlModifier)
        flags |= KeyCombo::controlFlag;
    if (modifiers & Qt::AltModifier)
        flags |= KeyCombo::optionFlag;
    if (modifiers & Qt::MetaModifier)
        flags |= KeyCombo::commandFlag;
    return flags;
}

// The flag a modifier key itself stands for, so a press or release shows before the state reports it.
quint32 flagOfModifierKey(quint32 macKeyCode) {
    switch (macKeyCode) {
    case 56:
    case 60:
        return KeyCombo::shiftFlag;
    case 59:
    case 62:
        return KeyCombo::controlFlag;
    case 58:
    case 61:
        return KeyCombo::optionFlag;
    case 55:
    case 54:
        return KeyCombo::commandFlag;
    default:
        return 0;
    }
}

std::optional<quint32> macKeyCodeOf(const QKeyEvent* event) {
    // On X11 the key's position decides, whatever the layout prints on it.
    if (event->nativeScanCode() != 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
        return KeyCodeMap::macKeyCode(event->nativeScanCode());
    // Qt gives a digit the same key value on the keypad and in the main row, so the keypad bit is
    // passed along to tell them apart.
    return KeyCodeMap::macKeyCodeForQtKey(event->key(), event->modifiers() & Qt::KeypadModifier);
}
} // namespace

HotkeyRecorderField::HotkeyRecorderField(QWidget* parent)
    : QWidget(parent) {
    // A single click neither focuses nor records; Tab still reaches the field.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    Accessibility::setRole(this, QAccessible::HotkeyField);
    updateAccessibleName();
    connect(&AppSettings::shared(), &AppSettings::themeChanged, this, qOverload<>(&QWidget::update));
}

HotkeyRecorderField::~HotkeyRecorderField() {
    // A field destroyed while recording must still resume the grabs it suspended, or the global
    // hot keys would stay off.
    stopRecording();
}

// Does not call the change callback, so the owner can show a stored value without having it
// reported back as a user's change.
void HotkeyRecorderField::setCombo(const std::optional<KeyCombo>& combo) {
    m_combo = combo;
    updateAccessibleName();
    update();
}

void HotkeyRecorderField::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    update();
}

void HotkeyRecorderField::updateAccessibleName() {
    // Read in words: the symbols the field shows mean nothing spoken.
    if (m_isRecording)
        setAccessibleName(recordingText);
    else
        setAccessibleName(QStringLiteral("Shortcut: ") +
                          (m_combo ? m_combo->spokenText() : QStringLiteral("none")));
}

QString HotkeyRecorderField::displayedText() const {
    if (m_isRecording) {
        if (m_liveModifiers == 0)
            return recordingText;
        return KeyCombo::modifierText(m_liveModifiers) + QStringLiteral("\u2026");
    }
    return m_combo ? m_combo->displayText() : m_placeholder;
}

void HotkeyRecorderField::startRecording() {
    m_pendingRecordOnFocus = false;
    m_liveModifiers = 0;
    // A focus event and a double-click can both lead here for one recording. The test keeps the
    // suspend count at one, to match the single resume in stopRecording().
    if (!m_isRecording) {
        m_isRecording = true;
        updateAccessibleName();
        HotkeyManager::shared().suspendGrabs();
    }
    update();
}

void HotkeyRecorderField::stopRecording() {
    m_pendingRecordOnFocus = false;
    m_liveModifiers = 0;
    // May be called repeatedly: one ending often arrives by several ways, such as a lost focus
    // followed by endRecording(), and a second resume would take away a suspend that belongs to
    // another recorder.
    if (m_isRecording) {
        m_isRecording = false;
        updateAccessibleName();
        HotkeyManager::shared().resumeGrabs();
    }
    update();
}

void HotkeyRecorderField::endRecording() {
    clearFocus();
    // Clearing the focus of a field that never had it changes nothing by itself.
    stopRecording();
}

bool HotkeyRecorderField::event(QEvent* event) {
    // While recording, no shortcut of the window or the program takes the key first.
    if (event->type() == QEvent::ShortcutOverride && m_isRecording) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent() then records.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void HotkeyRecorderField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The flag is set by a double-click alone, so reaching the field with Tab does not start a
    // recording.
    if (m_pendingRecordOnFocus)
        startRecording();
    update();
}

void HotkeyRecorderField::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    stopRecording();
}

void HotkeyRecorderField::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopRecording();
}

void HotkeyRecorderField::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A click during recording cancels it and leaves the stored combination as it was.
    if (m_isRecording)
        endRecording();
}

void HotkeyRecorderField::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (m_isRecording) {
        endRecording();
        return;
    }
    // In an active window setFocus() delivers the focus event at once; that starts the recording
    // and clears the flag, so the test below does nothing. If the field already has the focus no
    // such event comes, and the flag is still set there.
    m_pendingRecordOnFocus = true;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A window that is not active yet gets the focus event only once it is; record already.
    if (m_pendingRecordOnFocus)
        startRecording();
    window()->activateWindow();
}

void HotkeyRecorderField::keyPressEvent(QKeyEvent* event) {
    if (!m_isRecording) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even if the key is passed over, so that Return or Escape does not reach a
    // surrounding dialog while recording.
    event->accept();
    handleRecordedKey(event);
}

void HotkeyRecorderField::keyReleaseEvent(QKeyEvent* event) {
    if (!m_isRecording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    const std::optional<quint32> code = macKeyCodeOf(event);
    const quint32 released = code ? flagOfModifierKey(*code) : 0;
    if (released == 0)
        return;
    // The event may still report the key being released, so its flag is taken out: with Shift and
    // Control held, letting Shift go leaves the control flag. Releases of other keys have returned
    // above.
    m_liveModifiers = (flagsOf(event->modifiers()) & ~released) & modifierMask;
    update();
}

bool HotkeyRecorderField::handleRecordedKey(QKeyEvent* event) {
    const std::optional<quint32> code = macKeyCodeOf(event);
    if (!code)
        return false;
    // Delete and Escape are tested before the modifiers are looked at, so they clear or cancel
    // even with modifiers held and can't be recorded themselves.
    if (*code == deleteKey || *code == forwardDeleteKey) {
        m_combo = std::nullopt;
        update();
        // The callback runs before endRecording(): if it stores the change in the settings, the
        // registration pass made by the last resume already reads the new value. The same order
        // holds for a new combination below.
        if (m_onComboChanged)
            m_onComboChanged(std::nullopt);
        endRecording();
        return true;
    }
    if (*code == escapeKey) {
        endRecording();
        return true;
    }
    const quint32 modifiers = flagsOf(event->modifiers()) & modifierMask;
    // A modifier alone changes just the live display. With Control held, pressing Shift shows
    // both, even if the event does not report Shift yet.
    if (KeyCombo::isModifierKey(*code)) {
        m_liveModifiers = (modifiers | flagOfModifierKey(*code)) & modifierMask;
        update();
        return false;
    }
    // A letter alone is passed over and recording goes on; the same letter with Control is stored
    // with the control flag, and a function key is stored with no flags.
    if (modifiers == 0 && !KeyCombo::isFunctionKey(*code))
        return false;
    const KeyCombo combo{*code, modifiers};
    setCombo(combo);
    if (m_onComboChanged)
        m_onComboChanged(combo);
    endRecording();
    return true;
}

void HotkeyRecorderField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the outline on pixel centres, so a one-pixel line stays sharp and
    // is not cut off at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(r, 6, 6);
    const QColor accent = SystemColors::accent();
    QColor fill = m_isRecording ? accent : SystemColors::controlBackground();
    if (m_isRecording)
        fill.setAlphaF(0.08f);
    painter.fillPath(outline, fill);
    painter.setPen(m_isRecording ? QPen(accent, 1.5) : QPen(SystemColors::separator(), 1.0));
    painter.drawPath(outline);

    QColor color;
    QFont::Weight weight = QFont::Normal;
    if (m_isRecording) {
        color = m_liveModifiers == 0 ? SystemColors::secondaryLabel() : accent;
    } else if (m_combo) {
        color = SystemColors::label();
        weight = QFont::DemiBold;
    } else {
        color = SystemColors::tertiaryLabel();
    }
    // Sizes of the platform's points are pixels here.
    QFont font = AppThemes::nsFont(AppSettings::shared().theme(), 12, weight);
    font.setPixelSize(12);
    const QRectF box = r.adjusted(8, 0, -8, 0);
    // This desktop's fonts run wider than the ones the field was drawn for: shrink a little before
    // cutting the text short.
    for (int px = 11; px >= 10 && QFontMetricsF(font).horizontalAdvance(displayedText()) > box.width(); --px)
        font.setPixelSize(px);
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    // Cuts the text only if it is still too wide at 10 pixels, the smallest size the loop tries.
    const QString text = metrics.elidedText(displayedText(), Qt::ElideRight, box.width());
    const qreal h = metrics.height();
    // The top is rounded to a whole pixel to keep the text steady. In a field 26 high the centre
    // is at 13, so a 15-pixel line starts at 5.5, rounded to 6.
    const QRectF line(box.left(), std::round(r.center().y() - h / 2), box.width(), std::max(h, box.height()));
    painter.drawText(QRectF(line.left(), line.top(), line.width(), h), Qt::AlignHCenter | Qt::AlignTop, text);
}
