#pragma once

#include "settings/KeyCombo.h"

#include <QWidget>

#include <functional>
#include <optional>

class HotkeyRecorderField;
class QToolButton;
class QVariantAnimation;

// The recorder as the settings show it: the field, and beside it a clear button while a combination is
// set. Bound to a combination through a getter and a setter; what the user records or clears goes to
// the setter, and refresh() shows the getter's value again (never while the field records).
class HotkeyRecorderView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString clearToolTip = QStringLiteral("Clear hotkey");

    struct Binding {
        std::function<std::optional<KeyCombo>()> get;
        std::function<void(std::optional<KeyCombo>)> set;
    };

    HotkeyRecorderView(Binding binding, const QString& placeholder, QWidget* parent = nullptr);

    void refresh();
    HotkeyRecorderField* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }

private:
    void showClearButton(bool shown, bool animated);
    void settleClearButton();
    void applyAppearance();

    Binding m_binding;
    HotkeyRecorderField* m_field;
    QToolButton* m_clear;
    QVariantAnimation* m_animation;
    bool m_clearShown = false;
};
