#pragma once
// The archive interface the package container uses, and its implementation
// over the library's own zip archive.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"
#include "spreadsheet/package/XLSZip5.h"

// An archive the package container reads parts from and writes parts into.
// Entry names are given whole ("xl/workbook.xml") or as a folder and a name.
class TXLSZipArchiveIntf : public TObject {
    QUORLANE_CLASS(TXLSZipArchiveIntf)
public:
    virtual int GetCount() const = 0;
    // Opens an archive held in the stream, which stays the caller's.
    virtual void OpenRead(QIODevice& stream) = 0;
    // Index of the entry (ASCII letters without case), -1 when absent.
    virtual int IndexOf(const QString& name) const = 0;
    // A read stream over the entry, the caller's to free; "Can not find file
    // %s in ZIP" when there is none.
    virtual std::unique_ptr<QIODevice> OpenEntry(const QString& name) = 0;
    // A new entry written through the returned stream until CloseEntry. A
    // whole name goes on as its folder and name (SplitEntryName).
    virtual QIODevice* CreateEntry(const QString& name);
    virtual QIODevice* CreateEntry(const QString& folder, const QString& name) = 0;
    virtual void CloseEntry(QIODevice* stream) = 0;
    // A new entry holding the whole stream, read from its start.
    virtual void AddEntry(const QString& name, QIODevice& stream);
    virtual void AddEntry(const QString& folder, const QString& name, QIODevice& stream) = 0;
    // Starts a new archive on the stream, which must be seekable.
    virtual void OpenWrite(QIODevice& stream) = 0;
    // Finishes a written archive; an archive read is let go.
    virtual void Close() = 0;

    // The name and the uncompressed size of the entry at an index.
    virtual QString EntryName(int index) const = 0;
    virtual qint64 EntrySize(int index) const = 0;
    // The whole content of an entry.
    virtual QByteArray ReadEntry(const QString& name);
    // A new entry holding the bytes.
    void AddEntry(const QString& name, const QByteArray& bytes);
    void AddEntry(const QString& folder, const QString& name, const QByteArray& bytes);

    // A whole name as a folder and a name: split at its last '/' when that
    // stands after the first character, else no folder.
    static void SplitEntryName(const QString& path, QString& folder, QString& name);
    // A folder (without one trailing '/') and a name (without one leading
    // '/') joined by '/', or the name alone without a folder.
    static QString JoinEntryName(const QString& folder, const QString& name);
};

// The interface over a TXLSZipArchive of its own.
class TXLSZipArchiveIntfXLS : public TXLSZipArchiveIntf {
    QUORLANE_CLASS(TXLSZipArchiveIntfXLS)
public:
    int GetCount() const override { return FArchive.Count(); }
    void OpenRead(QIODevice& stream) override { FArchive.LoadFromStream(stream); }
    int IndexOf(const QString& name) const override { return FArchive.IndexOf(name); }
    std::unique_ptr<QIODevice> OpenEntry(const QString& name) override { return FArchive.OpenEntry(name); }
    using TXLSZipArchiveIntf::CreateEntry;
    QIODevice* CreateEntry(const QString& folder, const QString& name) override;
    void CloseEntry(QIODevice* stream) override { FArchive.EndEntry(stream); }
    using TXLSZipArchiveIntf::AddEntry;
    void AddEntry(const QString& folder, const QString& name, QIODevice& stream) override;
    void OpenWrite(QIODevice& stream) override { FArchive.BeginWrite(stream); }
    void Close() override { FArchive.Close(); }
    QString EntryName(int index) const override { return FArchive.GetItems(index)->Name; }
    qint64 EntrySize(int index) const override { return qint64(FArchive.GetItems(index)->UncompressedSize); }
    // Copied by the entry itself (TXLSZipFile::SaveToStream).
    QByteArray ReadEntry(const QString& name) override { return FArchive.ReadEntry(name); }

    // The archive behind the interface: its limits and the name its messages give.
    TXLSZipArchive& Archive() { return FArchive; }

private:
    TXLSZipArchive FArchive;
};

// The interface in the manner of a platform zip class: an entry is read whole
// into memory, and one written through a stream is held in memory and added
// whole when it is closed. There is no such class here; the library's archive
// stands in for it.
class TXLSZipArchiveIntfSystem : public TXLSZipArchiveIntf {
    QUORLANE_CLASS(TXLSZipArchiveIntfSystem)
public:
    TXLSZipArchiveIntfSystem();
    ~TXLSZipArchiveIntfSystem() override;
    int GetCount() const override { return FZip.Count(); }
    void OpenRead(QIODevice& stream) override;
    int IndexOf(const QString& name) const override { return FZip.IndexOf(name); }
    std::unique_ptr<QIODevice> OpenEntry(const QString& name) override;
    using TXLSZipArchiveIntf::CreateEntry;
    // Remembers the name and returns a new memory stream.
    QIODevice* CreateEntry(const QString& folder, const QString& name) override;
    // Adds the memory stream from CreateEntry under its name and frees it.
    void CloseEntry(QIODevice* stream) override;
    using TXLSZipArchiveIntf::AddEntry;
    void AddEntry(const QString& folder, const QString& name, QIODevice& stream) override;
    void OpenWrite(QIODevice& stream) override;
    // Closes the archive; a written one then gets its first four bytes
    // ("PK" 3 4) written again at the start of the stream.
    void Close() override;
    QString EntryName(int index) const override { return FZip.GetItems(index)->Name; }
    qint64 EntrySize(int index) const override { return qint64(FZip.GetItems(index)->UncompressedSize); }

private:
    TXLSZipArchive FZip;
    QIODevice* FOutput = nullptr;
    std::unique_ptr<QIODevice> FEntry;
    QString FEntryName;
};
