#include "tools/archive/ArchiveStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsOrDangles(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

ArchiveStaging::~ArchiveStaging() {
    remove();
}

QString ArchiveStaging::clashName(const QString& name, int counter) {
    // Only the last extension counts, and a leading dot (".profile") starts no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString number = QLatin1Char('-') + QString::number(counter);
    if (dot <= 0 || dot == name.size() - 1)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

std::optional<QString> ArchiveStaging::stage(const QStringList& paths, const QString& parent) {
    remove();
    const QString folder = parent + QStringLiteral("/BrimvaleStage-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return QStringLiteral("Could not prepare the files for the archive.");
    m_folder = folder;

    int clashes = 0;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (path.isEmpty() || name.isEmpty() || !QFileInfo::exists(path))
            return quoted(name.isEmpty() ? path : name) + QStringLiteral(" could not be found.");
        QString staged = name;
        while (existsOrDangles(m_folder + QLatin1Char('/') + staged))
            staged = clashName(name, ++clashes);
        const QByteArray link = QFile::encodeName(m_folder + QLatin1Char('/') + staged);
        if (::symlink(QFile::encodeName(path).constData(), link.constData()) != 0)
            return QStringLiteral("Could not prepare ") + quoted(name) + QStringLiteral(" for the archive.");
        m_names.append(staged);
    }
    return std::nullopt;
}

void ArchiveStaging::remove() {
    if (m_folder.isEmpty())
        return;
    // unlink() removes a link itself and refuses a real folder, so nothing outside is ever touched.
    const QStringList entries =
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        ::unlink(QFile::encodeName(m_folder + QLatin1Char('/') + entry).constData());
    ::rmdir(QFile::encodeName(m_folder).constData());
    m_folder.clear();
    m_names.clear();
}
