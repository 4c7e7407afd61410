/*
 * Decides whether two names mean one file; an empty name matches nothing, not even another empty
 * one.
 */
#include "framework/model/UFileMover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

bool IsSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code ec;
    const std::filesystem::path pa(QFile::encodeName(a).toStdString());
    const std::filesystem::path pb(QFile::encodeName(b).toStdString());
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) {
        const bool same = std::filesystem::equivalent(pa, pb, ec);
        // A failed identity check gives no answer, so the cleaned absolute paths decide.
        if (!ec)
            return same;
    }
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
