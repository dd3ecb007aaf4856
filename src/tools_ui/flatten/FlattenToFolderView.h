#pragma once

#include "model/FlattenPreset.h"
#include "model/ShelfFile.h"
#include "settings/FlattenOptions.h"
#include "tools/flatten/FlattenResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVariantAnimation;

class ToolPresetBar;

// The content of the "Flatten to Folder" panel: destination, duplicates policy, copy or move, keeping the
// choices as defaults, and the run itself, whose result shows in the window. Main thread only.
class FlattenToFolderView final : public QWidget {
    Q_OBJECT
public:
    // Gets the shelf entries that leave the shelf: those moved in a move run, none in a copy run.
    using CompletionHandler = std::function<void(const QSet<QUuid>& ids)>;

    struct Inputs {
        QList<ShelfFile> files;
        QString shelfName;
        CompletionHandler onComplete;
        std::optional<FlattenPreset> initialPreset;
        std::function<void()> onClose;
    };

    static constexpr int viewWidth = 420;

    explicit FlattenToFolderView(Inputs inputs, QWidget* parent = nullptr);

    static QString subtitleText(qsizetype itemCount, const QString& shelfName);
    // The status line of a finished run and whether it is the error form.
    static std::pair<QString, bool> resultText(const FlattenResult& result);

    const std::optional<QUrl>& destinationURL() const { return m_destinationURL; }
    FlattenDuplicateMode duplicateMode() const { return m_duplicateMode; }
    FlattenOperation operation() const { return m_operation; }
    bool isFlattening() const { return m_isFlattening; }
    const std::optional<QString>& resultMessage() const { return m_resultMessage; }
    bool resultIsError() const { return m_resultIsError; }

    void chooseDestination();
    void selectDuplicateMode(FlattenDuplicateMode mode);
    void setOperation(FlattenOperation operation);
    void performFlatten();
    void applyPreset(const FlattenPreset& preset);
    FlattenPreset makePreset(const QString& name) const;
    void cancelSavePreset();

    ToolPresetBar* presetBar() const { return m_presetBar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void handleFlattenResult(const FlattenResult& result);

    Inputs m_in;
    std::optional<QUrl> m_destinationURL;
    FlattenDuplicateMode m_duplicateMode;
    FlattenOperation m_operation;
    bool m_saveAsDefault = false;
    bool m_appliedInitialPreset = false;
    bool m_isFlattening = false;
    std::optional<QString> m_resultMessage;
    bool m_resultIsError = false;

    ToolPresetBar* m_presetBar = nullptr;
    QLabel* m_folderIcon = nullptr;
    QLabel* m_folderText = nullptr;
    QList<QPushButton*> m_cards;
    QList<QLabel*> m_cardMarks;
    QRadioButton* m_copy = nullptr;
    QRadioButton* m_move = nullptr;
    QCheckBox* m_saveDefault = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_flattenButton = nullptr;
    QVariantAnimation* m_spinner = nullptr;
};
