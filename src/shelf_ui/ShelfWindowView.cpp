#include "shelf_ui/ShelfWindowView.h"

#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "model/ShelfWindowLocator.h"
#include "platform/AnimatedValue.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/LabelText.h"
#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "platform_ui/DesktopScreens.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"
#include "shelf_ui/EmptyDropZone.h"
#include "shelf_ui/FavoritesBar.h"
#include "shelf_ui/RingStyle.h"
#include "shelf_ui/SectionTransition.h"
#include "shelf_ui/ShelfCustomizer.h"
#include "shelf_ui/ShelfDropTarget.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfKeyMonitor.h"
#include "shelf_ui/ShelfPasteIntake.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/ShelfTuckReactions.h"
#include "shelf_ui/ShelfWindowBorder.h"
#include "shelf_ui/ShelfWindowChrome.h"
#include "shelf_ui/TuckHandleStrip.h"
#include "windows/ShelfGeometry.h"
#include "windows_ui/NonMovingView.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowSetup.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QWidget* makeSection(const QString& name, QWidget* parent = nullptr) {
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return section;
}

QWidget* makeDivider(const QString& name) {
    auto* divider = new QWidget;
    divider->setObjectName(name);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    return divider;
}

void fillWith(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

bool isIdle(const ShelfProgressState& progress) {
    return progress.phase().kind() == ShelfProgressState::Phase::Case::idle;
}

ShelfWindowView::TerminationQuery& terminationQuery() {
    static ShelfWindowView::TerminationQuery query;
    return query;
}

bool applicationIsTerminating() {
    return terminationQuery() && terminationQuery()();
}

// An outline's region takes a polygon's scan: the windows of one size share their last one, and a window
// whose outline is unchanged asks for it again after each layout.
QRegion outlineRegion(const QPainterPath& outline, const QRect& bounds) {
    static QPainterPath lastOutline;
    static QRect lastBounds;
    static QRegion lastRegion;
    if (outline != lastOutline || bounds != lastBounds) {
        lastRegion = QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill) & QRegion(bounds);
        lastOutline = outline;
        lastBounds = bounds;
    }
    return lastRegion;
}
} // namespace

void ShelfWindowView::setTerminationQuery(TerminationQuery query) {
    terminationQuery() = std::move(query);
}

std::optional<Shelf> ShelfWindowView::ShelfBinding::read() const {
    const ShelfManager* manager = ShelfManager::shared();
    return manager ? manager->shelf(m_shelfID) : std::nullopt;
}

bool ShelfWindowView::ShelfBinding::write(const Shelf& shelf) const {
    ShelfManager* manager = ShelfManager::shared();
    return manager && shelf.id == m_shelfID && manager->updateShelf(shelf);
}

ShelfWindowView::ShelfWindowView(const QUuid& shelfID, QWidget* parent)
    : QWidget(parent)
    , m_shelfID(shelfID)
    , m_shelfProgress(new ShelfProgressState(this))
    , m_shownSlideOffset(new AnimatedValue(0, this, AnimatedValue::Clock::scheduler))
    , m_shownHeight(new AnimatedValue(0, this, AnimatedValue::Clock::scheduler))
    , m_borderBlend(new AnimatedValue(1, this, AnimatedValue::Clock::scheduler)) {
    setObjectName(ShelfWindowLocator::windowIdentifier(shelfID));
    ShelfWindowSetup::applyWindowStyle(this);
    Accessibility::setRole(this, QAccessible::Window);
    // A closed shelf window is gone; the window group opens a new one when asked again.
    setAttribute(Qt::WA_DeleteOnClose);
    buildContent();
    if (ShelfManager* manager = ShelfManager::shared()) {
        m_favoriteRunner =
            new FavoriteRunner(*manager, m_shelfID, *m_shelfFileArea->selection(), *m_shelfProgress, this);
        m_headerBar->attachFavoriteRunner(m_favoriteRunner);
        m_shelfFileArea->showFavoritesBarWhenNeeded(*m_favoriteRunner);
    }
    new ShelfTuckReactions(this);
    connect(m_shownSlideOffset, &AnimatedValue::changed, this, &ShelfWindowView::placeContent);
    connect(m_shownHeight, &AnimatedValue::changed, this, &ShelfWindowView::applyContentSize);
    connect(m_borderBlend, &AnimatedValue::changed, this, &ShelfWindowView::applyBorder);
    new ShelfDropTarget(this);
    m_keyMonitor = new ShelfKeyMonitor(m_shelfID, this);
    m_keyMonitor->setPasteAction([id = m_shelfID] { ShelfPasteIntake::pasteIntoShelf(id); });
    m_keyMonitor->setSelectAllAction([this] { selectAllFiles(); });
    m_keyMonitor->setQuickLookAction([this] { quickLookSelection(); });

    AppSettings& settings = AppSettings::shared();
    connect(&settings, &AppSettings::themeChanged, this, [this] {
        applyColorScheme();
        if (m_appeared)
            m_translucent = canShowTranslucent();
        refresh();
    });
    connect(&settings, &AppSettings::shelfSizeChanged, this, &ShelfWindowView::refresh);
    // The "system" theme follows the desktop when it switches between light and dark.
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this, [this] {
        applyColorScheme();
        refresh();
    });
    if (ShelfManager* manager = ShelfManager::shared())
        connect(manager, &ShelfManager::shelvesChanged, this, &ShelfWindowView::handleShelvesChange);
    connect(&ShelfTuckManager::shared(), &ShelfTuckManager::tuckStateChanged, this, [this](const QUuid& id) {
        if (id == m_shelfID)
            refresh();
    });
    for (auto signal :
         {&ShelfWindowView::isTargetedChanged, &ShelfWindowView::showCustomizerChanged,
          &ShelfWindowView::highlightPhaseChanged, &ShelfWindowView::isPeekedChanged,
          &ShelfWindowView::leftTuckSlideOffsetChanged, &ShelfWindowView::rightTuckSlideOffsetChanged,
          &ShelfWindowView::isAnimatingLeftTuckSlideChanged,
          &ShelfWindowView::isAnimatingRightTuckSlideChanged})
        connect(this, signal, this, &ShelfWindowView::refresh);

    if (const ShelfManager* manager = ShelfManager::shared(); manager && manager->shelf(m_shelfID))
        m_lastFileCount = int(manager->fileCount(m_shelfID));
    // Made as it will show, so that showing it changes only what needs the native window.
    m_translucent = canShowTranslucent();
    m_preparedRatio = devicePixelRatioF();
    applyColorScheme();
    refresh();
}

ShelfWindowView::~ShelfWindowView() {
    if (m_appeared)
        handleDisappear();
}

void ShelfWindowView::buildContent() {
    m_chrome = new ShelfWindowChrome(this);
    m_chrome->setObjectName(QStringLiteral("windowChrome"));

    m_stack = makeSection(QStringLiteral("shelfStack"), m_chrome);
    m_stackLayout = static_cast<QVBoxLayout*>(m_stack->layout());
    m_stack->installEventFilter(this);

    m_headerSection = makeSection(QStringLiteral("headerSection"));
    m_headerBar = new ShelfHeaderBar(this);
    m_ringButton = m_headerBar->ringButton();
    m_headerDivider = makeDivider(QStringLiteral("headerDivider"));
    m_headerSection->layout()->addWidget(m_headerBar);
    m_headerSection->layout()->addWidget(m_headerDivider);

    // The customizer's panel is made when it first opens.
    m_customizerSection = makeSection(QStringLiteral("customizerSection"));
    m_customizerSection->hide();
    m_customizerDivider = makeDivider(QStringLiteral("customizerDivider"));
    m_customizerSection->layout()->addWidget(m_customizerDivider);

    m_fileAreaSection = makeSection(QStringLiteral("fileAreaSection"));
    m_emptyDropZoneFrame = new NonMovingView;
    m_emptyDropZoneFrame->setObjectName(QStringLiteral("emptyDropZoneFrame"));
    auto* zoneLayout = new QVBoxLayout(m_emptyDropZoneFrame);
    zoneLayout->setContentsMargins(10, 8, 10, 8);
    m_emptyDropZone = new EmptyDropZone;
    zoneLayout->addWidget(m_emptyDropZone);
    m_shelfFileArea = new ShelfFileArea(m_shelfID);
    m_fileAreaSection->layout()->addWidget(m_emptyDropZoneFrame);
    m_fileAreaSection->layout()->addWidget(m_shelfFileArea);

    m_stackLayout->addWidget(m_headerSection);
    m_stackLayout->addWidget(m_customizerSection);
    m_stackLayout->addWidget(m_fileAreaSection, 1);

    m_border = new ShelfWindowBorder(m_chrome);
    m_border->setObjectName(QStringLiteral("windowBorder"));
    // The strip is made the first time the shelf tucks.
}

void ShelfWindowView::ensureCustomizer() {
    if (m_customizer)
        return;
    m_customizerPanel = new QWidget;
    m_customizerPanel->setObjectName(QStringLiteral("customizerPanel"));
    m_customizerPanel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_customizerPanel);
    panelLayout->setContentsMargins(14, 8, 14, 8);
    panelLayout->setSpacing(0);
    m_customizer = new ShelfCustomizer(this);
    panelLayout->addWidget(m_customizer);
    static_cast<QVBoxLayout*>(m_customizerSection->layout())->insertWidget(0, m_customizerPanel);
    fillWith(m_customizerPanel, windowTheme().customizerTint);
}

std::optional<ShelfWindowView::ShelfBinding> ShelfWindowView::shelfBinding() const {
    ShelfBinding binding(m_shelfID);
    if (!binding.read())
        return std::nullopt;
    return binding;
}

// --- View state ---

void ShelfWindowView::setIsTargeted(bool targeted) {
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    emit isTargetedChanged();
    handleDragTargetChange();
}

// A tucked shelf slides out for a drag so that the drag can reach its files.
void ShelfWindowView::handleDragTargetChange() {
    if (m_isTargeted)
        ShelfTuckManager::shared().revealTuckedShelf(m_shelfID, false);
}

void ShelfWindowView::setShowCustomizer(bool show) {
    m_showCustomizer = show;
    emit showCustomizerChanged();
}

void ShelfWindowView::setHighlightPhase(int phase) {
    m_highlightPhase = phase;
    m_borderBlend->setImmediately(1);
    emit highlightPhaseChanged();
}

void ShelfWindowView::animateHighlightPhase(int phase, int durationMs, AnimatedValue::Curve curve) {
    // From the border as it looks now, also halfway through an earlier step.
    m_borderFrom = shownBorder();
    m_highlightPhase = phase;
    m_borderBlend->setImmediately(0);
    m_borderBlend->animateTo(1, durationMs, curve);
    emit highlightPhaseChanged();
}

void ShelfWindowView::setIsPeeked(bool peeked) {
    m_isPeeked = peeked;
    emit isPeekedChanged();
}

void ShelfWindowView::setLeftTuckSlideOffset(qreal offset) {
    m_leftTuckSlideOffset = offset;
    m_shownSlideOffset->setImmediately(contentSlideOffset());
    emit leftTuckSlideOffsetChanged();
}

void ShelfWindowView::animateLeftTuckSlideOffset(qreal offset) {
    m_leftTuckSlideOffset = offset;
    emit leftTuckSlideOffsetChanged();
    // The same duration and curve as the tuck manager's slide of the window, which runs meanwhile.
    m_shownSlideOffset->animateTo(contentSlideOffset(), ShelfTuckManager::slideMs,
                                  AnimatedValue::Curve::easeInOut);
}

void ShelfWindowView::setRightTuckSlideOffset(qreal offset) {
    m_rightTuckSlideOffset = offset;
    m_shownSlideOffset->setImmediately(contentSlideOffset());
    emit rightTuckSlideOffsetChanged();
}

void ShelfWindowView::animateRightTuckSlideOffset(qreal offset) {
    m_rightTuckSlideOffset = offset;
    emit rightTuckSlideOffsetChanged();
    // The same duration and curve as the tuck manager's slide of the window, which runs meanwhile.
    m_shownSlideOffset->animateTo(contentSlideOffset(), ShelfTuckManager::slideMs,
                                  AnimatedValue::Curve::easeInOut);
}

void ShelfWindowView::setIsAnimatingLeftTuckSlide(bool animating) {
    m_isAnimatingLeftTuckSlide = animating;
    m_shownSlideOffset->setImmediately(contentSlideOffset());
    emit isAnimatingLeftTuckSlideChanged();
}

void ShelfWindowView::setIsAnimatingRightTuckSlide(bool animating) {
    m_isAnimatingRightTuckSlide = animating;
    m_shownSlideOffset->setImmediately(contentSlideOffset());
    emit isAnimatingRightTuckSlideChanged();
}

// --- Derived values ---

std::optional<TuckEdge> ShelfWindowView::currentTuckEdge() const {
    const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
    return shelf ? shelf->tuckedEdge : std::nullopt;
}

qreal ShelfWindowView::shelfWidth() const {
    return ShelfGeometry::shelfWidth(AppSettings::shared().shelfSize());
}

bool ShelfWindowView::isCollapsedToStrip() const {
    return currentTuckEdge() && !m_isPeeked && !m_isAnimatingLeftTuckSlide && !m_isAnimatingRightTuckSlide;
}

qreal ShelfWindowView::contentWidth() const {
    return isCollapsedToStrip() ? ShelfGeometry::stripWidth : shelfWidth();
}

qreal ShelfWindowView::contentSlideOffset() const {
    if (m_isAnimatingLeftTuckSlide)
        return m_leftTuckSlideOffset;
    if (m_isAnimatingRightTuckSlide)
        return m_rightTuckSlideOffset;
    return 0;
}

std::optional<qreal> ShelfWindowView::minContentHeight() const {
    if (!isCollapsedToStrip())
        return std::nullopt;
    return ShelfGeometry::stripHeight(AppSettings::shared().shelfSize());
}

qreal ShelfWindowView::maxContentHeight() const {
    return isCollapsedToStrip() ? ShelfGeometry::stripHeight(AppSettings::shared().shelfSize())
                                : ShelfGeometry::maxFloatingHeight;
}

ShelfWindowTheme ShelfWindowView::windowTheme() const {
    return ShelfWindowTheme::forTheme(AppSettings::shared().theme(), SystemColors::isDark());
}

ShelfWindowTheme::Border ShelfWindowView::shownBorder() const {
    const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
    const QColor shelfColor = shelf ? shelf->colorData.color() : QColor(Qt::transparent);
    const ShelfWindowTheme::Border target =
        ShelfWindowTheme::border(m_highlightPhase, m_isTargeted, shelfColor, windowTheme().borderAtRest);
    const qreal t = m_borderBlend->value();
    return t >= 1 ? target : ShelfWindowTheme::mix(m_borderFrom, target, t);
}

// --- Layout and look ---

void ShelfWindowView::applyColorScheme() {
    const AppTheme theme = AppSettings::shared().theme();
    const bool systemDark = SystemColors::isDark();
    const ShelfWindowTheme look = ShelfWindowTheme::forTheme(theme, systemDark);
    const bool dark = ShelfWindowTheme::isDark(look.colorScheme, systemDark);
    const QColor label = SystemColors::label(dark);

    QPalette palette = this->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, label);
    setPalette(palette);

    const QColor separator = withOpacity(label, 0.1);
    fillWith(m_headerDivider, withOpacity(separator, 0.4));
    fillWith(m_customizerDivider, withOpacity(separator, 0.3));
    if (m_customizerPanel)
        fillWith(m_customizerPanel, look.customizerTint);

    RingStyle::Colors colors = RingStyle::defaultColors();
    colors.primary = label;
    colors.accent = ShelfWindowTheme::accentColor(theme, systemDark);
    m_ringButton->setColors(colors);
}

void ShelfWindowView::refresh() {
    const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
    // A shelf that no longer exists leaves a clear, empty window until it closes.
    m_shelfExists = shelf.has_value();
    // The header first: showing the sections lays it out, with its name and fonts when it has them.
    m_headerBar->refresh();
    // Only a change is applied: showing a part that already shows with the window would polish and lay
    // out its whole tree once more before the window is first shown.
    if (m_chrome->isHidden() == m_shelfExists)
        m_chrome->setVisible(m_shelfExists);
    const bool collapsed = isCollapsedToStrip();
    const bool hasFiles = shelf && !shelf->files.isEmpty();

    const bool headerWasShown = m_headerSection->isVisibleTo(m_stack);
    if (headerWasShown == collapsed)
        m_headerSection->setVisible(!collapsed);
    // Peeking out brings the header down from the top edge with its divider fading in; a slide shows it at
    // once.
    if (!headerWasShown && !collapsed && m_isPeeked && m_appeared && m_layoutKeys &&
        m_layoutKeys->collapsed && !m_isAnimatingLeftTuckSlide && !m_isAnimatingRightTuckSlide) {
        SectionTransition::enter(m_headerBar, SectionTransition::Motion::moveFromTop, 1, peekOutSpring());
        SectionTransition::enter(m_headerDivider, SectionTransition::Motion::fade, 1, peekOutSpring());
    }
    if (collapsed)
        SectionTransition::finishAll(m_stack);
    if (m_showCustomizer && !collapsed)
        ensureCustomizer();
    showSection(m_customizerSection, m_showCustomizer && !collapsed, collapsed,
                SectionTransition::Motion::moveFromTop, 1, customizerSpring());
    showSection(m_emptyDropZoneFrame, !collapsed && !hasFiles, collapsed,
                SectionTransition::Motion::scaleFromCentre, emptyDropZoneFromScale, filesSpring());
    showSection(m_shelfFileArea, !collapsed && hasFiles, collapsed, SectionTransition::Motion::fade, 1,
                filesSpring());
    m_emptyDropZone->setTargeted(m_isTargeted);
    // Unseen on a frameless window; what screen readers and window lists call it.
    if (shelf)
        setWindowTitle(LabelText::shown(shelf->name));

    followContentSize(collapsed, shelf ? int(shelf->files.size()) : 0);

    if (m_customizer)
        m_customizer->refresh();
    if (m_tuckHandleStrip)
        m_tuckHandleStrip->refresh();

    const ShelfWindowTheme look = windowTheme();
    m_chrome->setLook(look, collapsed ? currentTuckEdge() : std::nullopt, !m_translucent);
    applyContentSize();
}

void ShelfWindowView::followContentSize(bool collapsed, int fileCount) {
    m_contentWidthPx = qRound(contentWidth());
    qreal idealHeight = std::min(maxContentHeight(), qreal(m_stackLayout->sizeHint().height()));
    if (const std::optional<qreal> minimum = minContentHeight())
        idealHeight = std::max(*minimum, idealHeight);
    const int height = qRound(idealHeight);
    const std::optional<SpringCurve> spring = heightSpring(collapsed, fileCount);
    if (spring)
        m_shownHeight->springTo(height, *spring);
    else if (m_shownHeight->target() != height || m_shownHeight->isMoving())
        m_shownHeight->setImmediately(height);
}

void ShelfWindowView::showSection(QWidget* section, bool show, bool collapsed,
                                  SectionTransition::Motion motion, double fromScale,
                                  const SpringCurve& spring) {
    if (section->isVisibleTo(m_stack) == show)
        return;
    // Switching between strip and shelf, and the header during a slide, change at once; so does a window
    // not yet on screen.
    const bool animated = m_appeared && !collapsed && m_layoutKeys && !m_layoutKeys->collapsed &&
                          !m_isAnimatingLeftTuckSlide && !m_isAnimatingRightTuckSlide;
    if (animated && !show)
        SectionTransition::leave(section, m_stack, motion, fromScale, spring);
    section->setVisible(show);
    if (animated && show)
        SectionTransition::enter(section, motion, fromScale, spring);
}

std::optional<SpringCurve> ShelfWindowView::heightSpring(bool collapsed, int fileCount) {
    const bool peeked = m_isPeeked;
    const std::optional<LayoutKeys> previous =
        std::exchange(m_layoutKeys, LayoutKeys{collapsed, peeked, m_showCustomizer, fileCount});
    // Before the window is on screen there is nothing to move from.
    if (!m_appeared || !previous)
        return std::nullopt;
    if (previous->peeked != peeked)
        m_heightSpring = peeked ? peekOutSpring() : peekInSpring();
    // Tucking, floating and the slides' start and end switch between strip and shelf at once.
    else if (previous->collapsed != collapsed)
        return std::nullopt;
    else if (previous->customizer != m_showCustomizer)
        m_heightSpring = customizerSpring();
    else if (previous->fileCount != fileCount)
        m_heightSpring = filesSpring();
    else if (!m_shownHeight->isMoving())
        return std::nullopt;
    // A content that settles while the window still moves is followed along the same spring.
    return m_heightSpring;
}

void ShelfWindowView::applyContentSize() {
    const int height = qRound(m_shownHeight->value());
    // The content decides the height under a fixed top edge; while the tuck manager holds the shelf
    // tucked, x and width are its own.
    const bool widthIsTheManagers = ShelfTuckManager::shared().expandedFrame(m_shelfID).has_value();
    const QSize size(widthIsTheManagers ? this->width() : m_contentWidthPx, height);
    if (this->size() != size)
        resize(size);
    if (!widthIsTheManagers)
        keepCustomizerOnScreen();

    const QRect content(0, 0, m_contentWidthPx, height);
    m_chrome->resize(content.size());
    m_stack->setGeometry(content);
    m_border->setGeometry(content);
    const bool collapsed = isCollapsedToStrip();
    if (collapsed && !m_tuckHandleStrip)
        m_tuckHandleStrip = new TuckHandleStrip(this, m_chrome);
    if (m_tuckHandleStrip) {
        m_tuckHandleStrip->setGeometry(content);
        m_tuckHandleStrip->setVisible(collapsed);
        // Raising repaints the strip even when it is on top already.
        if (m_chrome->children().constLast() != m_tuckHandleStrip)
            m_tuckHandleStrip->raise();
    }
    placeContent();
    applyBorder();
}

// The open customizer grows a shelf near the bottom of the screen past it: the shelf rises by what it
// needs, and goes back down by as much as the content shrinks again, unless it was moved meanwhile.
void ShelfWindowView::keepCustomizerOnScreen() {
    if (!m_appeared || !isVisible() || (!m_showCustomizer && !m_liftBase))
        return;
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    if (!m_liftBase) {
        m_liftBase = y();
        m_liftTop = y();
    }
    const int base = *m_liftBase;
    const int fits = std::max(visible.bottom() + 1 - height(), std::min(base, visible.top()));
    // Open, it rises as far as the bottom asks; closing, it only comes back down.
    const int top = std::min(base, m_showCustomizer ? fits : std::max(fits, m_liftTop));
    if (top == base && !m_showCustomizer)
        m_liftBase.reset();
    if (top == m_liftTop)
        return;
    m_liftTop = top;
    m_ownMove = true;
    move(x(), top);
    m_ownMove = false;
}

void ShelfWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_ownMove) {
        m_ownPositions.append(event->pos());
        // A lift is a few hundred pixels of whole steps at most; the oldest answers have long come.
        if (m_ownPositions.size() > 256)
            m_ownPositions.remove(0, m_ownPositions.size() - 256);
        return;
    }
    // Moved by the user or the tuck manager: where the shelf now stands is its place.
    if (event->pos() != event->oldPos() && !m_ownPositions.contains(event->pos())) {
        m_liftBase.reset();
        m_ownPositions.clear();
    }
}

void ShelfWindowView::applyBorder() {
    m_border->setBorder(shownBorder(), m_chrome->windowShape());
}

void ShelfWindowView::placeContent() {
    m_chrome->move(qRound(m_shownSlideOffset->value()), 0);
    updateMask();
}

bool ShelfWindowView::canShowTranslucent() const {
    return testAttribute(Qt::WA_TranslucentBackground) && X11Window::hasCompositor();
}

void ShelfWindowView::updateMask() {
    // The shape is the native window's alone: the widgets paint their rectangles and the display server
    // leaves out the corners. A widget mask would clip every painting to the rounded region, and the
    // raster engine keeps that clip's spans for each window after it has painted. Before the native
    // window exists there is nothing to shape: showing makes it and shapes it.
    QWindow* window = windowHandle();
    if (!window)
        return;
    QRegion shape;
    if (!m_translucent && !m_shelfExists) {
        // An empty region would mean no shape at all: one outside the window hides all of it.
        shape = QRegion(-1, -1, 1, 1);
    } else if (!m_translucent) {
        shape = outlineRegion(m_chrome->windowShape().translated(m_chrome->pos()), rect());
    }
    if (shape == m_shape && window == m_shapedWindow)
        return;
    m_shape = shape;
    m_shapedWindow = window;
    if (window)
        window->setMask(shape);
}

bool ShelfWindowView::eventFilter(QObject* watched, QEvent* event) {
    // The sections' sizes changed, nothing else: the window follows its content. Refreshing more here
    // would touch the sections, which ask for another layout, and so on for as long as the window shows.
    if (watched == m_stack && event->type() == QEvent::LayoutRequest) {
        const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
        followContentSize(isCollapsedToStrip(), shelf ? int(shelf->files.size()) : 0);
        applyContentSize();
    }
    return QWidget::eventFilter(watched, event);
}

// --- Lifecycle ---

void ShelfWindowView::setVisible(bool visible) {
    // The native window is made as the desktop is when it first shows, and keeps its kind after.
    if (visible && !testAttribute(Qt::WA_WState_Created))
        ShelfWindowSetup::matchCompositor(this);
    QWidget::setVisible(visible);
    if (QWindow* window = windowHandle(); visible && window)
        connect(window, &QWindow::screenChanged, this, &ShelfWindowView::followPixelRatio,
                Qt::UniqueConnection);
}

void ShelfWindowView::followPixelRatio() {
    if (qFuzzyCompare(devicePixelRatioF(), m_preparedRatio))
        return;
    m_preparedRatio = devicePixelRatioF();
    refresh();
    if (FavoritesBar* bar = m_shelfFileArea->favoritesBar())
        bar->followPixelRatio();
}

void ShelfWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared || m_dismissCall)
        return;
    if (!shelfBinding()) {
        // Opened for a shelf that no longer exists: a clear, empty window that goes again at once.
        m_translucent = canShowTranslucent();
        refresh();
        m_dismissCall = Scheduler::shared().after(0, this, [this] { close(); });
        return;
    }
    // The shape goes on the native window made just now. A window that comes up on a screen of another
    // pixel ratio, or after a compositor came or went, is made again for it.
    const bool translucent = canShowTranslucent();
    if (!qFuzzyCompare(devicePixelRatioF(), m_preparedRatio)) {
        m_translucent = translucent;
        followPixelRatio();
    } else if (translucent != m_translucent) {
        m_translucent = translucent;
        refresh();
    } else {
        updateMask();
    }
    ShelfWindowSetup::configure(this, m_shelfID);
    handleAppear();
}

void ShelfWindowView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_appeared)
        handleDisappear();
}

void ShelfWindowView::handleAppear() {
    m_appeared = true;
    if (ShelfManager* manager = ShelfManager::shared())
        manager->markShelfOpen(m_shelfID);
    ShelfTuckManager& tuckManager = ShelfTuckManager::shared();
    if (tuckManager.windowForShelf(m_shelfID))
        tuckManager.setActiveShelfID(m_shelfID);
    // A shelf stored as tucked goes back to its strip, on the screen it was stored on when that is
    // still there.
    if (const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read(); shelf && shelf->tuckedEdge) {
        Scheduler::shared().after(
            tuckRestoreDelayMs, &tuckManager,
            [&tuckManager, id = m_shelfID, number = shelf->tuckedScreenID, name = shelf->tuckedScreenName,
             edge = *shelf->tuckedEdge] { tuckManager.tuckOnNamedScreen(number, name, id, edge); });
    }
}

void ShelfWindowView::handleDisappear() {
    m_appeared = false;
    // Windows that close because the application quits stay recorded as open, to reopen at the next
    // launch.
    if (!applicationIsTerminating()) {
        if (ShelfManager* manager = ShelfManager::shared())
            manager->markShelfClosed(m_shelfID);
    }
    // A newer window of the same shelf keeps its registration.
    ShelfTuckManager& tuckManager = ShelfTuckManager::shared();
    const QWidget* registered = tuckManager.windowForShelf(m_shelfID);
    if (!registered || registered == this)
        tuckManager.unregisterWindow(m_shelfID);
}

void ShelfWindowView::dismissShelfWindow() {
    close();
}

void ShelfWindowView::selectAllFiles() {
    m_shelfFileArea->selectAllFiles();
}

void ShelfWindowView::quickLookSelection() {
    m_shelfFileArea->quickLookSelection();
}

void ShelfWindowView::handleShelvesChange() {
    const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
    if (!shelf) {
        dismissShelfWindow();
        return;
    }
    // Stored files still being read count: the shelf is not empty while they come.
    const int count = int(ShelfManager::shared()->fileCount(m_shelfID));
    const std::optional<int> previous = std::exchange(m_lastFileCount, count);
    refresh();
    if (previous && *previous != count)
        handleFileCountChange(count);
}

void ShelfWindowView::handleFileCountChange(int count) {
    if (count != 0 || !AppSettings::shared().closeWhenEmpty() || !isIdle(*m_shelfProgress))
        return;
    Scheduler::shared().after(closeWhenEmptyDelayMs, this, [this] { closeIfStillEmpty(); });
}

void ShelfWindowView::closeIfStillEmpty() {
    // Files may have arrived, or a job started, while the close waited.
    const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read();
    if (shelf && ShelfManager::shared()->fileCount(m_shelfID) == 0 && isIdle(*m_shelfProgress))
        dismissShelfWindow();
}

// --- Moving by the background ---

void ShelfWindowView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_mover.begin(this);
}

void ShelfWindowView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        m_mover.follow(this);
}

void ShelfWindowView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// --- Actions of the header, the menu and the customizer ---

void ShelfWindowView::hideShelf() {
    QWidget* window = ShelfTuckManager::shared().windowForShelf(m_shelfID);
    if (!window)
        return;
    window->hide();
    if (ShelfManager* manager = ShelfManager::shared())
        manager->hideShelf(m_shelfID);
}

void ShelfWindowView::commitShelfColor() {
    if (const std::optional<Shelf> shelf = ShelfBinding(m_shelfID).read())
        AppSettings::shared().addCustomColor(shelf->colorData.color());
}

void ShelfWindowView::toggleCustomizer() {
    if (m_showCustomizer)
        commitShelfColor();
    setShowCustomizer(!m_showCustomizer);
}

void ShelfWindowView::applyTuckPlacement(std::optional<TuckEdge> edge) {
    ShelfManager* manager = ShelfManager::shared();
    std::optional<Shelf> shelf = manager ? manager->shelf(m_shelfID) : std::nullopt;
    if (!shelf)
        return;
    if (edge && m_showCustomizer) {
        commitShelfColor();
        setShowCustomizer(false);
    }
    ShelfTuckManager& tuckManager = ShelfTuckManager::shared();
    const std::optional<TuckEdge> previous = shelf->tuckedEdge;
    shelf->tuckedEdge = edge;
    QScreen* screen = edge ? tuckManager.screenForTuck(m_shelfID, *edge) : nullptr;
    shelf->tuckedScreenID = screen ? DesktopScreens::displayNumberString(screen) : std::nullopt;
    shelf->tuckedScreenName = screen ? std::optional(DesktopScreens::name(screen)) : std::nullopt;
    manager->updateShelf(*shelf);
    manager->saveShelves();
    if (!edge) {
        if (previous)
            tuckManager.floatFreely(m_shelfID);
        return;
    }
    // The window moves one turn later, after the view has seen the changed shelf.
    Scheduler::shared().after(0, &tuckManager,
                              [&tuckManager, id = m_shelfID, e = *edge, screen = QPointer(screen)] {
                                  tuckManager.tuck(id, e, screen);
                              });
}
