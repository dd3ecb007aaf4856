#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The private folder of one zip or 7z build, and the names the inputs take in the archive.
//
// zip follows a link only when it is the last part of a name it reads and -y is off, so the zip layout
// gives it every input under its archive name such that each link, a chosen one as well as one inside a
// chosen folder, is stored as a link and nothing outside the inputs is ever read:
// - "entries" (read without -y): an empty folder standing for each chosen folder (with its mode and
//   times), and a link to each chosen file;
// - "contents" (read with -r -y): a copy of each chosen link, and a link to each chosen folder, through
//   which zip reads that folder's contents, named one by one.
// 7zz reads the inputs by their real paths and gets only the empty folder to run in. tar reads each
// input from its own folder (-C), its name from a list file (never an option), and an input renamed for
// a clash through a link to its folder whose name tar then replaces by the clash name. Nothing is copied
// but links; removing the folder removes only what it made, never what its links point to.
class ArchiveStaging final {
public:
    enum class Layout { empty, zip, tar };

    ArchiveStaging() = default;
    ~ArchiveStaging();
    ArchiveStaging(const ArchiveStaging&) = delete;
    ArchiveStaging& operator=(const ArchiveStaging&) = delete;

    // Makes the folder "BrimvaleStage-<UUID>" in `parent` and names the inputs (absolute paths, in
    // order); the zip layout also stages each of them. Any input that cannot be staged fails the whole
    // staging: the message says which.
    std::optional<QString> stage(const QStringList& paths, const QString& parent, Layout layout);

    QString folder() const { return m_folder; }
    // The names the inputs take in the archive, in input order.
    QStringList names() const { return m_names; }

    QString entriesFolder() const;
    QStringList entries() const { return m_entries; }
    QString contentsFolder() const;
    // Names zip gets on its command line, and names it reads from standard input (one a line, bytes as
    // the file system has them; a name with a line break goes on the command line instead).
    QStringList contents() const { return m_contents; }
    QByteArray contentsList() const { return m_contentsList; }
    // What tar gets after its archive's name: the renames, then "-C folder -T list" for each run of inputs.
    QStringList tarArguments() const { return m_tarArguments; }

    // The name for the `counter`-th clash of `name`: notes.txt gives notes-1.txt, Photos gives Photos-1.
    static QString clashName(const QString& name, int counter);
    // Each input's own name, or for an input whose name an earlier one took, the next free clash name
    // (one counter for the whole build).
    static QStringList archiveNames(const QStringList& paths);

    void remove();

private:
    std::optional<QString> stageForZip(const QString& path, const QString& name);
    std::optional<QString> stageForTar(const QStringList& paths);

    QString m_folder;
    QStringList m_names;
    QStringList m_entries;
    QStringList m_contents;
    QByteArray m_contentsList;
    QStringList m_tarArguments;
};
