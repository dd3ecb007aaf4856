/*
 * Holds the tutorial's fixed content and answers questions about a topic by looking it up there. A
 * topic is a small value around an enum case, and its integer id doubles as the index into one
 * constant table of texts. The title, subtitle, description, icon and accent getters all go
 * through that lookup. Stepping to a neighbour goes through the range check of fromRawValue, so
 * the ends of the sequence come out as an empty optional. The enum, the count and the table have
 * to stay in the same order and length.
 */
#include "tutorial_ui/TutorialTopic.h"

#include <array>

namespace {
// One table entry. The strings are plain UTF-8 literals that live as long as the program; the
// getters turn them into a QString on each call.
struct TopicText {
    const char* title;
    const char* subtitle;
    const char* icon;
    NamedColor accent;
    const char* description;
};

// Platform words: the tray for the menu bar, the File Manager for Finder, Ctrl and Alt for the
// Command and Option keys.
const std::array<TopicText, TutorialTopic::count> texts{{
    {"Tray Shelves", "See the app at a glance", "tray.full.fill", NamedColor::blue,
     "Brimvale lives in your tray and gives you floating shelves for the files you keep reaching for. It "
     "is a fast staging area, not another file manager maze."},
    {"Create Shelves", "Name, color, and icon", "plus.circle.fill", NamedColor::purple,
     "Click the plus button in the tray to make a shelf, then choose a name, color, and icon. Keep "
     "separate shelves for projects, clients, or whatever you need to juggle."},
    {"Drop Files In", "Collect files from anywhere", "square.and.arrow.down.fill", NamedColor::teal,
     "Drag files from File Manager, the Desktop, or another app straight into a shelf. They land "
     "instantly so you can keep collecting and sorting as you work."},
    {"Paste from Clipboard", "Turn clipboard data into files", "doc.on.clipboard", NamedColor::orange,
     "Hover a shelf and press Ctrl+V. Text becomes a .txt file, images become a .png, and pasted file URLs "
     "can come in too, so the clipboard becomes another input path."},
    {"Select, Preview, and Drag", "Shift-click, Ctrl+A, Space, multi-drag", "checkmark.circle.fill",
     NamedColor::cyan,
     "Click to select, Shift-click to extend a range, press Ctrl+A to select the whole shelf, press Space "
     "to Quick Look the current selection, and drag any selected row to move the whole group."},
    {"Copy or Move on Drag", "Alt temporarily flips the mode", "arrow.left.arrow.right.circle.fill",
     NamedColor::orange,
     "Choose Copy or Move as the default drag behavior in Settings > General. Copy keeps files on the "
     "shelf, Move removes them after a successful drop, and holding Alt temporarily flips whichever mode "
     "you picked."},
    {"Save Reusable Presets", "One-click setups in Convert and Rename", "slider.horizontal.3",
     NamedColor::mint,
     "Save named presets in Convert Files and Batch Rename so repeated workflows are one click away. "
     "Presets let you skip rebuilding the same export or naming setup every time."},
    {"Pin Favorite Tools", "Star menu, pinned buttons, one-click runs", "star.fill", NamedColor::yellow,
     "Click the star beside Select All to pin Zip, Rename, Convert, or Flatten presets to that shelf. "
     "Favorite buttons run the tool directly, can use a saved output folder or ask each time, and support "
     "right-click editing when you want to relabel or unpin them."},
    {"Screenshot Auto-Capture", "Route screenshots into a shelf", "camera.fill", NamedColor::green,
     "Enable Screenshot Auto-Capture in Settings > Automation and send new screenshots into a chosen "
     "shelf, or let Brimvale create and use a temporary Screenshots shelf for you."},
    {"Tuck to the Screen Edge", "Peek and reposition from the edge", "sidebar.right", NamedColor::teal,
     "Tuck a shelf to the left or right screen edge, hover the strip to peek it out, and drag the header "
     "while it is peeked to reposition it without losing the tucked behavior."},
    {"Flying Shelf Hotkeys", "Bring a shelf to your cursor", "bolt.fill", NamedColor::indigo,
     "Assign a per-shelf hotkey in Settings > Shortcuts. Press it from anywhere and that shelf flies to "
     "your cursor, with an option to keep it there until you toggle it again."},
    {"Send from File Manager", "Right-click files, then Send to Brimvale", "folder.fill", NamedColor::pink,
     "In Nautilus, right-click files and use Scripts > Send to Brimvale; Dolphin and Thunar show Send to "
     "Brimvale in their right-click menus. Files can land in your default shelf automatically, or the app "
     "can "
     "create an Inbox-style shelf when needed."},
    {"Run Shelf Actions", "Zip, rename, flatten, convert, send", "wand.and.stars", NamedColor::red,
     "Right-click a file or the current selection to zip, batch rename, flatten into a folder, convert "
     "media, or send items to another shelf. The menus adapt to whether you selected one file or many."},
    {"Customize Each Shelf", "Update the shelf without rebuilding it", "paintpalette.fill", NamedColor::blue,
     "Click the shelf icon in the header to rename a shelf, switch icons, and change colors in place. You "
     "can keep the same shelf while reshaping it around a new job."},
}};

// The entry is found by position alone, so moving a topic in the enum without moving its entry
// shows the wrong texts. Too many entries do not compile, but too few do: the entries left over
// hold null pointers, which the getters turn into empty strings.
const TopicText& textOf(TutorialTopic topic) {
    return texts.at(std::size_t(topic.id()));
}
} // namespace

// The checked way from a number to a topic. With a count of 14, 0 to 13 give a topic, while -1 and
// 14 give nullopt.
std::optional<TutorialTopic> TutorialTopic::fromRawValue(int raw) {
    if (raw < 0 || raw >= count)
        return std::nullopt;
    // The cast itself checks nothing, so the range test has to come first.
    return TutorialTopic(Case(raw));
}

const QList<TutorialTopic>& TutorialTopic::allCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers can iterate over it without a copy.
    static const QList<TutorialTopic> all = [] {
        QList<TutorialTopic> list;
        for (int raw = 0; raw < count; ++raw)
            list << TutorialTopic(Case(raw));
        return list;
    }();
    return all;
}

// Steps through the topics two at a time: 14 topics make seven rows, starting at 0, 2, 4 and so on
// up to 12. The lists are built anew on each call.
QList<QList<TutorialTopic>> TutorialTopic::rows() {
    const QList<TutorialTopic>& all = allCases();
    QList<QList<TutorialTopic>> result;
    // The length is held to what remains, so an odd number of topics would end in a row of one:
    // with 15, the last start is 14 and qMin(2, 1) takes a single topic.
    for (qsizetype start = 0; start < all.size(); start += 2)
        result << all.mid(start, qMin<qsizetype>(2, all.size() - start));
    return result;
}

QString TutorialTopic::title() const {
    return QString::fromUtf8(textOf(*this).title);
}

QString TutorialTopic::subtitle() const {
    return QString::fromUtf8(textOf(*this).subtitle);
}

QString TutorialTopic::description() const {
    return QString::fromUtf8(textOf(*this).description);
}

QString TutorialTopic::icon() const {
    return QString::fromUtf8(textOf(*this).icon);
}

// Gives the colour's name from the table; accent() in the header resolves it to a QColor when
// asked.
NamedColor TutorialTopic::accentName() const {
    return textOf(*this).accent;
}

// The steps carry no numbers of their own. The topic page numbers them by their position in this
// list, and leaves out the whole section when the list is empty.
QStringList TutorialTopic::quickFlow() const {
    if (m_case != favorites)
        return {};
    return {QStringLiteral("Save a preset in Zip, Rename, Convert, or Flatten first."),
            QStringLiteral("Click the star in the shelf toolbar and choose the preset you want to pin."),
            QStringLiteral(
                "For Zip, Convert, and Flatten, choose a saved folder or let the favorite ask each time."),
            QStringLiteral("Click the pinned button to run it instantly, or right-click it to rename, change "
                           "output, or unpin it.")};
}

// For the first topic id() - 1 is -1, which fromRawValue rejects. The page disables its Previous
// button on that empty result.
std::optional<TutorialTopic> TutorialTopic::previous() const {
    return fromRawValue(id() - 1);
}

// For the last topic id() + 1 is 14, equal to the count and so out of range. The page takes the
// empty result as the sign to offer Done.
std::optional<TutorialTopic> TutorialTopic::next() const {
    return fromRawValue(id() + 1);
}
