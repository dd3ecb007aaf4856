/*
 * Builds the theme tiles and two radio groups, and keeps them in step with the shared AppSettings.
 * A click writes only to the settings; their change signals then run refresh(), which sets the
 * selection on the controls. A change made elsewhere therefore reaches the pane by the same path
 * as a click.
 */
#include "settings_ui/AppearancePane.h"

#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/ThemeSwatch.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QVBoxLayout>

AppearancePane::AppearancePane(QWidget* parent)
    : QWidget(parent) {
    using namespace SettingsForm;
    setObjectName(QStringLiteral("appearancePane"));
    QVBoxLayout* column = makePane(this);
    AppSettings& settings = AppSettings::shared();

    QVBoxLayout* theme = addSection(column, QStringLiteral("Theme"), QStringLiteral("themeSection"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setVerticalSpacing(12);
    int columnIndex = 0;
    for (const AppTheme value : allCases<AppTheme>()) {
        auto* swatch = new ThemeSwatch(value);
        // The value is captured by copy because the handler outlives the loop variable.
        connect(swatch, &ThemeSwatch::clicked, this, [value] { AppSettings::shared().setTheme(value); });
        grid->addWidget(swatch, 0, columnIndex, Qt::AlignHCenter);
        grid->setColumnStretch(columnIndex, 1);
        grid->setColumnMinimumWidth(columnIndex, 10);
        ++columnIndex;
        m_swatches.append(swatch);
    }
    theme->addLayout(grid);

    QVBoxLayout* style = addSection(column, QStringLiteral("Shelf Style"));
    m_layout = radioGroup(style, QStringLiteral("Layout:"), {QStringLiteral("List"), QStringLiteral("Grid")},
                          QStringLiteral("shelfLayout"));
    m_size = radioGroup(style, QStringLiteral("Size:"), {QStringLiteral("Compact"), QStringLiteral("Large")},
                        QStringLiteral("shelfSize"));
    // Ids follow the order of the texts: 0 is List and 1 is Grid. idClicked comes from user
    // clicks, not from setChecked(), so refresh() causes no write back.
    connect(m_layout, &QButtonGroup::idClicked, this, [](int id) {
        AppSettings::shared().setShelfLayout(id == 1 ? ShelfLayout::grid : ShelfLayout::list);
    });
    connect(m_size, &QButtonGroup::idClicked, this, [](int id) {
        AppSettings::shared().setShelfSize(id == 1 ? ShelfSize::large : ShelfSize::compact);
    });

    for (auto signal :
         {&AppSettings::themeChanged, &AppSettings::shelfLayoutChanged, &AppSettings::shelfSizeChanged})
        connect(&settings, signal, this, &AppearancePane::refresh);
    // Runs last because refresh() uses both button groups, which have no initialisers in the
    // class.
    refresh();
}

void AppearancePane::refresh() {
    const AppSettings& settings = AppSettings::shared();
    for (ThemeSwatch* swatch : m_swatches)
        swatch->setSelected(swatch->theme() == settings.theme());
    // The reverse of the id mapping in the click handlers; the two must change together.
    m_layout->button(settings.shelfLayout() == ShelfLayout::grid ? 1 : 0)->setChecked(true);
    m_size->button(settings.shelfSize() == ShelfSize::large ? 1 : 0)->setChecked(true);
}
