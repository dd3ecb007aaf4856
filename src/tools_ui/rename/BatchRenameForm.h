#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class BatchRenameView;
class ToolSectionReveal;

// The option sections of the batch-rename window: trim, find and replace, case, prefix and suffix,
// counter and extension, then the preview. Every control writes one setting of the view; sync() shows
// the settings and hides what the mode does not offer. Main thread only.
class BatchRenameForm final : public QWidget {
    Q_OBJECT
public:
    BatchRenameForm(BatchRenameView& view, QWidget* parent);

    static QString charsText(int value);

    // Shows the settings; with `springMode` the sections of the other mode come and go along the mode
    // switch's spring instead of at once.
    void sync(bool springMode = false);
    QWidget* cheatsheetButton() const;
    // Puts the preview heading and table at the end of the form.
    void addPreview(QWidget* heading, QWidget* table);

private:
    QWidget* section(const QString& title, QLayout* body, int bodyTop = 12);
    QWidget* buildTrim();
    QWidget* buildFind();
    QWidget* buildCase();
    QWidget* buildPrefixSuffix();
    QWidget* buildCounter();
    QWidget* buildExtension();
    QLineEdit* field(const QString& name, const QString& placeholder);
    QCheckBox* toggle(const QString& name, const QString& text);

    BatchRenameView& m_view;
    // Sections that only Advanced mode shows, and the counter block.
    QList<ToolSectionReveal*> m_advancedReveals;
    ToolSectionReveal* m_counterReveal = nullptr;
    QWidget* m_trimSection = nullptr;
    QSpinBox* m_trimHead = nullptr;
    QSpinBox* m_trimTail = nullptr;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QWidget* m_regexRow = nullptr;
    QCheckBox* m_regex = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QToolButton* m_cheatsheet = nullptr;
    QWidget* m_regexStatus = nullptr;
    QLabel* m_regexIcon = nullptr;
    QLabel* m_regexText = nullptr;
    QWidget* m_caseSection = nullptr;
    QButtonGroup* m_caseGroup = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    QCheckBox* m_useCounter = nullptr;
    QWidget* m_counterBlock = nullptr;
    QButtonGroup* m_positionGroup = nullptr;
    QLineEdit* m_separator = nullptr;
    QSpinBox* m_start = nullptr;
    QWidget* m_stepRow = nullptr;
    QSpinBox* m_step = nullptr;
    QSpinBox* m_pad = nullptr;
    QWidget* m_sequenceRow = nullptr;
    QLabel* m_sequence = nullptr;
    QLabel* m_example = nullptr;
    QCheckBox* m_keepExt = nullptr;
};
