#include "spreadsheet/package/XLSPackageZip5.h"

#include <QBuffer>

#include "spreadsheet/package/XLSUtils5.h"

QByteArray TXLSZipArchiveIntf::ReadEntry(const QString& name) { return OpenEntry(name)->readAll(); }

void TXLSZipArchiveIntf::AddEntry(const QString& name, const QByteArray& bytes) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    AddEntry(folder, file, bytes);
}

void TXLSZipArchiveIntf::AddEntry(const QString& folder, const QString& name, const QByteArray& bytes) {
    QByteArray shared = bytes;
    QBuffer source(&shared);
    source.open(QIODevice::ReadOnly);
    AddEntry(folder, name, source);
}

void TXLSZipArchiveIntf::SplitEntryName(const QString& path, QString& folder, QString& name) {
    const int slash = CharLastPos(QLatin1Char('/'), path);
    if (slash >= 2) {
        folder = path.left(slash - 1);
        name = path.mid(slash);
    } else {
        folder.clear();
        name = path;
    }
}

QString TXLSZipArchiveIntf::JoinEntryName(const QString& folder, const QString& name) {
    const QString f = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    const QString n = name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
    return f.isEmpty() ? n : f + QLatin1Char('/') + n;
}

QIODevice* TXLSZipArchiveIntfXLS::CreateEntry(const QString& name) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    return CreateEntry(folder, file);
}

QIODevice* TXLSZipArchiveIntfXLS::CreateEntry(const QString& folder, const QString& name) {
    return FArchive.BeginEntry(JoinEntryName(folder, name));
}

void TXLSZipArchiveIntfXLS::AddEntry(const QString& name, QIODevice& stream) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    AddEntry(folder, file, stream);
}

void TXLSZipArchiveIntfXLS::AddEntry(const QString& folder, const QString& name, QIODevice& stream) {
    FArchive.AddFile(JoinEntryName(folder, name), stream);
}
