#pragma once

#include "tools/convert/ConversionOptionsModel.h"

#include "platform/SpringCurve.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class ToolSectionReveal;

namespace ConversionSheetParts {
class OptionChip;
}

// The OUTPUT section of the conversion sheet (where the results go) and the row under it with the
// new-shelf note and "Save as default". Main thread only.
class ConversionOutputSection final : public QObject {
    Q_OBJECT
public:
    ConversionOutputSection(ConversionOptionsModel* model, const QString& sourceShelfName, QWidget* parent);

    QWidget* outputSection() const { return m_section; }
    QWidget* defaultsNoteRow() const { return m_defaultsRow; }

    // The folder panel; a cancelled panel changes nothing.
    void chooseConversionOutputFolder();
    void clearOutputFolder();
    // Redraws from the state; rows come and go along `spring`, or at once without one.
    void sync(const std::optional<SpringCurve>& spring = std::nullopt);
    // The rows that come and go with the output mode.
    QList<ToolSectionReveal*> reveals() const { return {m_folderReveal, m_mirrorReveal, m_warningReveal}; }

    static QString newShelfNote(const QString& sourceShelfName);

private:
    ConversionOptionsModel* m_model;
    QWidget* m_section = nullptr;
    QList<ConversionSheetParts::OptionChip*> m_modeChips;
    QWidget* m_folderRow = nullptr;
    QLabel* m_folderLabel = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_mirrorNote = nullptr;
    QWidget* m_warning = nullptr;
    ToolSectionReveal* m_folderReveal = nullptr;
    ToolSectionReveal* m_mirrorReveal = nullptr;
    ToolSectionReveal* m_warningReveal = nullptr;
    QWidget* m_defaultsRow = nullptr;
    QCheckBox* m_saveAsDefault = nullptr;
};
