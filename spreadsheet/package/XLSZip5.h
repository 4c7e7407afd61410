#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"

class TXLSZipArchive;
struct TXLSZipInflate;
struct TXLSZipDeflate;
struct TXLSZipSpares;

// The system's reason of a failed write to the device: its own text, or the
// error number's where the device knows none.
QString WriteFailureReason(const QIODevice& device, int error);

// Caps against hostile archives; every breach is a clear error.
struct TXLSZipLimits {
    int64_t MaxEntrySize = 2LL * 1024 * 1024 * 1024;  // inflated bytes of one entry
    int64_t MaxTotalSize = 8LL * 1024 * 1024 * 1024;  // inflated bytes of all entries read
    int64_t MaxRatio = 250;                           // inflated : compressed ...
    int64_t RatioFloor = 16LL * 1024 * 1024;          // ... checked for entries above this size
    int MaxEntries = 100000;
};

// One entry of an archive: its central directory record and where its data lies.
class TXLSZipFile : public TObject {
    QUORLANE_CLASS(TXLSZipFile)
public:
    QString Name;  // decoded: UTF-8 when flag bit 11 is set, else CP437
    QByteArray RawName;
    uint16_t VersionMadeBy = 20;
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosTime = 0;  // time in the low word, date in the high word
    uint32_t CRC32 = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
    uint32_t ExternalAttributes = 0x20;
    uint64_t LocalHeaderOffset = 0;
    uint64_t DataOffset = 0;  // known once the local header was read
    bool IsEncrypted() const { return (Flags & 1) != 0; }
    bool IsDirectory() const { return Name.endsWith(QLatin1Char('/')); }

    // Opens the entry for reading, checked against the archive's limits: Read
    // then gives its uncompressed bytes until CloseRead. One entry of an
    // archive is read at a time.
    void OpenRead();
    // The next bytes into buffer, at most count; 0 at the end. Raises when
    // the entry is not open.
    qint64 Read(char* buffer, qint64 count);
    // Moves the read position (origin 0 the start, 1 the current position,
    // 2 the end) and answers it. The entry inflates forward only: a position
    // behind the current one raises.
    qint64 Seek(qint64 offset, int origin);
    // Entries are read only: raises "Not implemented, write".
    [[noreturn]] qint64 Write(const char* buffer, qint64 count);
    void CloseRead();
    // Copies the uncompressed content to the stream (open, read, close).
    void SaveToStream(QIODevice& stream);
    QByteArray ReadAll();

    TXLSZipArchive* Archive = nullptr;
    // Expires with the entry: streams handed out over it outlive it safely.
    const std::shared_ptr<int> Alive = std::make_shared<int>(0);

private:
    std::unique_ptr<QIODevice> FReader;
    qint64 FPosition = 0;
};

// The read stream of an open entry: inflates on demand, checks the size and
// CRC at its end and raises on any fault. Forward reading only.
class TXLSZipReadStream : public QIODevice {
public:
    TXLSZipReadStream(TXLSZipArchive& archive, TXLSZipFile& entry);
    ~TXLSZipReadStream() override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(FEntry.UncompressedSize); }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void Finish();
    [[noreturn]] void Fail(const QString& what) const;
    TXLSZipArchive& FArchive;
    TXLSZipFile& FEntry;
    std::shared_ptr<TXLSZipSpares> FSpares;
    std::unique_ptr<TXLSZipInflate> FZ;
    uint64_t FIn = 0;   // compressed bytes consumed
    uint64_t FOut = 0;  // uncompressed bytes delivered
    uint32_t FCrc = 0;
    bool FDone = false;
};

// The stream over one entry that the archive hands out: the entry is open
// for reading while the stream lives; reads, seeks and writes pass to it.
class TXLSOwnerStream : public QIODevice {
public:
    TXLSOwnerStream(TXLSZipFile& entry, const QString& name);
    ~TXLSOwnerStream() override;
    bool isSequential() const override { return true; }
    // The entry's uncompressed size.
    qint64 GetSize() const { return FSize; }
    qint64 size() const override { return GetSize(); }
    qint64 bytesAvailable() const override { return GetSize() - FPos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return FPos >= GetSize() && QIODevice::bytesAvailable() == 0; }
    bool seek(qint64 pos) override;
    const QString& EntryName() const { return FName; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override { return Entry().Write(data, len); }

private:
    TXLSZipFile& Entry() const;
    TXLSZipFile& FEntry;
    std::weak_ptr<int> FAlive;
    QString FName;
    qint64 FSize = 0;
    qint64 FPos = 0;
};

// Deflating write stream of one streamed entry (BeginEntry .. EndEntry).
// Once an entry outgrows one block, blocks are deflated on a thread of their
// own while the writer fills the next; Finish ends the entry.
class TXLSDeflateStream : public QIODevice {
public:
    explicit TXLSDeflateStream(TXLSZipArchive& archive);
    ~TXLSDeflateStream() override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    friend class TXLSZipArchive;
    void Deflate(const char* data, qint64 len, bool finish);
    void HandOver();
    void Finish();
    void StopWorker(bool drain);
    TXLSZipArchive& FArchive;
    std::shared_ptr<TXLSZipSpares> FSpares;
    std::unique_ptr<TXLSZipDeflate> FZ;
    struct TPipe;
    std::unique_ptr<TPipe> FPipe;
    QByteArray FBlock;  // filled by the writer
    uint32_t FCrc = 0;
    uint64_t FIn = 0;
    uint64_t FOutBytes = 0;
};

// A zip archive read from or written to a seekable stream. Entries are read
// through the central directory; sizes, CRCs, ranges and names are checked.
class TXLSZipArchive : public TObject {
    QUORLANE_CLASS(TXLSZipArchive)
public:
    TXLSZipArchive() = default;
    ~TXLSZipArchive() override;

    void LoadFromStream(QIODevice& stream);
    void BeginWrite(QIODevice& stream);
    void Close();
    int Count() const { return int(FItems.size()); }
    TXLSZipFile* GetItems(int i) const;
    // Index of the first entry named so (ASCII letters without case), -1 when absent.
    int IndexOf(const QString& name) const;
    // Read stream over an entry; "Can not find file %s in ZIP" when absent.
    std::unique_ptr<QIODevice> OpenEntry(const QString& name);
    std::unique_ptr<QIODevice> OpenEntry(int index);
    QByteArray ReadEntry(const QString& name);

    void AddFile(const QString& name, QIODevice& source);
    void AddBytes(const QString& name, const QByteArray& bytes);
    // Streamed entry: write into the returned stream, then EndEntry.
    QIODevice* BeginEntry(const QString& name);
    void EndEntry(QIODevice* stream);

    static QString NormalizeName(const QString& name);

    int Mode() const { return FMode; }
    TXLSZipLimits Limits;
    // Name of the archive for messages (usually the file name); may be empty.
    QString DisplayName;

private:
    friend class TXLSZipReadStream;
    friend class TXLSDeflateStream;
    friend class TXLSZipFile;
    [[noreturn]] void Fail(const QString& what) const;
    int64_t FindEndRecord();
    bool ReadCentralDirectory(int64_t eocdPos);
    void ScanLocalHeaders();
    void ReadLocalHeaders();
    void ReadLocalHeader(TXLSZipFile& entry);
    void CheckReadable(TXLSZipFile& entry);
    void CheckRanges();
    QByteArray ReadAt(uint64_t pos, int64_t len);
    void WriteAt(uint64_t pos, const QByteArray& bytes);
    void WriteCentralDir();
    TXLSZipFile& NewEntry(const QString& name, uint16_t method);
    void PatchLocalHeader(TXLSZipFile& entry);
    QByteArray LocalHeaderBytes(const TXLSZipFile& entry) const;
    // The zlib states kept for the next entry, shared with the entry streams.
    const std::shared_ptr<TXLSZipSpares>& Spares();

    int FMode = 0;  // 0 closed, 1 reading, 2 writing
    // Set by any failure (also in the deflate thread): a failed archive gets no end.
    mutable std::atomic<bool> FFailed = false;
    QIODevice* FStream = nullptr;
    std::vector<std::unique_ptr<TXLSZipFile>> FItems;
    uint64_t FNextOffset = 0;
    uint64_t FCentralOffset = 0;
    uint64_t FInflatedTotal = 0;
    TXLSDeflateStream* FActive = nullptr;
    TXLSZipFile* FActiveEntry = nullptr;
    std::unique_ptr<TXLSDeflateStream> FActiveOwner;
    std::shared_ptr<TXLSZipSpares> FSpares;
};
