#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The folder from which zip and 7zz read the inputs of one build: one symbolic link per input, each
// under a name of its own. The tools follow the links, so the archive holds the files themselves and
// nothing is copied first. Removing the folder removes only the links, never what they point to.
class ArchiveStaging final {
public:
    ArchiveStaging() = default;
    ~ArchiveStaging();
    ArchiveStaging(const ArchiveStaging&) = delete;
    ArchiveStaging& operator=(const ArchiveStaging&) = delete;

    // Makes the folder "BrimvaleStage-<UUID>" in `parent` and links every input (absolute paths, in
    // order). Any input that cannot be staged fails the whole staging: the message says which.
    std::optional<QString> stage(const QStringList& paths, const QString& parent);

    QString folder() const { return m_folder; }
    // The names given to the inputs, in input order.
    QStringList names() const { return m_names; }

    // The name for the `counter`-th clash of `name`: notes.txt gives notes-1.txt, Photos gives Photos-1.
    static QString clashName(const QString& name, int counter);

    void remove();

private:
    QString m_folder;
    QStringList m_names;
};
