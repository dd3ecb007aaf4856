#pragma once

#include "settings/KeyCombo.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The field in which the user records a hot key: shows the combination as symbols and key name, starts
// recording on a double-click, takes the next key pressed with at least one modifier (or a function key
// alone), clears with Delete or Forward Delete and cancels with Escape. While it records, the global
// hot keys are released so that it sees every combination.
class HotkeyRecorderField final : public QWidget {
    Q_OBJECT
public:
    static inline const QString defaultPlaceholder = QStringLiteral("Double-click to record\u2026");
    static inline const QString recordingText = QStringLiteral("Press shortcut\u2026");
    // The modifier bits the field keeps: shift, control, option, command.
    static constexpr quint32 modifierMask = 0x1e0000;

    explicit HotkeyRecorderField(QWidget* parent = nullptr);
    ~HotkeyRecorderField() override;

    const std::optional<KeyCombo>& combo() const { return m_combo; }
    void setCombo(const std::optional<KeyCombo>& combo);
    const QString& placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& placeholder);
    // Told of every change the user makes: a new combination, or none after clearing.
    void setOnComboChanged(std::function<void(std::optional<KeyCombo>)> callback) {
        m_onComboChanged = std::move(callback);
    }

    bool isRecording() const { return m_isRecording; }
    quint32 liveModifiers() const { return m_liveModifiers; }
    // What the field shows now.
    QString displayedText() const;

    QSize sizeHint() const override { return {150, 26}; }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();
    void startRecording();
    void stopRecording();
    void endRecording();
    // Returns whether the key was taken (recording ends) or passed over (recording goes on).
    bool handleRecordedKey(QKeyEvent* event);

    std::optional<KeyCombo> m_combo;
    QString m_placeholder = defaultPlaceholder;
    std::function<void(std::optional<KeyCombo>)> m_onComboChanged;
    bool m_isRecording = false;
    quint32 m_liveModifiers = 0;
    bool m_pendingRecordOnFocus = false;
};
