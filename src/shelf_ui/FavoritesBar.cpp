/*
 * Keeps a shelf's row of favourites up to date: a star with a menu, a strip of buttons that
 * scrolls sideways, and a button that selects or deselects all files. Most signals lead to
 * refresh, which reads the shelf anew, gathers what the buttons depend on in a Look and compares
 * it with m_builtLook to decide what to tint, rebuild or lay out again. Shakes and wheel turns
 * bypass refresh and act on the buttons or the scroll position directly. shapeChanged tells
 * listeners that the bar's height changed or that the shelf gained its first file or lost its
 * last.
 */
#include "shelf_ui/FavoritesBar.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/LegibleColor.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FavoriteButton.h"
#include "shelf_ui/FavoriteMenus.h"
#include "shelf_ui/RingStyle.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfWindowTheme.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int rowSpacing = 6;
constexpr int buttonSpacing = 6;
// Free pixels above and below the buttons inside the strip.
constexpr int stripInset = 1;
constexpr int starSide = 18;

// Every file selected, and at least one file. A selection smaller than the shelf answers at once, so a
// large shelf is walked only when it may really be all selected.
bool everyFileSelected(const QList<ShelfFile>& files, const QSet<QUuid>& selected) {
    if (files.isEmpty() || selected.size() < files.size())
        return false;
    // Size alone does not settle it, as the selection may hold ids that are not in this list.
    return std::all_of(files.cbegin(), files.cend(),
                       [&](const ShelfFile& file) { return selected.contains(file.id); });
}
} // namespace

// The strip's content starts without a parent and gets its owner from setWidget below. The runner
// and the selection are used for as long as the bar lives and have to outlive it.
FavoritesBar::FavoritesBar(const QUuid& shelfID, FavoriteRunner& runner, ShelfSelection& selection,
                           QWidget* parent)
    : QWidget(parent)
    , m_shelfID(shelfID)
    , m_runner(runner)
    , m_selection(selection)
    , m_star(new QToolButton(this))
    , m_strip(new QScrollArea(this))
    , m_stripContent(new QWidget)
    , m_spacer(new QWidget(this))
    , m_selectAll(new QToolButton(this)) {
    setObjectName(QStringLiteral("favoritesBar"));

    const QString starHelp = QStringLiteral("Shelf favorites");
    m_star->setObjectName(QStringLiteral("favoritesStarButton"));
    m_star->setAutoRaise(true);
    m_star->setFocusPolicy(Qt::NoFocus);
    m_star->setToolTip(starHelp);
    m_star->setAccessibleName(starHelp);
    m_star->setFixedSize(starSide, starSide);
    m_star->setIconSize(QSize(12, 12));
    m_star->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_star, &QToolButton::clicked, this, [this] {
        // Made anew for each click and deleted on closing. popup returns at once, so a menu on the
        // stack would be gone before it could be used.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("favoritesStarMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu, &QMenu::aboutToShow, menu, [menu, id = m_shelfID] {
            menu->clear();
            FavoriteMenus::fillStarMenu(*menu, id);
        });
        menu->popup(m_star->mapToGlobal(QPoint(0, m_star->height())));
    });

    m_strip->setObjectName(QStringLiteral("favoritesStrip"));
    // Stays hidden until rebuildButtons has a button to put in it.
    m_strip->hide();
    m_strip->setFrameShape(QFrame::NoFrame);
    // The scroll bars are not drawn, but the horizontal one still holds the position that
    // eventFilter moves.
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // layoutStrip sizes the content itself, so it can grow wider than the strip and scroll.
    m_strip->setWidgetResizable(false);
    m_strip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripContent->setObjectName(QStringLiteral("favoritesStripContent"));
    m_stripContent->setAutoFillBackground(false);
    m_strip->setWidget(m_stripContent);
    // setWidget switches the content's background fill on, so it has to be switched off once more.
    m_stripContent->setAutoFillBackground(false);
    // A mouse wheel turns vertically; the strip only scrolls sideways.
    m_strip->viewport()->installEventFilter(this);

    m_spacer->setObjectName(QStringLiteral("favoritesSpacer"));
    // Takes the strip's place when there are no buttons and keeps the select button at the right
    // edge.
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_selectAll->setObjectName(QStringLiteral("favoritesSelectAllButton"));
    m_selectAll->setAutoRaise(true);
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    connect(m_selectAll, &QToolButton::clicked, this, [this] { toggleSelectAllFiles(m_allSelected); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(m_star, 0, Qt::AlignVCenter);
    row->addWidget(m_strip, 1, Qt::AlignVCenter);
    row->addWidget(m_spacer, 1);
    row->addWidget(m_selectAll, 0, Qt::AlignVCenter);

    if (ShelfManager* manager = ShelfManager::shared())
        connect(manager, &ShelfManager::shelvesChanged, this, &FavoritesBar::refresh);
    // These signals share one full refresh; comparing with m_builtLook keeps it from rebuilding
    // buttons whose favourites did not change.
    AppSettings& settings = AppSettings::shared();
    for (auto signal : {&AppSettings::showZipFeatureChanged, &AppSettings::showFlattenFeatureChanged,
                        &AppSettings::showBatchRenameFeatureChanged, &AppSettings::showConvertFeatureChanged,
                        &AppSettings::themeChanged})
        connect(&settings, signal, this, &FavoritesBar::refresh);
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this, &FavoritesBar::refresh);
    PresetStore& presets = PresetStore::shared();
    for (auto signal : {&PresetStore::archivePresetsChanged, &PresetStore::flattenPresetsChanged,
                        &PresetStore::renamePresetsChanged, &PresetStore::conversionPresetsChanged})
        connect(&presets, signal, this, &FavoritesBar::refresh);
    connect(&m_selection, &ShelfSelection::changed, this, &FavoritesBar::refresh);
    connect(&m_runner, &FavoriteRunner::stateChanged, this, &FavoritesBar::refresh);
    connect(&m_runner, &FavoriteRunner::feedbackChanged, this, &FavoritesBar::refresh);
    connect(&m_runner, &FavoriteRunner::shakeCountChanged, this, &FavoritesBar::shakeButton);
    refresh();
}

void FavoritesBar::followPixelRatio() {
    // The favourite buttons draw theirs as they paint; the star's is an icon made ahead.
    refresh();
}

void FavoritesBar::refresh() {
    // If the shelf cannot be read, the bar stays as it was.
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_shelfID).read();
    if (!shelf)
        return;

    const bool hasFiles = !shelf->files.isEmpty();
    // True when the visibility is wrong: hidden although there are files, or shown although there
    // are none.
    if (isHidden() == hasFiles)
        setVisible(hasFiles);
    if (hasFiles != m_hasFiles) {
        // Stored before the signal, so a listener that causes another refresh does not set it off
        // again.
        m_hasFiles = hasFiles;
        Q_EMIT shapeChanged();
    }

    m_allSelected = everyFileSelected(shelf->files, m_selection.selectedIDs());
    m_selectAll->setText(m_allSelected ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    m_selectAll->setAccessibleName(m_selectAll->text());

    const AppTheme theme = AppSettings::shared().theme();
    const bool systemDark = SystemColors::isDark();
    Look look;
    look.displayMode = shelf->favoriteButtonDisplayMode;
    look.theme = theme;
    look.dark =
        ShelfWindowTheme::isDark(ShelfWindowTheme::forTheme(theme, systemDark).colorScheme, systemDark);
    // The buttons keep the shelf's order. The star is filled for any favourite but the strip takes
    // just the runnable ones, so a filled star can stand without a strip.
    for (const ShelfFavoriteAction& favorite : shelf->favorites) {
        if (FavoriteNames::isFavoriteRunnable(favorite))
            look.runnable.append(favorite);
    }

    applyTint(look, !shelf->favorites.isEmpty());
    // A change of dark alone does not lay the strip out again; the buttons receive it with their
    // state.
    bool relayout =
        !m_builtLook || m_builtLook->displayMode != look.displayMode || m_builtLook->theme != look.theme;
    if (!m_builtLook || m_builtLook->runnable != look.runnable) {
        rebuildButtons(look);
        relayout = true;
    }
    // The call has to stand first: after a true relayout, the short circuit would skip it and
    // leave the buttons with their old states.
    if (applyButtonStates(look) || relayout)
        layoutStrip();
    // Replaced only now, because applyTint and the checks above compare against the look built
    // last.
    m_builtLook = look;
    // Comes last, since it needs the select button's new font and the strip height set by
    // layoutStrip.
    fitHeight();
}

// The bar is exactly as high as its tallest part, so the file area can place the files below it
// without waiting for a layout pass.
void FavoritesBar::fitHeight() {
    // With a star of 18, a select button of 16 and a strip of 26, the bar becomes 26 high. The
    // strip's maximum height is the one layoutStrip fixed, so it is right before any layout pass.
    int height = std::max(starSide, m_selectAll->sizeHint().height());
    if (!m_strip->isHidden())
        height = std::max(height, m_strip->maximumHeight());
    // Without this check, each refresh would emit shapeChanged even at an unchanged height.
    if (height == minimumHeight() && height == maximumHeight())
        return;
    setFixedHeight(height);
    Q_EMIT shapeChanged();
}

void FavoritesBar::applyTint(const Look& look, bool hasFavorites) {
    const QColor tint = FavoriteButton::favoritesTint(look.theme, look.dark);
    // The icon and style are made again only for the first look, a new theme or darkness, a star
    // that fills or empties, or a screen with another pixel ratio.
    if (!m_builtLook || m_builtLook->theme != look.theme || m_builtLook->dark != look.dark ||
        hasFavorites != m_starFilled || !qFuzzyCompare(devicePixelRatioF(), m_starRatio)) {
        m_starFilled = hasFavorites;
        m_starRatio = devicePixelRatioF();
        const QString symbol = hasFavorites ? QStringLiteral("star.fill") : QStringLiteral("star");
        m_star->setProperty("symbol", symbol);
        m_star->setIcon(SymbolImage::pixmap(symbol, QSize(12, 12), RingStyle::withOpacity(tint, 0.85),
                                            devicePixelRatioF()));

        // The bar is drawn on the window's fill, over a dark or a light desktop.
        const QColor ground = ShelfWindowTheme::forTheme(look.theme, SystemColors::isDark()).fill;
        m_selectAll->setFont(ShelfFonts::font(look.theme, 11));
        m_selectAll->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; "
                           "padding: 0px 2px; color: %1; }")
                .arg(LegibleColor::ink(RingStyle::withOpacity(tint, 0.8),
                                       {LegibleColor::overBlack(ground), LegibleColor::overWhite(ground)})
                         .name(QColor::HexArgb)));
    }
}

void FavoritesBar::rebuildButtons(const Look& look) {
    // Later, not now: the change may come from an item of an old button's own menu.
    for (FavoriteButton* old : std::as_const(m_buttons)) {
        // Hidden at once, because deletion waits for the event loop and the old buttons would stay
        // among the new ones until then.
        old->hide();
        old->deleteLater();
    }
    m_buttons.clear();
    for (const ShelfFavoriteAction& favorite : look.runnable) {
        auto* button =
            new FavoriteButton(m_shelfID, favorite, m_runner.shakeCount(favorite.id), m_stripContent);
        connect(button, &FavoriteButton::runRequested, &m_runner, &FavoriteRunner::runOrQueueFavorite);
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        m_buttons.append(button);
    }
    // One of the two is shown at a time, so the free width has one taker.
    m_strip->setVisible(!m_buttons.isEmpty());
    m_spacer->setVisible(m_buttons.isEmpty());
}

bool FavoritesBar::applyButtonStates(const Look& look) {
    bool resized = false;
    const std::optional<QUuid> running = m_runner.runningFavoriteID();
    for (FavoriteButton* button : std::as_const(m_buttons)) {
        const QUuid id = button->favorite().id;
        FavoriteButton::State state;
        state.displayMode = look.displayMode;
        state.theme = look.theme;
        state.dark = look.dark;
        // With nothing running the optional is empty and equals no id.
        state.running = running == id;
        state.feedback = m_runner.feedback(id);
        state.position = m_runner.runOrderPosition(id);
        // The spinner takes the symbol's place, or joins a bare name.
        resized = resized || state.running != button->state().running;
        // Set after the comparison above, which needs the button's previous state.
        button->setState(state);
    }
    return resized;
}

void FavoritesBar::layoutStrip() {
    int x = 0;
    int height = 0;
    // A first pass finds the tallest button, so the second can align them all at the bottom:
    // heights of 20 and 24 give tops of 5 and 1.
    for (FavoriteButton* button : std::as_const(m_buttons)) {
        const QSize size = button->sizeHint();
        height = std::max(height, size.height());
    }
    for (FavoriteButton* button : std::as_const(m_buttons)) {
        const QSize size = button->sizeHint();
        button->setGeometry(x, stripInset + (height - size.height()), size.width(), size.height());
        // Neighbouring capsules stand buttonSpacing apart; the overhangs around them overlap.
        x += size.width() - 2 * FavoriteButton::sideOverhang + buttonSpacing;
    }
    // Takes back the step after the last button. With widths of 50 and 40 and an overhang of 2,
    // say, the second button starts at 52, x ends at 94, and the width is 94 - 6 + 4 = 92, exactly
    // the second button's right edge.
    const int width = m_buttons.isEmpty() ? 0 : x - buttonSpacing + 2 * FavoriteButton::sideOverhang;
    m_stripContent->resize(width, height + 2 * stripInset);
    // Without buttons this is just the two insets, which fitHeight ignores because the strip is
    // hidden.
    m_strip->setFixedHeight(height + 2 * stripInset);
}

void FavoritesBar::shakeButton(const QUuid& favoriteID) {
    // An id without a button, such as that of a favourite that is not runnable, shakes nothing.
    for (FavoriteButton* button : std::as_const(m_buttons)) {
        if (button->favorite().id == favoriteID)
            button->shakeTo(m_runner.shakeCount(favoriteID));
    }
}

void FavoritesBar::toggleSelectAllFiles(bool allSelected) {
    if (allSelected) {
        // Empties the whole selection, including ids that do not belong to this shelf's files.
        m_selection.setSelectedIDs({});
        return;
    }
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_shelfID).read();
    if (!shelf)
        return;
    // Starts from the present selection, so ids already in it stay selected.
    QSet<QUuid> ids = m_selection.selectedIDs();
    ids.reserve(shelf->files.size());
    for (const ShelfFile& file : shelf->files)
        ids.insert(file.id);
    // Set in one call, since a change of the selection leads to a refresh of the bar.
    m_selection.setSelectedIDs(ids);
}

bool FavoritesBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A wheel event with a sideways part is left to the scroll area.
        if (delta.x() == 0 && delta.y() != 0) {
            QScrollBar* bar = m_strip->horizontalScrollBar();
            // A common wheel notch of 120 moves the strip by 30 pixels, to the left when the wheel
            // turns away from the user. The scroll bar keeps the value within its range.
            bar->setValue(bar->value() - delta.y() / 4);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
