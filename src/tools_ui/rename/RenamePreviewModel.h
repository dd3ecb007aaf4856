#pragma once

#include "model/RenamePreset.h"
#include "model/ShelfFile.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

// The rows of the rename preview: each file's current name, an arrow and its new name under the
// current settings. Every new name is made on a worker, so that the main thread never waits for a long
// list or a slow regular expression; until they are known, the rows show the current names. Main thread
// only.
class RenamePreviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { originalColumn, arrowColumn, renamedColumn, columnCount_ };
    // True for a new name that cannot name a file.
    static constexpr int invalidRole = Qt::UserRole + 1;

    struct Style {
        QFont font;
        QColor primary;
        QColor secondary;
        QColor accent;
        QColor invalid;
        QIcon invalidIcon;
    };

    explicit RenamePreviewModel(QList<ShelfFile> files, QObject* parent = nullptr);
    ~RenamePreviewModel() override;

    // The settings text that decides the names: the seventeen settings joined by U+001F. Identifier and
    // name of the preset play no part.
    static QString signature(const RenamePreset& preset);

    // Takes new settings; the same settings again change nothing.
    void setPreset(const RenamePreset& preset);
    const RenamePreset& preset() const { return m_preset; }
    void setStyle(const Style& style);
    // The current name of the row under the pointer: its name cells are tinted.
    void setHoveredFile(const std::optional<QString>& name);

    const QList<ShelfFile>& files() const { return m_files; }
    static QString currentName(const ShelfFile& file);
    // The new name of one row, or its current name while the new names are not known yet.
    QString newName(int row) const;

    // Whether every file's new name for the current settings is known.
    bool isComplete() const { return m_complete; }
    // Every file's new name in list order, once complete.
    const QStringList& newNames() const { return m_names; }
    // Of the last complete pass: how many new names cannot name a file.
    qsizetype invalidCount() const { return m_invalidCount; }
    // Whether the current settings' regular expression ran out of time: there are no new names.
    bool tooSlow() const { return m_tooSlow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    // Every file's new name is known for the current settings.
    void namesComplete();
    // The current settings' regular expression ran out of time.
    void patternTooSlow();

private:
    void startPass();
    void finishPass(quint64 generation, const QStringList& names, qsizetype invalid, bool tooSlow);

    QList<ShelfFile> m_files;
    RenamePreset m_preset;
    QString m_signature;
    bool m_hasPreset = false;
    Style m_style;
    std::optional<QString> m_hoveredFile;
    QStringList m_names;
    bool m_complete = false;
    qsizetype m_invalidCount = 0;
    bool m_tooSlow = false;
    std::shared_ptr<std::atomic<quint64>> m_generation;
};
