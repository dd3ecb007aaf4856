/*
 * Builds the menu for a clicked file, or for the selection once it holds two or more files. The
 * shelf, the selection and the choice between the two are read once at the top, and every section
 * below follows that choice. The items hold copies of the files and call the area's actions or its
 * launcher when chosen. Those two are held by pointer and reference and belong to the area, so no
 * item may be triggered after the area is gone.
 */
#include "shelf_ui/ShelfFileContextMenu.h"

#include "platform/LabelText.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/QuickLook.h"
#include "shelf_ui/ShelfFileActions.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfToolLauncher.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

namespace {
// One tool's entries: the word of its one-file item, its submenu's title, its "All" item and the
// selection item, with %1 for a count.
struct ToolTexts {
    QString word;
    QString submenu;
    QString all;
    QString selection;
};

const ToolTexts kZip{QStringLiteral("Zip"), QStringLiteral("Zip…"),
                     QStringLiteral("Zip All %1 Files in Shelf"), QStringLiteral("Zip %1 Selected Files…")};
const ToolTexts kRename{QStringLiteral("Rename"), QStringLiteral("Rename…"),
                        QStringLiteral("Rename All %1 Files in Shelf"),
                        QStringLiteral("Rename %1 Selected Files…")};
const ToolTexts kFlatten{QStringLiteral("Flatten"), QStringLiteral("Flatten to Folder…"),
                         QStringLiteral("Flatten All %1 Files in Shelf"),
                         QStringLiteral("Flatten %1 Selected to Folder…")};
const ToolTexts kConvert{QStringLiteral("Convert"), QStringLiteral("Convert…"),
                         QStringLiteral("Convert All %1 Files in Shelf"),
                         QStringLiteral("Convert %1 Selected Files…")};

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The header is a label inside a widget action, which allows its own font and margins; the action
// takes ownership of the label.
void addHeader(QMenu* menu, const QString& text) {
    auto* label = new QLabel(text, menu);
    label->setObjectName(QStringLiteral("fileMenuHeader"));
    // Keeps a file name that looks like markup from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A menu font of 10 points gives a header of 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(12, 4, 12, 4);
    // A palette role and not a fixed colour, so the header follows the theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    auto* header = new QWidgetAction(menu);
    header->setDefaultWidget(label);
    // The action's text is escaped and the label's is not: a label without a buddy draws an
    // ampersand as it stands, while a menu item takes it for a shortcut mark.
    header->setText(LabelText::escaped(text));
    // A disabled action cannot be chosen, so the header never triggers anything.
    header->setEnabled(false);
    menu->addAction(header);
}

// The tool's submenu for one file, or its selection item.
template <typename One, typename Many>
void addTool(QMenu* menu, const ToolTexts& texts, bool multi, qsizetype count, const QString& fileName,
             qsizetype shelfCount, One one, Many many) {
    // For a selection the tool is one plain item, and the file name and the shelf's count go
    // unused.
    if (multi) {
        menu->addAction(texts.selection.arg(count), menu, many);
        return;
    }
    QMenu* sub = menu->addMenu(texts.submenu);
    // The name is joined on and not filled in through arg, and the whole text is escaped so that
    // an ampersand in a file name stays visible.
    sub->addAction(LabelText::escaped(texts.word + QLatin1Char(' ') + quoted(fileName)), sub, one);
    // With a single file on the shelf this item would repeat the one above. With 3 files the
    // submenu offers Zip "a.txt" and Zip All 3 Files in Shelf. It shares its handler with the
    // selection item.
    if (shelfCount >= 2)
        sub->addAction(texts.all.arg(shelfCount), sub, many);
}
} // namespace

QMenu* ShelfFileContextMenu::fileContextMenu(ShelfFileArea& area, const ShelfFile& file, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileContextMenu"));
    const AppSettings& settings = AppSettings::shared();
    ShelfFileActions* actions = area.actions();
    ShelfToolLauncher& launcher = area.launcher();
    // A copy of the list as it is now: the items for all files act on these, even if the shelf
    // changes while the menu is open.
    const QList<ShelfFile> all = area.shelfFiles();
    const qsizetype count = area.selection()->selectedIDs().size();
    const QList<ShelfFile> selected = area.selection()->selectedFiles(all);
    const bool multi = count >= 2;
    const QString name = file.url.fileName();

    // Every command carries its own copy of what it acts on: the menu may outlive a change of the shelf.
    const QString header = multi ? QStringLiteral("%1 Files Selected").arg(count) : name;
    addHeader(menu, header);
    // What a screen reader calls the open menu; a named popup is one of the program's windows to it.
    menu->setWindowTitle(header);
    menu->setAccessibleName(header);
    menu->addSeparator();

    if (!multi) {
        // The area is held by a guarded pointer, which turns null if the area is destroyed before
        // the item is chosen.
        menu->addAction(QStringLiteral("Quick Look"), menu, [file, origin = QPointer<QWidget>(&area)] {
            QuickLook::quickLookFile(file, origin);
        });
        menu->addAction(QStringLiteral("Open"), menu, [file] { ShelfFileActions::openFile(file); });
        const QList<DesktopEntries::Application> apps = ShelfFileActions::openWithApps(file, maxOpenWithApps);
        // With no application to offer, the submenu is left out instead of standing empty.
        if (!apps.isEmpty()) {
            QMenu* openWith = menu->addMenu(QStringLiteral("Open With"));
            for (const DesktopEntries::Application& app : apps) {
                // File and application are captured by value, as the loop variable is gone by the
                // time the item is chosen.
                QAction* item = openWith->addAction(LabelText::escaped(app.name), menu, [file, app] {
                    ShelfFileActions::openWithApp(file, app);
                });
                if (!app.icon.isEmpty())
                    item->setIcon(QIcon::fromTheme(app.icon));
            }
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Reveal in File Manager"), menu,
                        [file] { ShelfFileActions::revealInFinder(file); });
        menu->addAction(QStringLiteral("Copy File"), menu,
                        [file] { ShelfFileActions::copyFileToPasteboard(file); });
        menu->addAction(QStringLiteral("Copy Path"), menu,
                        [file] { ShelfFileActions::copyPathToPasteboard(file); });
        menu->addSeparator();
    }

    const qsizetype shelfCount = all.size();
    if (settings.showZipFeature()) {
        // The second handler serves two items: with 4 of 9 files selected it gets the 4, and from
        // the submenu of a single file it gets all 9. Zip has a launcher method for each case.
        addTool(
            menu, kZip, multi, count, name, shelfCount, [&launcher, file] { launcher.zipOneFile(file); },
            [&launcher, multi, selected, all] {
                multi ? launcher.zipSelectedFiles(selected) : launcher.zipAllFiles(all);
            });
    }
    // Rename, Flatten and Convert each have one launcher method for both cases, so here the
    // handler chooses the list instead of the method.
    if (settings.showBatchRenameFeature()) {
        addTool(
            menu, kRename, multi, count, name, shelfCount,
            [&launcher, file] { launcher.renameFilesWithTool(file); },
            [&launcher, multi, selected, all] { launcher.renameSelectedFiles(multi ? selected : all); });
    }
    if (settings.showFlattenFeature()) {
        addTool(
            menu, kFlatten, multi, count, name, shelfCount,
            [&launcher, file] { launcher.flattenFilesWithTool(file); },
            [&launcher, multi, selected, all] { launcher.flattenSelectedFiles(multi ? selected : all); });
    }
    if (settings.showConvertFeature()) {
        addTool(
            menu, kConvert, multi, count, name, shelfCount,
            [&launcher, file] { launcher.convertOneFile(file); },
            [&launcher, multi, selected, all] { launcher.convertFiles(multi ? selected : all); });
    }

    if (settings.showSendToShelfFeature()) {
        // Asked only when the feature is on; an empty answer leaves the submenu out.
        const QList<Shelf> targets = actions->sendToShelfTargets();
        if (!targets.isEmpty()) {
            QMenu* send = menu->addMenu(multi ? QStringLiteral("Send ") + QString::number(count) +
                                                    QStringLiteral(" Selected to Shelf…")
                                              : QStringLiteral("Send to Shelf…"));
            for (const Shelf& target : targets) {
                // Only the target's id is kept, so the item does not hold on to a shelf that may
                // change while the menu is open.
                send->addAction(SymbolImage::icon(target.icon), LabelText::escaped(target.name), menu,
                                [actions, multi, selected, file, id = target.id] {
                                    // Both the selection and the clicked file are passed on; multi
                                    // tells which of them is meant.
                                    actions->sendFilesToShelf(multi, selected, file, id);
                                });
            }
        }
    }

    menu->addSeparator();
    // The selection has its own removal, which also empties it; a single file goes through
    // removeOneFile, which saves the list at once.
    if (multi) {
        menu->addAction(QStringLiteral("Remove %1 Selected from Shelf").arg(count), menu,
                        [actions, selected] { actions->removeSelectedFromShelf(selected); });
        menu->addAction(QStringLiteral("Move %1 Selected to Trash").arg(count), menu,
                        [actions, selected] { actions->moveFilesToTrash(selected); });
    } else {
        // The quoted name is filled in before escaping, so an ampersand in it is escaped with the
        // rest.
        menu->addAction(LabelText::escaped(QStringLiteral("Remove %1 from Shelf").arg(quoted(name))), menu,
                        [actions, file] { actions->removeOneFile(file); });
        menu->addAction(LabelText::escaped(QStringLiteral("Move %1 to Trash").arg(quoted(name))), menu,
                        [actions, file] { actions->trashOneFile(file); });
    }
    // Not opened here: the caller shows the menu and sees to its deletion.
    return menu;
}
