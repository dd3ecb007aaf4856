#pragma once

#include "model/Shelf.h"
#include "platform/AnimatedValue.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/SectionTransition.h"
#include "shelf_ui/ShelfWindowTheme.h"
#include "windows_ui/WindowMover.h"

#include <QPointer>
#include <QRegion>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

class EmptyDropZone;
class FavoriteRunner;
class QVBoxLayout;
class ShelfFileArea;
class ShelfKeyMonitor;
class ShelfCustomizer;
class ShelfHeaderBar;
class ShelfProgressRingButton;
class ShelfWindowBorder;
class ShelfWindowChrome;
class TuckHandleStrip;

// The whole content of one shelf window, one per window for the life of that window, and the window
// itself: a borderless, floating, translucent top-level widget. It lays out the header, the customizer
// and the file area (or the collapsed edge strip), sizes the window to them, draws the theme's frame
// around them, and keeps the shelf manager and the tuck manager told of the window's opening and
// closing. It closes itself when its shelf is removed, or emptied while closing empty shelves is on.
class ShelfWindowView final : public QWidget {
    Q_OBJECT
public:
    // Reads and writes this window's shelf, found by its id at every use, so that a shelf list that
    // changed meanwhile is never read or written at a stale place.
    class ShelfBinding final {
    public:
        explicit ShelfBinding(const QUuid& shelfID)
            : m_shelfID(shelfID) {}
        // None once the shelf has left the list.
        std::optional<Shelf> read() const;
        // Replaces the shelf with this binding's id; false, writing nothing, when it has left the list or
        // `shelf` is another one.
        bool write(const Shelf& shelf) const;

    private:
        QUuid m_shelfID;
    };

    // The close after the last file left.
    static constexpr int closeWhenEmptyDelayMs = 200;
    // A stored tuck is restored this long after the window appears.
    static constexpr int tuckRestoreDelayMs = 150;
    // The springs the window's height follows: peeking out, going back to the strip, the number of
    // files changing, the customizer opening or closing.
    static SpringCurve peekOutSpring() { return SpringCurve(0.32, 0.78); }
    static SpringCurve peekInSpring() { return SpringCurve(0.28, 0.85); }
    static SpringCurve filesSpring() { return SpringCurve(0.3, 0.8); }
    static SpringCurve customizerSpring() { return SpringCurve(0.25, 0.85); }
    // The empty drop zone grows in from this share of its size, and shrinks to it leaving.
    static constexpr double emptyDropZoneFromScale = 0.97;

    explicit ShelfWindowView(const QUuid& shelfID, QWidget* parent = nullptr);
    ~ShelfWindowView() override;

    QUuid shelfID() const { return m_shelfID; }
    // None when the shelf no longer exists.
    std::optional<ShelfBinding> shelfBinding() const;
    // Lives exactly as long as the window.
    ShelfProgressState* shelfProgress() const { return m_shelfProgress; }
    // Runs this window's favourites one at a time; none without a shelf manager.
    FavoriteRunner* favoriteRunner() const { return m_favoriteRunner; }
    // Ctrl+V, Ctrl+A and Space while the pointer is over this window.
    ShelfKeyMonitor* keyMonitor() const { return m_keyMonitor; }

    // --- View state ---
    bool isTargeted() const { return m_isTargeted; }
    void setIsTargeted(bool targeted);
    bool showCustomizer() const { return m_showCustomizer; }
    void setShowCustomizer(bool show);
    // 0 none, 1 strong, 2 soft.
    int highlightPhase() const { return m_highlightPhase; }
    void setHighlightPhase(int phase);
    // Sets the phase and eases the border to its look over `durationMs`.
    void animateHighlightPhase(int phase, int durationMs, AnimatedValue::Curve curve);
    bool isPeeked() const { return m_isPeeked; }
    void setIsPeeked(bool peeked);
    qreal leftTuckSlideOffset() const { return m_leftTuckSlideOffset; }
    void setLeftTuckSlideOffset(qreal offset);
    qreal rightTuckSlideOffset() const { return m_rightTuckSlideOffset; }
    void setRightTuckSlideOffset(qreal offset);
    // Sets the offset and moves the content there over the tuck manager's slide time.
    void animateLeftTuckSlideOffset(qreal offset);
    void animateRightTuckSlideOffset(qreal offset);
    bool isAnimatingLeftTuckSlide() const { return m_isAnimatingLeftTuckSlide; }
    void setIsAnimatingLeftTuckSlide(bool animating);
    bool isAnimatingRightTuckSlide() const { return m_isAnimatingRightTuckSlide; }
    void setIsAnimatingRightTuckSlide(bool animating);

    // --- Derived, afresh at every call ---
    std::optional<TuckEdge> currentTuckEdge() const;
    qreal shelfWidth() const;
    bool isCollapsedToStrip() const;
    bool showsFullShelf() const { return !isCollapsedToStrip(); }
    qreal contentWidth() const;
    qreal contentSlideOffset() const;
    std::optional<qreal> minContentHeight() const;
    qreal maxContentHeight() const;
    ShelfWindowTheme windowTheme() const;
    // The height the content asks for; the window reaches it along a spring when peeking, the files or
    // the customizer changed it, at once otherwise.
    int targetHeight() const { return qRound(m_shownHeight->target()); }
    bool isResizing() const { return m_shownHeight->isMoving(); }
    // The border as drawn at this moment, part of the way through an eased blink step.
    ShelfWindowTheme::Border shownBorder() const;

    // Closes this shelf window.
    void dismissShelfWindow();

    // --- What the header, the shelf menu and the customizer do ---
    // Orders the registered window out and records the shelf hidden; nothing without a registered window.
    void hideShelf();
    // Stores the edge (none floats) with its screen on the shelf and saves, then has the tuck manager
    // move the window; tucking closes an open customizer, committing its colour.
    void applyTuckPlacement(std::optional<TuckEdge> edge);
    // The shelf's colour joins the recent colours; every path that closes the customizer does this first.
    void commitShelfColor();
    // The idle ring's tap: opens the customizer, or commits and closes it.
    void toggleCustomizer();
    ShelfHeaderBar* headerBar() const { return m_headerBar; }

    // --- The files and their selection ---
    ShelfFileArea* fileArea() const { return m_shelfFileArea; }
    // Ctrl+A: every file of the shelf.
    void selectAllFiles();
    // Space: Quick Look on the selection, or closing it.
    void quickLookSelection();

    // Whether the application is quitting, when a window closes; the application installs the
    // delegate's word. Without a query it is not quitting.
    using TerminationQuery = std::function<bool()>;
    static void setTerminationQuery(TerminationQuery query);

Q_SIGNALS:
    void isTargetedChanged();
    void showCustomizerChanged();
    void highlightPhaseChanged();
    void isPeekedChanged();
    void leftTuckSlideOffsetChanged();
    void rightTuckSlideOffsetChanged();
    void isAnimatingLeftTuckSlideChanged();
    void isAnimatingRightTuckSlideChanged();

public:
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();
    void ensureCustomizer();
    void keepCustomizerOnScreen();
    // Everything that follows the shelf, the settings and the view state: sections, sizes, look.
    void refresh();
    void applyColorScheme();
    // Draws the parts made as pictures again when the window has come to a screen of another pixel
    // ratio.
    void followPixelRatio();
    void updateMask();
    bool canShowTranslucent() const;
    void placeContent();
    // Sizes the window and its layers to the width and the height shown at this moment.
    void applyContentSize();
    void applyBorder();
    // Sets the content's width and moves the shown height to what the sections ask for.
    void followContentSize(bool collapsed, int fileCount);
    // The spring for a height change caused by what changed since the last layout; none: at once.
    std::optional<SpringCurve> heightSpring(bool collapsed, int fileCount);
    // Shows or hides a section, coming or going along `spring` while the window is a full shelf on screen.
    void showSection(QWidget* section, bool show, bool collapsed, SectionTransition::Motion motion,
                     double fromScale, const SpringCurve& spring);
    void handleAppear();
    void handleDisappear();
    void handleShelvesChange();
    void handleDragTargetChange();
    void handleFileCountChange(int count);
    void closeIfStillEmpty();

    const QUuid m_shelfID;
    ShelfProgressState* m_shelfProgress;
    ShelfKeyMonitor* m_keyMonitor = nullptr;
    FavoriteRunner* m_favoriteRunner = nullptr;

    bool m_isTargeted = false;
    bool m_showCustomizer = false;
    int m_highlightPhase = 0;
    bool m_isPeeked = false;
    qreal m_leftTuckSlideOffset = 0;
    qreal m_rightTuckSlideOffset = 0;
    bool m_isAnimatingLeftTuckSlide = false;
    bool m_isAnimatingRightTuckSlide = false;

    // Between the window's coming on screen and its closing or destruction.
    bool m_appeared = false;
    std::optional<int> m_lastFileCount;
    // Without a compositor translucent pixels show black: the window is cut to its outline instead (and
    // made opaque, `ShelfWindowSetup::matchCompositor`).
    bool m_translucent = true;
    qreal m_preparedRatio = 1;
    QRegion m_shape;
    QPointer<QWindow> m_shapedWindow;
    WindowMover m_mover;
    Scheduler::CallId m_dismissCall = 0;

    ShelfWindowChrome* m_chrome = nullptr;
    QWidget* m_stack = nullptr;
    QVBoxLayout* m_stackLayout = nullptr;
    QWidget* m_headerSection = nullptr;
    ShelfHeaderBar* m_headerBar = nullptr;
    ShelfCustomizer* m_customizer = nullptr;
    AnimatedValue* m_shownSlideOffset = nullptr;
    AnimatedValue* m_shownHeight = nullptr;
    std::optional<SpringCurve> m_heightSpring;
    struct LayoutKeys {
        bool collapsed;
        bool peeked;
        bool customizer;
        int fileCount;
    };
    std::optional<LayoutKeys> m_layoutKeys;
    int m_contentWidthPx = 0;
    // Where the shelf's top stood before the open customizer raised it to keep it on screen, and where
    // it was last sent; kept apart from its position, which the window manager's late answers to the
    // moves on the way can set back for a moment.
    std::optional<int> m_liftBase;
    int m_liftTop = 0;
    bool m_ownMove = false;
    // Where this shelf moved itself while lifted: the window manager's answers to those moves can come
    // after the next move was made, and are not the user's moves.
    QList<QPoint> m_ownPositions;
    bool m_shelfExists = true;
    AnimatedValue* m_borderBlend = nullptr;
    ShelfWindowTheme::Border m_borderFrom{};
    ShelfProgressRingButton* m_ringButton = nullptr;
    QWidget* m_headerDivider = nullptr;
    QWidget* m_customizerSection = nullptr;
    QWidget* m_customizerPanel = nullptr;
    QWidget* m_customizerDivider = nullptr;
    QWidget* m_fileAreaSection = nullptr;
    QWidget* m_emptyDropZoneFrame = nullptr;
    EmptyDropZone* m_emptyDropZone = nullptr;
    ShelfFileArea* m_shelfFileArea = nullptr;
    ShelfWindowBorder* m_border = nullptr;
    TuckHandleStrip* m_tuckHandleStrip = nullptr;
};
