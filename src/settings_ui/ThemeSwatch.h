#pragma once

#include "settings/AppTheme.h"

#include <QColor>
#include <QWidget>

// One theme's tile in the settings window: its colour, its mark (onyx dot, retro glyph), a check mark
// when chosen, and its name below. A click reports `clicked`; the pane decides what it means.
class ThemeSwatch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileWidth = 44;
    static constexpr int tileHeight = 36;

    explicit ThemeSwatch(AppTheme theme, QWidget* parent = nullptr);

    AppTheme theme() const { return m_theme; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    static QString label(AppTheme theme);
    // The colour a chosen tile's border and mark take.
    static QColor selectionColor(AppTheme theme);
    static qreal cornerRadius(AppTheme theme) { return theme == AppTheme::retro ? 0 : 8; }
    // The border's colour and width in the tile's present state.
    QColor borderColor() const;
    qreal borderWidth() const { return m_selected ? 2 : 1; }
    QColor checkmarkColor() const { return m_theme == AppTheme::light ? Qt::black : Qt::white; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppTheme m_theme;
    bool m_selected = false;
};
