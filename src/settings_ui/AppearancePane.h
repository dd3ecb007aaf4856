#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class ThemeSwatch;

// The Appearance tab: the theme tiles and the shelves' layout and size.
class AppearancePane final : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePane(QWidget* parent = nullptr);

    const QList<ThemeSwatch*>& swatches() const { return m_swatches; }

private:
    void refresh();

    QList<ThemeSwatch*> m_swatches;
    QButtonGroup* m_layout;
    QButtonGroup* m_size;
};
