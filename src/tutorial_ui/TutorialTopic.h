#pragma once

#include "tutorial_ui/TutorialColors.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fourteen topics of the tutorial, in their fixed order, with the texts, symbol and accent colour
// their card and page are drawn with.
class TutorialTopic final {
public:
    enum Case {
        overview,
        createShelf,
        dropFiles,
        paste,
        selection,
        dragBehavior,
        presets,
        favorites,
        screenshot,
        tuck,
        hotkey,
        finder,
        actions,
        customize,
    };
    static constexpr int count = 14;

    constexpr TutorialTopic(Case value)
        : m_case(value) {} // NOLINT: a topic is its case
    static std::optional<TutorialTopic> fromRawValue(int raw);
    static const QList<TutorialTopic>& allCases();
    // The topics cut into consecutive rows of two.
    static QList<QList<TutorialTopic>> rows();

    Case value() const { return m_case; }
    int id() const { return int(m_case); }
    QString title() const;
    QString subtitle() const;
    QString description() const;
    QString icon() const;
    NamedColor accentName() const;
    QColor accent() const { return TutorialColors::named(accentName()); }
    // Numbered instructions under the description; empty for most topics.
    QStringList quickFlow() const;

    std::optional<TutorialTopic> previous() const;
    std::optional<TutorialTopic> next() const;

    friend bool operator==(TutorialTopic a, TutorialTopic b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(TutorialTopic topic, size_t seed = 0) {
    return ::qHash(topic.id(), seed);
}
