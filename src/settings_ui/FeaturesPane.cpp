/*
 * Builds the settings page of feature switches and keeps it in step with AppSettings. Handlers
 * write only to AppSettings; its change signals then run refresh(), which reads the stored values
 * back into the controls. Check boxes and combo boxes are wired through signals that only user
 * action emits, so refresh() can set them without causing another write. The options for
 * flattening and converting sit in blocks that open and close with their feature's switch. Because
 * refresh() touches widgets from all the sections, it may first run only once the whole page is
 * built.
 */
#include "settings_ui/FeaturesPane.h"

#include "platform/UserPrompts.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/ShelfPicker.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A switch over its description, the pair drawn semibold.
QCheckBox* featureToggle(QVBoxLayout* rows, const QString& title, const QString& objectName,
                         const QString& description) {
    using namespace SettingsForm;
    // Qt reads a single ampersand in a check box label as the marker of a shortcut letter, so it
    // is doubled: "Zip & Export" becomes "Zip && Export" and is drawn with one ampersand. The
    // replacement works on a copy, which leaves the title intact for the accessible name.
    QCheckBox* box = toggle(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")), objectName);
    // Set from the title as given, since the doubled ampersand is only meant for drawing and would
    // otherwise turn up in what a screen reader gets.
    box->setAccessibleName(title);
    box->setFont(weighted(box->font(), QFont::DemiBold));
    rows->addWidget(box);
    QLabel* help = helpText(description);
    help->setFont(weighted(help->font(), QFont::DemiBold));
    rows->addWidget(help);
    return box;
}

// A checkbox whose label is a title over a smaller description.
QCheckBox* optionCheckbox(QVBoxLayout* rows, const QString& title, const QString& objectName,
                          const QString& description) {
    using namespace SettingsForm;
    // The title is passed on as it stands, without the ampersand doubling of featureToggle, so a
    // title containing an ampersand would need that step added. The two titles used on this page
    // have none.
    QCheckBox* box = toggle(title, objectName);
    box->setFont(weighted(caption(box->font()), QFont::DemiBold));
    rows->addWidget(box);
    QLabel* help = helpText(description);
    help->setFont(caption2(help->font()));
    // The left margin of 24 indents the description so that it reads as belonging to the check box
    // above it.
    help->setContentsMargins(24, 0, 0, 0);
    rows->addWidget(help);
    return box;
}

// Returns the new block and hands its layout back through rows, so that the caller can fill it.
// The pointer is written without a test and must not be null.
QWidget* optionsBlock(QWidget* parent, const QString& objectName, QVBoxLayout** rows) {
    auto* block = new QWidget(parent);
    block->setObjectName(objectName);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    *rows = layout;
    return block;
}
} // namespace

// The page's member pointers have no initial values in the class, so each has to be assigned in
// here before the refresh() at the end. A new control that refresh() uses must therefore be
// created above that call.
FeaturesPane::FeaturesPane(ShelfManager& manager, QWidget* parent)
    : QWidget(parent) {
    using namespace SettingsForm;
    setObjectName(QStringLiteral("featuresPane"));
    QVBoxLayout* column = makePane(this);
    AppSettings& settings = AppSettings::shared();

    QVBoxLayout* intro = addSection(column, {});
    auto* introText = new QLabel(
        QStringLiteral("Toggle features on or off — disabled features are hidden from shelf menus."));
    introText->setWordWrap(true);
    introText->setFont(callout(introText->font()));
    intro->addWidget(introText);

    m_zip = featureToggle(
        addSection(column, {}), QStringLiteral("Zip & Export"), QStringLiteral("showZipFeature"),
        QStringLiteral("Zip selected files into one archive or individually, with optional password "
                       "encryption."));
    m_rename = featureToggle(
        addSection(column, {}), QStringLiteral("Batch Rename"), QStringLiteral("showBatchRenameFeature"),
        QStringLiteral("Rename multiple shelf files at once using regex, case conversion, and a "
                       "counter."));

    // This section's layout is kept in a variable because the options block is added under the
    // switch later; the two features above have a switch only and need no such handle.
    QVBoxLayout* flatten = addSection(column, {}, QStringLiteral("flattenSection"));
    m_flatten = featureToggle(
        flatten, QStringLiteral("Flatten files to a Folder"), QStringLiteral("showFlattenFeature"),
        QStringLiteral("Go through all items and folders in a shelf, then copy or move every "
                       "file into one flat folder."));
    QVBoxLayout* flattenRows = nullptr;
    m_flattenOptions = optionsBlock(this, QStringLiteral("flattenOptions"), &flattenRows);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->setSpacing(8);
    auto* destinationTexts = new QVBoxLayout;
    destinationTexts->setSpacing(2);
    destinationTexts->addWidget(subHeading(QStringLiteral("Default destination:")));
    m_destination = new MiddleElidedLabel(m_flattenOptions);
    m_destination->setObjectName(QStringLiteral("destinationText"));
    m_destination->setFont(caption(m_destination->font()));
    destinationTexts->addWidget(m_destination);
    // The stretch factor of 1 gives the spare width to the texts, so the two buttons keep their
    // own size at the end of the row.
    destinationRow->addLayout(destinationTexts, 1);
    auto* choose =
        smallButton(QStringLiteral("Choose…"), QStringLiteral("chooseDestination"), m_flattenOptions);
    m_clearDestination =
        smallButton(QStringLiteral("Clear"), QStringLiteral("clearDestination"), m_flattenOptions);
    destinationRow->addWidget(choose);
    destinationRow->addWidget(m_clearDestination);
    flattenRows->addLayout(destinationRow);
    connect(choose, &QPushButton::clicked, this, &FeaturesPane::chooseDestination);
    // Clearing stores an empty URL. refresh() takes that as having no destination, shows the
    // "None" text and hides this button.
    connect(m_clearDestination, &QPushButton::clicked, this,
            [] { AppSettings::shared().setFlattenDefaultDestination(QUrl()); });

    auto* pickers = new QFormLayout;
    pickers->setContentsMargins(0, 0, 0, 0);
    // The order of the entries is part of the logic: index 0 stands for overwriteNewest and index
    // 1 for keepForReview, both in the handler below and in refresh(). Reordering or inserting
    // entries means changing both places.
    m_duplicates = new QComboBox(m_flattenOptions);
    m_duplicates->setObjectName(QStringLiteral("flattenDuplicateMode"));
    m_duplicates->setAccessibleName(QStringLiteral("Duplicates:"));
    m_duplicates->addItem(QStringLiteral("Keep newest (overwrite older)"));
    m_duplicates->addItem(QStringLiteral("Keep both (move duplicates to _Duplicates)"));
    // Here index 0 is copy and index 1 is move, again relied on by the handler and by refresh().
    m_operation = new QComboBox(m_flattenOptions);
    m_operation->setObjectName(QStringLiteral("flattenOperation"));
    m_operation->setAccessibleName(QStringLiteral("Operation:"));
    m_operation->addItem(QStringLiteral("Copy — originals stay on shelf"));
    m_operation->addItem(QStringLiteral("Move — remove files from shelf after"));
    nameInnerControls(m_duplicates);
    nameInnerControls(m_operation);
    pickers->addRow(QStringLiteral("Duplicates:"), m_duplicates);
    pickers->addRow(QStringLiteral("Operation:"), m_operation);
    flattenRows->addLayout(pickers);
    // The section receives the wrapper rather than the block itself, since it is the wrapper that
    // refresh() opens and closes.
    m_flattenReveal = revealBlock(m_flattenOptions, this);
    flatten->addWidget(m_flattenReveal);
    // QComboBox emits activated only when the user picks an entry, not when refresh() calls
    // setCurrentIndex. With currentIndexChanged, loading a stored value would be written straight
    // back to the settings.
    connect(m_duplicates, &QComboBox::activated, this, [](int index) {
        AppSettings::shared().setFlattenDuplicateMode(index == 0 ? FlattenDuplicateMode::overwriteNewest
                                                                 : FlattenDuplicateMode::keepForReview);
    });
    // Only index 1 selects move; any other value falls back to copy, which leaves the originals in
    // place.
    connect(m_operation, &QComboBox::activated, this, [](int index) {
        AppSettings::shared().setFlattenOperation(index == 1 ? FlattenOperation::move
                                                             : FlattenOperation::copy);
    });

    QVBoxLayout* convert = addSection(column, {}, QStringLiteral("convertSection"));
    m_convert =
        featureToggle(convert, QStringLiteral("Convert Files"), QStringLiteral("showConvertFeature"),
                      QStringLiteral("Convert images, encode audio to MP3, and extract MP3 audio from video "
                                     "files."));
    QVBoxLayout* convertRows = nullptr;
    m_convertOptions = optionsBlock(this, QStringLiteral("convertOptions"), &convertRows);
    m_createShelf = optionCheckbox(
        convertRows, QStringLiteral("Create converted shelf"), QStringLiteral("createConvertedShelf"),
        QStringLiteral("After conversion, opens a new shelf with the converted files. Turn "
                       "off to convert silently to the output folder only."));
    m_clearShelf = optionCheckbox(convertRows, QStringLiteral("Clear source shelf after conversion"),
                                  QStringLiteral("clearShelfAfterConversion"),
                                  QStringLiteral("Removes the original files from the shelf once conversion "
                                                 "completes. Files on disk are not deleted."));
    m_convertReveal = revealBlock(m_convertOptions, this);
    convert->addWidget(m_convertReveal);

    QVBoxLayout* finder = addSection(column, {}, QStringLiteral("finderSection"));
    auto* finderTitle = new QLabel(QStringLiteral("Send to shelf from File Manager"));
    finderTitle->setFont(weighted(finderTitle->font(), QFont::DemiBold));
    finder->addWidget(finderTitle);
    QLabel* finderHelp = helpText(QStringLiteral(
        "Right-click files in File Manager → Send to Brimvale. Always on — choose a default shelf below."));
    finderHelp->setFont(weighted(finderHelp->font(), QFont::DemiBold));
    finder->addWidget(finderHelp);
    auto* shelfRow = new QHBoxLayout;
    auto* shelfLabel = new QLabel(QStringLiteral("Default shelf:"));
    shelfLabel->setFont(weighted(shelfLabel->font(), QFont::DemiBold));
    shelfRow->addWidget(shelfLabel);
    m_defaultShelf = new ShelfPicker(manager, QStringLiteral("Auto (create or reuse \"Inbox\" shelf)"));
    m_defaultShelf->setObjectName(QStringLiteral("defaultShelf"));
    m_defaultShelf->setAccessibleName(shelfLabel->text());
    nameInnerControls(m_defaultShelf);
    shelfRow->addWidget(m_defaultShelf);
    shelfRow->addStretch(1);
    finder->addLayout(shelfRow);
    QLabel* finderNote = helpText(
        QStringLiteral("You can also right-click any shelf in the tray and choose \"Set as Default\""));
    finderNote->setFont(weighted(finderNote->font(), QFont::DemiBold));
    finder->addWidget(finderNote);
    // The optional is passed on unchanged, so an empty one is stored as having no particular
    // default shelf.
    connect(m_defaultShelf, &ShelfPicker::chosen, this,
            [](const std::optional<QUuid>& id) { AppSettings::shared().setDefaultShelfID(id); });

    QVBoxLayout* soon = addSection(column, QStringLiteral("Coming Soon"));
    auto* soonText = new QLabel(QStringLiteral(
        "More features — search/filter shelf, reorder files, automation, etc will come in future updates."));
    soonText->setWordWrap(true);
    soon->addWidget(soonText);

    // The check boxes use clicked, which carries the new state and is not emitted by setChecked.
    // The toggled signal would also fire while refresh() loads values.
    connect(m_zip, &QCheckBox::clicked, this, [](bool on) { AppSettings::shared().setShowZipFeature(on); });
    connect(m_rename, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setShowBatchRenameFeature(on); });
    connect(m_flatten, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setShowFlattenFeature(on); });
    connect(m_convert, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setShowConvertFeature(on); });
    connect(m_createShelf, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setCreateConvertedShelf(on); });
    connect(m_clearShelf, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setClearShelfAfterConversion(on); });

    // The braced list needs a single element type, so these signals must all share one signature;
    // one with different parameters needs its own connect call. A setting that refresh() comes to
    // show has to have its signal listed here, or the page would go stale when the value changes
    // elsewhere.
    for (auto signal :
         {&AppSettings::showZipFeatureChanged, &AppSettings::showBatchRenameFeatureChanged,
          &AppSettings::showFlattenFeatureChanged, &AppSettings::showConvertFeatureChanged,
          &AppSettings::flattenDefaultDestinationChanged, &AppSettings::flattenDuplicateModeChanged,
          &AppSettings::flattenOperationChanged, &AppSettings::createConvertedShelfChanged,
          &AppSettings::clearShelfAfterConversionChanged, &AppSettings::defaultShelfIDChanged})
        connect(&settings, signal, this, &FeaturesPane::refresh);
    // Fills in the stored values for the first time. The page is not visible yet, so the option
    // blocks take their state without animation.
    refresh();
}

void FeaturesPane::chooseDestination() {
    UserPrompts::FolderPanel panel;
    panel.prompt = QStringLiteral("Set Default");
    const std::optional<QString> chosen = UserPrompts::shared().askFolder(panel);
    if (!chosen)
        return;
    // An empty answer is turned into the same empty URL that the Clear button stores, so refresh()
    // has just one form of "no destination" to recognise.
    AppSettings::shared().setFlattenDefaultDestination(chosen->isEmpty() ? QUrl()
                                                                         : QUrl::fromLocalFile(*chosen));
}

// Reloads the whole page whichever setting changed, so it keeps no record of what was shown before
// and can be run repeatedly. It only reads from AppSettings.
void FeaturesPane::refresh() {
    const AppSettings& settings = AppSettings::shared();
    m_zip->setChecked(settings.showZipFeature());
    m_rename->setChecked(settings.showBatchRenameFeature());
    m_flatten->setChecked(settings.showFlattenFeature());
    // Springs on screen; set at once while the pane is not shown.
    m_flattenReveal->setOpen(settings.showFlattenFeature(), isVisible());
    const QUrl destination = settings.flattenDefaultDestination();
    const bool hasDestination = !destination.isEmpty();
    m_destination->setText(hasDestination ? destination.toLocalFile()
                                          : QStringLiteral("None — choose each time"));
    // Palette roles are used instead of fixed colours, so the text follows the current theme. Both
    // cases are set each time, because a label once greyed out must return to normal when a folder
    // is chosen.
    m_destination->setForegroundRole(hasDestination ? QPalette::WindowText : QPalette::PlaceholderText);
    m_clearDestination->setVisible(hasDestination);
    // Mirrors the handler's mapping: overwriteNewest gives 0 and any other mode gives 1.
    m_duplicates->setCurrentIndex(
        settings.flattenDuplicateMode() == FlattenDuplicateMode::overwriteNewest ? 0 : 1);
    m_operation->setCurrentIndex(settings.flattenOperation() == FlattenOperation::move ? 1 : 0);
    m_convert->setChecked(settings.showConvertFeature());
    m_convertReveal->setOpen(settings.showConvertFeature(), isVisible());
    // Loaded even while the convert options are closed, so the boxes are already right when the
    // block opens.
    m_createShelf->setChecked(settings.createConvertedShelf());
    m_clearShelf->setChecked(settings.clearShelfAfterConversion());
    m_defaultShelf->setCurrentShelf(settings.defaultShelfID());
}
