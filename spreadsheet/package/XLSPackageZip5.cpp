/*
 * Supplies the name handling shared by the archive interface and two implementations over the
 * library's zip archive. Calls taking a whole name split it into folder and name, and each
 * implementation joins the two again before it reaches the archive. One implementation passes
 * entry streams straight through; the other holds the entry being written in memory, so one entry
 * must go from CreateEntry to CloseEntry before the next starts. Writing runs from OpenWrite
 * through the entries to Close, and the output stream has to live until Close returns.
 */
#include "spreadsheet/package/XLSPackageZip5.h"

#include <QBuffer>
#include <utility>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSUtils5.h"

QByteArray TXLSZipArchiveIntf::ReadEntry(const QString& name) { return OpenEntry(name)->readAll(); }

void TXLSZipArchiveIntf::AddEntry(const QString& name, const QByteArray& bytes) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    AddEntry(folder, file, bytes);
}

void TXLSZipArchiveIntf::AddEntry(const QString& folder, const QString& name, const QByteArray& bytes) {
    // QBuffer wants a pointer to a non-const array. This copy shares its data with bytes, and
    // reading does not detach it.
    QByteArray shared = bytes;
    QBuffer source(&shared);
    source.open(QIODevice::ReadOnly);
    AddEntry(folder, name, source);
}

void TXLSZipArchiveIntf::SplitEntryName(const QString& path, QString& folder, QString& name) {
    const int slash = CharLastPos(QLatin1Char('/'), path);
    // CharLastPos counts from 1: "xl/workbook.xml" gives 3, so the folder is the first 2
    // characters and the name starts at index 3. "/a.xml" gives 1 and stays whole; JoinEntryName
    // drops its slash later.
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

QIODevice* TXLSZipArchiveIntf::CreateEntry(const QString& name) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    return CreateEntry(folder, file);
}

void TXLSZipArchiveIntf::AddEntry(const QString& name, QIODevice& stream) {
    QString folder, file;
    SplitEntryName(name, folder, file);
    AddEntry(folder, file, stream);
}

QIODevice* TXLSZipArchiveIntfXLS::CreateEntry(const QString& folder, const QString& name) {
    return FArchive.BeginEntry(JoinEntryName(folder, name));
}

void TXLSZipArchiveIntfXLS::AddEntry(const QString& folder, const QString& name, QIODevice& stream) {
    FArchive.AddFile(JoinEntryName(folder, name), stream);
}

TXLSZipArchiveIntfSystem::TXLSZipArchiveIntfSystem() = default;
TXLSZipArchiveIntfSystem::~TXLSZipArchiveIntfSystem() = default;

void TXLSZipArchiveIntfSystem::OpenRead(QIODevice& stream) {
    // Forgets an earlier output, so that Close after a read does not write four bytes into it.
    FOutput = nullptr;
    FZip.LoadFromStream(stream);
}

std::unique_ptr<QIODevice> TXLSZipArchiveIntfSystem::OpenEntry(const QString& name) {
    auto copy = std::make_unique<QBuffer>();
    copy->setData(FZip.ReadEntry(name));
    copy->open(QIODevice::ReadOnly);
    return copy;
}

QIODevice* TXLSZipArchiveIntfSystem::CreateEntry(const QString& folder, const QString& name) {
    if (FEntry)
        throw Exception(QStringLiteral("There is an active zip"));
    auto memory = std::make_unique<QBuffer>();
    memory->open(QIODevice::ReadWrite);
    FEntryName = JoinEntryName(folder, name);
    FEntry = std::move(memory);
    return FEntry.get();
}

void TXLSZipArchiveIntfSystem::CloseEntry(QIODevice* stream) {
    if (!FEntry || stream != FEntry.get())
        throw Exception(QStringLiteral("Stream is not TCompressionStream"));
    // Taken out of the member first, so the slot is free for the next CreateEntry even if AddFile
    // throws.
    const std::unique_ptr<QIODevice> memory = std::move(FEntry);
    memory->seek(0);
    FZip.AddFile(FEntryName, *memory);
    FEntryName.clear();
}

void TXLSZipArchiveIntfSystem::AddEntry(const QString& folder, const QString& name, QIODevice& stream) {
    FZip.AddFile(JoinEntryName(folder, name), stream);
}

void TXLSZipArchiveIntfSystem::OpenWrite(QIODevice& stream) {
    FZip.BeginWrite(stream);
    FOutput = &stream;
}

void TXLSZipArchiveIntfSystem::Close() {
    // An entry still open here is dropped, not added.
    FEntry.reset();
    QIODevice* output = std::exchange(FOutput, nullptr);
    const bool entries = FZip.Count() > 0;
    FZip.Close();
    // Without entries the stream begins with the end record, which must stay.
    if (output && entries && output->seek(0))
        output->write("PK\x03\x04", 4);
}
