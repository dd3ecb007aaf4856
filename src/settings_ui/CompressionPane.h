/*
 * Declares the settings page for archive defaults and password generation, keeping its widgets,
 * one lookup callback and the last generated password as member state. The lookup is handed over
 * at construction and answers, per archive format, with an optional string. Building is split by
 * section, and refreshing is split between formats and password, with a joint entry point beside
 * them.
 */
#pragma once

#include "settings/SettingEnums.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The Compression tab: the archive tool's starting format, level and password, and the password
// generator's rules.
class CompressionPane final : public QWidget {
    Q_OBJECT
public:
    using ToolLookup = std::function<std::optional<QString>(ArchiveFormat)>;

    explicit CompressionPane(ToolLookup toolPath, QWidget* parent = nullptr);

    static QString formatText(ArchiveFormat format);
    static inline const QString defaultSymbolSet = QStringLiteral("!@#$%^&*-_=+?");
    // Eight characters, the last being an escaped double quote. None of them occurs in the default
    // symbol set, so with both defaults no symbol is lost to the exclusions.
    static inline const QString defaultExcludeChars = QStringLiteral("0Ol1I|`\"");

    // The password made by the last "Generate" here; empty until then.
    QString generatedPwPreview() const { return m_generatedPwPreview; }

protected:
    // Qt also sends spontaneous show events, for instance when a minimised window is restored, so
    // whatever runs here has to bear repetition.
    void showEvent(QShowEvent* event) override;

private:
    // Holds plain pointers, so copying or dropping a row neither copies nor deletes its widgets.
    struct FormatRow {
        ArchiveFormat format;
        QPushButton* button;
        QLabel* mark;
        QLabel* text;
        QWidget* unavailable;
    };
    struct ClassRow {
        QCheckBox* toggle;
        QWidget* minimum;
        QSpinBox* minimumBox;
    };

    // Writing "class QVBoxLayout" inside the parameter list declares the type on the spot, as it
    // is missing from the forward declarations at the top.
    void buildFormatSection(QWidget* content, class QVBoxLayout* column);
    void buildPasswordSection(class QVBoxLayout* column);
    void buildGeneratorSection(class QVBoxLayout* column);
    void generate();
    void refresh();
    void refreshFormats();
    void refreshPassword();

    ToolLookup m_toolPath;
    QString m_generatedPwPreview;
    bool m_passwordShownInClear = false;
    QList<FormatRow> m_formats;
    QButtonGroup* m_level = nullptr;
    QWidget* m_levelBox = nullptr;
    QGraphicsOpacityEffect* m_levelOpacity = nullptr;
    QLabel* m_sevenZipInternal = nullptr;
    QLabel* m_toolNote = nullptr;
    QCheckBox* m_passwordEnabled = nullptr;
    QWidget* m_passwordRows = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_reveal = nullptr;
    QWidget* m_copyRow = nullptr;
    QLabel* m_generatedText = nullptr;
    QLabel* m_noCharacters = nullptr;
    QLabel* m_sessionOnly = nullptr;
    QWidget* m_generatorSection = nullptr;
    QLabel* m_lengthText = nullptr;
    QSpinBox* m_length = nullptr;
    QList<ClassRow> m_classes;
    QWidget* m_symbolBlock = nullptr;
    QLineEdit* m_symbolSet = nullptr;
    QLineEdit* m_excludeChars = nullptr;
};
