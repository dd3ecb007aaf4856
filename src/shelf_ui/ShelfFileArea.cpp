/*
 * Shows the files of one shelf beneath an optional favourites row, and passes clicks, drags and
 * menu requests on to the selection and the file actions. The shelf is read afresh by its id;
 * reload hands its files to the model, and the view reports back through the callbacks set in
 * fileView. The view and the favourites row are made late, so code that uses them tests for null
 * first. Both are placed by hand, and whatever changes their heights also has to call
 * updateGeometry, so that the window asks for the size hints again.
 */
#include "shelf_ui/ShelfFileArea.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FavoritesBar.h"
#include "shelf_ui/QuickLook.h"
#include "shelf_ui/ShelfFileActions.h"
#include "shelf_ui/ShelfFileContextMenu.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows/ShelfGeometry.h"
#include "windows_ui/NonMovingView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

// The members are built in the order the class declares them: the selection has to come before the
// actions, the launcher and the model, which all receive it.
ShelfFileArea::ShelfFileArea(const QUuid& shelfID, QWidget* parent)
    : QWidget(parent)
    , m_shelfID(shelfID)
    , m_selection(new ShelfSelection(this))
    , m_actions(new ShelfFileActions(shelfID, m_selection, this))
    , m_launcher(shelfID, m_selection,
                 [this]() -> ShelfProgressState* {
                     // Looked up at each call, because the area may not be inside its window yet
                     // when it is built; without a ShelfWindowView above it the launcher gets
                     // null.
                     auto* view = qobject_cast<ShelfWindowView*>(window());
                     return view ? view->shelfProgress() : nullptr;
                 })
    , m_model(new ShelfFileListModel(m_selection, this)) {
    setObjectName(QStringLiteral("shelfFileArea"));
    AppSettings& settings = AppSettings::shared();
    connect(&settings, &AppSettings::shelfLayoutChanged, this, &ShelfFileArea::applySettings);
    connect(&settings, &AppSettings::shelfSizeChanged, this, &ShelfFileArea::applySettings);
    connect(&settings, &AppSettings::themeChanged, this, &ShelfFileArea::applySettings);
    if (ShelfManager* manager = ShelfManager::shared())
        connect(manager, &ShelfManager::shelvesChanged, this, &ShelfFileArea::reload);
    reload();
}

// An empty shelf shows its drop zone instead: the list is made with the first file.
ShelfFileListView* ShelfFileArea::fileView() {
    // Later calls return the same view, so reload can ask for it at every change.
    if (m_view)
        return m_view;
    ShelfFileListView::Host host;
    host.onTap = [this](const QUuid& id, bool shift) { handleFileTapForShelf(id, shift); };
    host.onRemove = [this](const ShelfFile& file) { removeOneFile(file); };
    host.onQuickLook = [this](const ShelfFile& file) { QuickLook::quickLookFile(file, this); };
    host.onDraggedMoveOut = [this](const ShelfFile& file) { removeDraggedFile(file); };
    host.onMultiDragComplete = [this](const QList<ShelfFile>& files) { removeFilesFromShelf(files); };
    host.isSelected = [this](const QUuid& id) { return isFileSelected(id); };
    host.multiDragFiles = [this] { return multiDragFiles(); };
    host.onContextMenu = [this](const ShelfFile& file, const QPoint& globalPos) {
        showFileContextMenu(file, globalPos);
    };
    m_view = new ShelfFileListView(m_model, std::move(host), this);
    // The form of update without arguments repaints the whole viewport, so every visible row is
    // drawn against the new selection.
    connect(m_selection, &ShelfSelection::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    // Has to follow the assignment of m_view, as applySettings passes over a view that is still
    // null.
    applySettings();
    // Placed by hand: a layout would hold the area at least as high as a list view likes to be.
    placeChildren();
    // A child made after its parent has been shown stays hidden until it is shown itself.
    m_view->show();
    return m_view;
}

void ShelfFileArea::showFavoritesBarWhenNeeded(FavoriteRunner& runner) {
    // Remembered even when the shelf is still empty: reload tries again at each change of the
    // shelves and makes the row with the first file or favourite. A runner destroyed before then
    // reads as null, and no row is made.
    m_favoritesRunner = &runner;
    if (const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_shelfID).read())
        makeFavoritesBarIfNeeded(*shelf);
}

void ShelfFileArea::makeFavoritesBarIfNeeded(const Shelf& shelf) {
    if (m_favoritesRunner && !m_favoritesRow && (!shelf.files.isEmpty() || !shelf.favorites.isEmpty()))
        showFavoritesBar(*m_favoritesRunner);
}

void ShelfFileArea::showFavoritesBar(FavoriteRunner& runner) {
    // The flag catches a second call from the nested event loop below, at a time when
    // m_favoritesRow is still null.
    if (m_favoritesRow || m_makingFavoritesBar)
        return;
    m_makingFavoritesBar = true;
    // Making the bar may wait for the keychain in a nested event loop that lays this area out: the
    // row counts only once it is whole.
    auto* favoritesRow = new NonMovingView(this);
    favoritesRow->setObjectName(QStringLiteral("favoritesRow"));
    favoritesRow->hide();
    auto* row = new QHBoxLayout(favoritesRow);
    row->setContentsMargins(8, favoritesRowTopInset, 8, 0);
    row->setSpacing(6);
    // Made inside its row: the bar shows itself as it is made, and without a parent it would flash up as
    // a window of its own.
    auto* bar = new FavoritesBar(m_shelfID, runner, *m_selection, favoritesRow);
    row->addWidget(bar, 1, Qt::AlignVCenter);
    // Row and bar are published together, because favoritesRowHeight reads the bar as soon as
    // there is a row that is not hidden.
    m_favoritesRow = favoritesRow;
    m_favoritesBar = bar;
    m_makingFavoritesBar = false;
    // The row's height follows its buttons; the files below make way.
    const auto follow = [this] {
        // Visibility is set before placing, since a hidden row counts as height 0.
        m_favoritesRow->setVisible(m_favoritesBar->hasFiles());
        placeChildren();
        updateGeometry();
    };
    connect(m_favoritesBar, &FavoritesBar::shapeChanged, this, follow);
    follow();
}

int ShelfFileArea::favoritesRowHeight() const {
    // isHidden asks whether the row itself was hidden, not whether it is on screen, so the size
    // hints include the row before the window opens.
    if (!m_favoritesRow || m_favoritesRow->isHidden())
        return 0;
    // Takes the bar's maximum height as its real one: a bar of at most 28 gives a row of 4 + 28 =
    // 32.
    return favoritesRowTopInset + m_favoritesBar->maximumHeight();
}

void ShelfFileArea::placeChildren() {
    const int top = favoritesRowHeight();
    if (m_favoritesRow)
        m_favoritesRow->setGeometry(0, 0, width(), top);
    // An area 100 high under a row of 32 leaves the files 68; one lower than its row leaves them
    // 0, never a negative height.
    if (m_view)
        m_view->setGeometry(0, top, width(), std::max(0, height() - top));
}

QList<ShelfFile> ShelfFileArea::shelfFiles() const {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_shelfID).read();
    return shelf ? shelf->files : QList<ShelfFile>();
}

void ShelfFileArea::reload() {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_shelfID).read();
    // When the shelf has gone, the model and the view keep what they last showed.
    if (!shelf)
        return;
    makeFavoritesBarIfNeeded(*shelf);
    if (!shelf->files.isEmpty())
        fileView();
    const qsizetype before = m_model->files().size();
    ShelfManager* manager = ShelfManager::shared();
    // Asked only while the model is empty; once it holds files, later reloads of a shelf still
    // being read skip this.
    if (before == 0 && manager && manager->isReadingFiles(m_shelfID))
        m_model->reserve(manager->fileCount(m_shelfID));
    m_model->setFiles(shelf->files);
    // Scroll bar and height are worked out again only when the number of files differs, and after
    // setFiles, since both are taken from the new rows.
    if (before != shelf->files.size()) {
        applyIndicatorPolicy();
        updateGeometry();
    }
}

void ShelfFileArea::applyIndicatorPolicy() {
    if (!m_view)
        return;
    const bool grid = AppSettings::shared().shelfLayout() == ShelfLayout::grid;
    const int threshold = grid ? gridIndicatorThreshold : listIndicatorThreshold;
    // The count has to exceed the threshold: a list of 5 files has no bar and one of 6 has; a grid
    // of 9 has none and one of 10 has.
    const Qt::ScrollBarPolicy policy =
        m_model->rowCount() > threshold ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_view->verticalScrollBarPolicy() != policy) {
        m_view->setVerticalScrollBarPolicy(policy);
        m_view->restyle();
    }
}

void ShelfFileArea::applySettings() {
    if (m_view) {
        // Starts from no bar and decides again under the new layout: with 7 files, going from list
        // to grid takes the bar away, as 7 is above 5 but not above 9.
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        applyIndicatorPolicy();
        m_view->setShelfLayout(AppSettings::shared().shelfLayout());
        m_view->restyle();
    }
    // Needed without a view too, because the width follows the shelf size setting.
    updateGeometry();
}

void ShelfFileArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

// Files may have gone or changed while the rows were out of sight.
void ShelfFileArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing only sets the flag; each later one drops the model's probe results.
    if (std::exchange(m_shownBefore, true))
        m_model->forgetProbes();
}

QSize ShelfFileArea::sizeHint() const {
    const AppSettings& settings = AppSettings::shared();
    const int limit = settings.shelfLayout() == ShelfLayout::grid ? gridMaxHeight
                      : settings.shelfSize() == ShelfSize::large  ? largeListMaxHeight
                                                                  : compactListMaxHeight;
    // With a row of 32, grid content of 400 gives 32 + 252 = 284, and content of 100 gives 132.
    // Before the view exists the files count as 0.
    return {qRound(ShelfGeometry::shelfWidth(settings.shelfSize())),
            favoritesRowHeight() + std::min(limit, m_view ? m_view->contentHeight() : 0)};
}

QSize ShelfFileArea::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // Never more than the hint: a row of 32 over content of 150 gives 72, but over content of 30
    // it gives 62, the hint itself.
    return {hint.width(), std::min(hint.height(), favoritesRowHeight() + minimumFilesHeight)};
}

// --- Selection ---

bool ShelfFileArea::isFileSelected(const QUuid& id) const {
    return m_selection->isFileSelected(id);
}

void ShelfFileArea::handleFileTapForShelf(const QUuid& id, bool shiftHeld) {
    // The shelf is read at the click, so a shift range runs over the files as they are now.
    m_selection->handleFileTap(id, shelfFiles(), shiftHeld);
}

std::optional<QList<ShelfFile>> ShelfFileArea::multiDragFiles() const {
    // Works on the model's files, the ones the view shows, whereas clicks and selecting all read
    // the shelf.
    return m_selection->multiDragFiles(m_model->files());
}

void ShelfFileArea::selectAllFiles() {
    m_selection->selectAll(shelfFiles());
}

void ShelfFileArea::quickLookSelection() {
    const QList<ShelfFile> selected = m_selection->selectedFiles(shelfFiles());
    if (selected.isEmpty())
        return;
    // The start index below is counted in the selected files and used on these URLs, so both lists
    // have to run in the same order. If the last clicked file is not selected, the start stays at
    // 0.
    const QList<QUrl> urls = ShelfFile::resolvedURLs(selected);
    int start = 0;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (selected[i].id == m_selection->lastTappedID())
            start = int(i);
    }
    QuickLook::toggleQuickLook(urls, start, this);
}

// --- Removal ---

void ShelfFileArea::removeFilesByIDs(const QSet<QUuid>& ids) {
    // This call does not save by itself, so the save follows here.
    m_actions->removeFilesFromShelfByIDs(ids);
    if (ShelfManager* manager = ShelfManager::shared())
        manager->saveShelves();
}

void ShelfFileArea::removeOneFile(const ShelfFile& file) {
    m_actions->removeOneFile(file);
}

void ShelfFileArea::removeDraggedFile(const ShelfFile& file) {
    // Goes by id and not through removeOneFile, which would also delete the shelf's own copy from
    // disk.
    removeFilesByIDs({file.id});
}

void ShelfFileArea::removeFilesFromShelf(const QList<ShelfFile>& files) {
    QSet<QUuid> ids;
    for (const ShelfFile& file : files)
        ids.insert(file.id);
    removeFilesByIDs(ids);
}

// --- The file menu ---

QMenu* ShelfFileArea::fileContextMenu(const ShelfFile& file) {
    return ShelfFileContextMenu::fileContextMenu(*this, file, this);
}

void ShelfFileArea::showFileContextMenu(const ShelfFile& file, const QPoint& globalPos) {
    QMenu* menu = fileContextMenu(file);
    // Each opening builds a new menu and popup returns at once; without this attribute closed
    // menus would pile up as children of the area.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool ShelfFileArea::favoritePresetExists(const ShelfFavoriteAction& favorite) {
    return FavoriteNames::favoritePresetExists(favorite);
}
