#pragma once

#include <QString>
#include <QTableView>

#include <optional>

class RenamePreviewModel;

// The preview list: current name, arrow, new name, one row per file, names cut in the middle. It says
// which name cell the pointer is over; the window shows that name in full. Main thread only.
class RenamePreviewTable final : public QTableView {
    Q_OBJECT
public:
    static constexpr int previewHeight = 180;
    // Room between a name and its cell's edges.
    static constexpr int nameInset = 6;

    explicit RenamePreviewTable(RenamePreviewModel* model, QWidget* parent = nullptr);

    RenamePreviewModel* previewModel() const { return m_model; }

Q_SIGNALS:
    // The pointer entered a name cell: `key` is the row's current name, `text` the cell's full text and
    // `label` "Original" or "Renamed".
    void hoverEntered(const QString& key, const QString& text, const QString& label);
    // The pointer left the name cell that said `key` and `text`.
    void hoverExited(const QString& key, const QString& text);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void enterCell(const QModelIndex& index);
    void leaveCell();

    RenamePreviewModel* m_model;
    // The name cell the pointer is in: its key and text.
    std::optional<std::pair<QString, QString>> m_inside;
};
