#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class QLabel;
class QToolButton;

// A reference of regular-expression building blocks for the Find field; a click on a row appends its
// pattern to the field, so a pattern is built piece by piece. Shown as a popup under the "Cheatsheet"
// button. Main thread only.
class RegexCheatsheetView final : public QFrame {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString pattern;
        QString desc;
    };
    struct Section {
        QString title;
        QList<Entry> entries;
    };
    // Reads and writes the Find text.
    struct InsertTarget {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };

    static constexpr int sheetWidth = 360;
    static constexpr int flashMs = 180;

    RegexCheatsheetView(InsertTarget insertTarget, std::function<void()> dismiss, QWidget* parent = nullptr);

    static QList<Section> makeSections();
    const QList<Section>& sections() const { return m_sections; }

    // Shows the Find text as it is now.
    void refresh();

private:
    QWidget* makeRow(const Entry& entry, QWidget* parent);

    InsertTarget m_insertTarget;
    std::function<void()> m_dismiss;
    QList<Section> m_sections;
    QLabel* m_findText = nullptr;
    QToolButton* m_clear = nullptr;
};
