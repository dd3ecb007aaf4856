/*
 * Shows the pattern reference as a scrolling list of clickable rows under a strip that mirrors the
 * Find text. The view keeps no copy of that text. A click on a row reads it through the insert
 * target, writes it back with the row's pattern added and then calls refresh() to redraw the
 * strip. The clear button writes an empty text the same way. Done just runs the dismiss callback,
 * so hiding the popup is left to whoever supplied it.
 */
#include "tools_ui/rename/RegexCheatsheetView.h"

#include "platform/Scheduler.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "tools_ui/LayoutButton.h"

#include "tools_ui/ToolFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The dark scheme's blue and green, in both schemes.
const QColor kBlue = SystemColors::accent(true);
const QColor kGreen = SystemColors::green(true);
// What the strip leaves the Find text beside its symbol and clear button.
constexpr int findTextWidth = RegexCheatsheetView::sheetWidth - 96;
// Points here are larger than the platform the layout was drawn for: a narrower pattern column leaves
// the descriptions room.
constexpr int patternWidth = 110;

// Scales the alpha the color already has instead of replacing it, so a translucent palette color
// stays in proportion: 0.5 with a factor of 0.7 becomes 0.35.
QColor withAlpha(QColor color, float alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// One pattern and what it matches; the whole row takes clicks and shows a plus mark while hovered and
// a short green flash when clicked.
class CheatsheetRow final : public LayoutButton {
public:
    CheatsheetRow(const QString& pattern, const QString& desc, QWidget* parent)
        : LayoutButton(parent) {
        // Clicking a row must not move the keyboard focus to it.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(pattern + QLatin1Char(' ') + desc);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 5, 16, 5);
        row->setSpacing(12);
        auto* patternLabel = new QLabel(pattern, this);
        patternLabel->setObjectName(QStringLiteral("pattern"));
        patternLabel->setTextFormat(Qt::PlainText);
        patternLabel->setFont(ToolFonts::monospaced(font(), 10));
        patternLabel->setFixedWidth(patternWidth);
        patternLabel->setStyleSheet(QStringLiteral("color: %1;").arg(kBlue.name()));
        row->addWidget(patternLabel, 0, Qt::AlignTop);
        auto* descLabel = new QLabel(desc, this);
        descLabel->setObjectName(QStringLiteral("desc"));
        descLabel->setTextFormat(Qt::PlainText);
        descLabel->setWordWrap(true);
        descLabel->setFont(ToolFonts::font(font(), 10));
        row->addWidget(descLabel, 1, Qt::AlignTop);
        m_plus = new QLabel(this);
        row->addWidget(m_plus, 0, Qt::AlignTop);
        // The labels cover most of the button. Without this they would be the widgets under the
        // mouse, and the row would depend on them to hand its clicks on.
        for (QLabel* label : {patternLabel, descLabel, m_plus})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Comes last because restyle() draws into m_plus, which has to exist by then.
        restyle();
    }

    bool isHovered() const { return m_hovered; }
    bool flashTick() const { return m_flash; }
    // The state is also stored as a dynamic property, so it can be read through a plain QObject
    // pointer although this class is local to the file.
    void setFlashTick(bool on) {
        m_flash = on;
        setProperty("flashTick", on);
        restyle();
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        LayoutButton::enterEvent(event);
        m_hovered = true;
        restyle();
    }
    void leaveEvent(QEvent* event) override {
        LayoutButton::leaveEvent(event);
        m_hovered = false;
        restyle();
    }

private:
    // Rebuilds the whole look from the two flags, so callers just set a flag and call this. The
    // flash wins over hovering: a hovered row turns green when clicked and, once the flash ends,
    // falls back to the highlight tint because m_hovered is still set.
    void restyle() {
        const QColor text = palette().color(QPalette::WindowText);
        QColor background(Qt::transparent);
        if (m_flash)
            background = withAlpha(kGreen, 0.15f);
        else if (m_hovered)
            background = withAlpha(palette().color(QPalette::Highlight), 0.10f);
        // HexArgb is needed for the tints. The default form of name() leaves the alpha out and
        // would paint the background opaque.
        setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 5px; background: %1; }"
                                     " QLabel#desc { color: %2; }")
                          .arg(background.name(QColor::HexArgb), text.name(QColor::HexArgb)));
        QColor mark = m_flash ? kGreen : withAlpha(palette().color(QPalette::PlaceholderText), 0.7f);
        // An idle row gets a transparent mark, not a hidden label. The label keeps its width that
        // way, and the description does not wrap anew when the mouse enters.
        if (!m_flash && !m_hovered)
            mark = Qt::transparent;
        m_plus->setPixmap(
            SymbolImage::pixmap(QStringLiteral("plus.circle"), QSize(10, 10), mark, devicePixelRatioF()));
    }

    QLabel* m_plus = nullptr;
    bool m_hovered = false;
    bool m_flash = false;
};
} // namespace

// Builds the list anew on each call, with new random ids, so entries from two calls cannot be
// matched by id. Compare their patterns instead.
QList<RegexCheatsheetView::Section> RegexCheatsheetView::makeSections() {
    // Backslashes are doubled for the C++ literal alone: the source text \\d becomes the two
    // characters \d, which are both shown in the row and appended to the Find text.
    const auto entry = [](const char16_t* pattern, const char16_t* desc) {
        return Entry{QUuid::createUuid(), QString::fromUtf16(pattern), QString::fromUtf16(desc)};
    };
    const QString swapHint = QStringLiteral("(swap _ for any char or word)");
    return {
        {QStringLiteral("Match"),
         {entry(u".", u"Any character (except newline)"), entry(u"\\d", u"Digit  0\u20139"),
          entry(u"\\D", u"Non-digit"), entry(u"\\w", u"Word char  a-z A-Z 0-9 _"),
          entry(u"\\W", u"Non-word char"), entry(u"\\s", u"Whitespace (space, tab\u2026)"),
          entry(u"\\S", u"Non-whitespace")}},
        {QStringLiteral("Quantifiers"),
         {entry(u"*", u"0 or more  (greedy)"), entry(u"+", u"1 or more  (greedy)"),
          entry(u"?", u"0 or 1  (optional)"), entry(u"{n}", u"Exactly n times"),
          entry(u"{n,m}", u"Between n and m times"), entry(u"*?", u"0 or more  (lazy)")}},
        {QStringLiteral("Anchors"), {entry(u"^", u"Start of string"), entry(u"$", u"End of string")}},
        {QStringLiteral("Groups & Classes"),
         {entry(u"(...)", u"Capture group"), entry(u"(?:...)", u"Non-capturing group"),
          entry(u"[abc]", u"Match a, b, or c"), entry(u"[^abc]", u"Not a, b, or c"),
          entry(u"[a-z]", u"Range a through z"), entry(u"a|b", u"a or b")}},
        {QStringLiteral("Before / After a Word or Character"),
         {Entry{QUuid::createUuid(), QStringLiteral("^(.*?)_"),
                QStringLiteral("Everything BEFORE the first '_'  \u2192  put $1 in Replace\n") + swapHint},
          Entry{QUuid::createUuid(), QStringLiteral("_(.*)$"),
                QStringLiteral("Everything AFTER the last '_'  \u2192  put $1 in Replace\n") + swapHint}}},
        {QStringLiteral("Examples"),
         {entry(u"(\\d{4})", u"Capture a 4-digit year"), entry(u"\\s+", u"One or more spaces"),
          entry(u"^[Ee]p", u"Starts with \"Ep\" or \"ep\""), entry(u"\\.mp3$", u"Ends with \".mp3\""),
          entry(u"^(.+) - (.+)$", u"Split \"Artist - Title\" into groups")}},
    };
}

// Qt::Popup makes this a window of its own even with a parent, and Qt closes it on a click
// outside. Such a close does not pass through the dismiss callback, so cleanup that must follow
// every close cannot rely on that callback. Both insert target functions are called without a
// check, the getter already at the end of this constructor, so they must be set and must stay
// usable as long as the view lives.
RegexCheatsheetView::RegexCheatsheetView(InsertTarget insertTarget, std::function<void()> dismiss,
                                         QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_insertTarget(std::move(insertTarget))
    , m_dismiss(std::move(dismiss))
    , m_sections(makeSections()) {
    setObjectName(QStringLiteral("regexCheatsheet"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedWidth(sheetWidth);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor tertiary = withAlpha(secondary, 0.7f);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, 8);
    auto* code = new QLabel(this);
    code->setPixmap(SymbolImage::pixmap(QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                        QSize(14, 14), kBlue, devicePixelRatioF()));
    header->addWidget(code);
    auto* title = new QLabel(QStringLiteral("Regex Quick Reference"), this);
    title->setFont(ToolFonts::font(font(), 13, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("cheatsheetDone"));
    done->setAccessibleName(done->text());
    done->setFont(ToolFonts::font(font(), 11));
    done->setAutoDefault(false);
    // An empty dismiss callback is allowed; the button then does nothing.
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    header->addWidget(done);
    column->addLayout(header);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("findStrip"));
    strip->setStyleSheet(
        QStringLiteral("QFrame#findStrip { background: %1; }")
            .arg(withAlpha(palette().color(QPalette::WindowText), 0.05f).name(QColor::HexArgb)));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 7, 16, 7);
    stripRow->setSpacing(8);
    auto* glass = new QLabel(strip);
    glass->setPixmap(SymbolImage::pixmap(QStringLiteral("doc.text.magnifyingglass"), QSize(11, 11), secondary,
                                         devicePixelRatioF()));
    stripRow->addWidget(glass);
    m_findText = new QLabel(strip);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findText->setTextFormat(Qt::PlainText);
    m_findText->setFont(ToolFonts::monospaced(font(), 11));
    // The label's own width hint is ignored, so a long Find text cannot push the clear button out
    // of the strip. The label takes what the row has left.
    m_findText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripRow->addWidget(m_findText, 1);
    m_clear = new QToolButton(strip);
    m_clear->setObjectName(QStringLiteral("clearFind"));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Clear Find field"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("xmark.circle.fill"), QSize(12, 12), secondary,
                                               devicePixelRatioF())));
    // The text is changed through the target first, since refresh() reads it back from there. In
    // the other order the strip would still show the old text.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_insertTarget.set(QString());
        refresh();
    });
    stripRow->addWidget(m_clear);
    column->addWidget(strip);

    auto* hint = new QLabel(
        QStringLiteral("Click to append  \u00b7  build up complex patterns one piece at a time"), this);
    hint->setFont(ToolFonts::font(font(), 9));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name(QColor::HexArgb)));
    hint->setContentsMargins(16, 6, 16, 2);
    column->addWidget(hint);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cheatsheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 14);
    rows->setSpacing(0);
    // as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (const Section& section : std::as_const(m_sections)) {
        auto* sectionTitle = new QLabel(section.title.toUpper(), content);
        sectionTitle->setTextFormat(Qt::PlainText);
        sectionTitle->setFont(ToolFonts::font(font(), 9, QFont::DemiBold));
        sectionTitle->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name(QColor::HexArgb)));
        sectionTitle->setContentsMargins(16, 12, 16, 4);
        rows->addWidget(sectionTitle);
        for (const Entry& entry : section.entries) {
            rows->addWidget(makeRow(entry, content));
            rows->addSpacing(2);
        }
        // Adds to the gap after the last row, which makes 4 pixels before the next title's own top
        // margin of 12.
        rows->addSpacing(2);
    }
    // Takes up spare height, so the rows stay together at the top when the content is taller than
    // they need.
    rows->addStretch(1);
    scroll->setWidget(content);
    // The width has to be fixed before the height is asked for, because the descriptions wrap and
    // their height depends on it. The 2 pixels taken off the sheet width give 358.
    content->setFixedWidth(sheetWidth - 2);
    content->adjustSize();
    // Short content gets its exact height and longer content scrolls: a hint of 320 gives 320, one
    // of 900 gives 400.
    scroll->setFixedHeight(std::min(400, content->sizeHint().height()));
    column->addWidget(scroll);
    // Fills the strip for the first time, so it must follow the creation of both the text label
    // and the clear button.
    refresh();
}

// Creates a row and wires its click. The pattern is copied into the handler, so the handler does
// not depend on the entry passed in.
QWidget* RegexCheatsheetView::makeRow(const Entry& entry, QWidget* parent) {
    auto* row = new CheatsheetRow(entry.pattern, entry.desc, parent);
    row->setObjectName(QStringLiteral("cheatsheetRow"));
    row->setProperty("pattern", entry.pattern);
    const QString pattern = entry.pattern;
    QPointer<CheatsheetRow> guard(row);
    connect(row, &QPushButton::clicked, this, [this, pattern, guard] {
        // The text is read at the moment of the click, so edits made elsewhere while the popup is
        // open are kept. The pattern goes to the end, wherever the cursor of the field may be:
        // "ep" followed by a click on \d gives "ep\d".
        m_insertTarget.set(m_insertTarget.get() + pattern);
        refresh();
        guard->setFlashTick(true);
        // The popup, and the row with it, may be destroyed before the flash time is over, so the
        // delayed call checks the guarded pointer before it touches the row.
        Scheduler::shared().after(flashMs, guard, [guard] {
            if (guard)
                guard->setFlashTick(false);
        });
    });
    return row;
}

// Nothing here listens for changes of the Find text. Code that changes it by another way while the
// popup is open has to call this to keep the strip correct.
void RegexCheatsheetView::refresh() {
    const QString text = m_insertTarget.get();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (text.isEmpty()) {
        m_findText->setText(QStringLiteral("Click rows below to append to the Find field"));
        m_findText->setStyleSheet(
            QStringLiteral("color: %1;").arg(withAlpha(secondary, 0.7f).name(QColor::HexArgb)));
    } else {
        // One line, cut at its end.
        m_findText->setText(m_findText->fontMetrics().elidedText(text, Qt::ElideRight, findTextWidth));
        // The label may hold just the beginning of the text, cut to 360 - 96 = 264 pixels, so the
        // tooltip carries all of it.
        m_findText->setToolTip(text);
        m_findText->setStyleSheet(QStringLiteral("color: %1;").arg(kBlue.name()));
    }
    // With an empty text there is nothing to clear, and the button gives its room to the prompt.
    m_clear->setVisible(!text.isEmpty());
}
