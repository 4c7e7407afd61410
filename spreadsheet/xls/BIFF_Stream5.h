#pragma once
// The record stream of an .xls workbook: "Workbook" (BIFF8) or "Book" (BIFF5)
// inside a compound file, or a plain record file of the older versions. The
// stream is held in memory (read in place from the file's bytes where its
// sectors follow one another); every read is bounds-checked, and a protected
// workbook is decrypted as its records are read.
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Crypt5.h"

#include <QByteArray>
#include <QString>

#include <vector>

constexpr int BIFF8MaxRecordBody = 8224;
// The longest record body of Excel 5.0/95 workbooks (BIFF5).
constexpr int BIFF5MaxRecordBody = 2080;

class TXLSVBA;

// The elements of a compound file other than its record stream (summary
// streams, macro project, embedded objects), kept to be written back.
class TExtraObjects {
public:
    TCompoundEntry& Root() { return FFile.Root(); }
    const TCompoundEntry& Root() const { return FFile.Root(); }
    TCompoundFile& Storage() { return FFile; }
    const TCompoundFile& Storage() const { return FFile; }
    void Clear() { FFile.Clear(); }
    // These elements become copies of the other's.
    void Assign(const TExtraObjects& other);

private:
    TCompoundFile FFile;
};

class TXLSStream {
public:
    TXLSStream();

    // Reading.
    int Open(const QString& fileName);
    int OpenBytes(const QByteArray& bytes, const QString& fileName = QString());
    // An empty record stream in memory (version 6): records written into it read back.
    void OpenMemory();
    // Releases what is open: the stream read or written, its decryption.
    void Close();
    int Version() const { return FVersion; }
    const QString& FileName() const { return FFileName; }
    // Every element of the container but the record stream (copied back on write).
    TExtraObjects& ExtraObjects() { return FExtra; }
    qint64 Position() const { return FPos; }
    qint64 Size() const { return FRuns.empty() ? FData.size() : FSize; }
    void Seek(qint64 position);
    // Reads a record header; false at the end of the stream (fewer than 4 bytes).
    bool ReadHeader(uint16_t& id, uint16_t& length) {
        // Read in place where the header lies in the run at hand (one call per record).
        if (const char* at = InRun(FPos, 4)) {
            const auto* p = reinterpret_cast<const uint8_t*>(at);
            id = uint16_t(p[0] | (p[1] << 8));
            length = uint16_t(p[2] | (p[3] << 8));
            FPos += 4;
            return true;
        }
        return ReadHeaderAt(id, length);
    }
    // Reads a body of length bytes, deciphered unless the record is kept in
    // clear; a stream that ends early is an error naming the offset.
    QByteArray Read(int length, uint16_t id);
    // The same, never deciphered, the key stream left where it stands.
    QByteArray ReadRaw(int length, uint16_t id);
    // A body stored in clear in a protected stream: the key stream runs on over it.
    QByteArray ReadClearText(int length, uint16_t id);
    // The same, without a copy when the stream is not encrypted: the bytes stay
    // those of the stream, so the body must not outlive it or be kept.
    QByteArray ReadBodyView(int length, uint16_t id) {
        if (const char* at = FDecrypt ? nullptr : InRun(FPos, length)) {
            FPos += length;
            return QByteArray::fromRawData(at, length);
        }
        return ReadBodyViewAt(length, id);
    }
    // Passes over a body not needed (a decrypted stream still deciphers it).
    void SkipBody(int length, uint16_t id);
    // Passes over the next record, header and body; false at the end of the stream.
    bool SkipRecord();
    uint16_t PeekRecordId() const;
    // The body length of the next record; 0 at the end of the stream.
    uint16_t PeekRecordLength() const;
    // Decryption from the current position on, when the password fits.
    bool SetReadPassword(const QByteArray& filePass, const QString& password);
    // Derives the password hash from a FILEPASS body; whether its verifier fits the password.
    bool VerifyPassword(const QByteArray& filePass, const QString& password) {
        return FCrypt.Verify(filePass, password);
    }
    // Fills offsets 6 to 53 of a FILEPASS body whose first 6 bytes are set; the
    // password hash stays for EncryptStream.
    void MakeFilePass(QByteArray& filePass, const QString& password) { FCrypt.MakeFilePass(filePass, password); }
    // Brings the key stream to stream offset start + count.
    void SyncKeyStream(qint64 start, qint64 count) { FCrypt.Sync(start + count); }
    bool Encrypted() const { return FDecrypt; }

    // Writing. With container room, the stream is written where it lies in
    // the container image, which TakeContainerBytes then makes around it.
    // Version 5 writes the stream "Book" of Excel 5.0/95, 6 "Workbook".
    void CreateWrite(int version, bool containerRoom = false);
    void WriteHeader(uint16_t id, uint16_t length);
    // Body bytes of the record begun: split into CONTINUE records while
    // BeginContinueWrite is in force. Returns the count written.
    qsizetype Write(const char* data, qsizetype count);
    qsizetype Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // Bytes as they are, neither counted into the record nor split.
    void WriteByte(uint8_t v) { FData.append(char(v)); }
    void WriteWord(uint16_t v);
    void WriteDWord(uint32_t v);
    // A record of one 16-bit value.
    void WriteWordRecord(uint16_t id, uint16_t value);
    // A cell area: its rows, then its columns, 16 bits each.
    void WriteArea(uint16_t firstRow, uint16_t lastRow, uint16_t firstCol, uint16_t lastCol);
    // A string held as its option byte and characters, after its character
    // count in 16 bits (W) or 8 bits (B).
    void WriteFlaggedStrW(const QByteArray& flagged);
    void WriteFlaggedStrB(const QByteArray& flagged);
    // A string in UTF-16: its character count in 16 bits when asked, then,
    // unless it is empty, the option byte 1 and the characters.
    void WriteWideStr(const QString& text, bool withCount);
    // The header of an Office Drawing record: version (low 4 bits) and
    // instance in 16 bits, type, 32-bit length; a part of the record's body.
    void WriteEscherHeader(int version, int instance, uint16_t type, uint32_t length);
    // From here on, Write splits bodies longer than maximum into CONTINUE
    // records; the caller writes the first record's header next.
    void BeginContinueWrite(int maximum);
    // Sets the last record's length and ends the splitting.
    void EndContinueWrite();
    void WriteRecord(uint16_t id, const QByteArray& body);
    // A long body goes on in CONTINUE records.
    void WriteSplitRecord(uint16_t id, const QByteArray& body);
    void WriteRaw(const QByteArray& bytes) { FData.append(bytes); }
    void WriteRaw(const char* bytes, qsizetype size) { FData.append(bytes, size); }
    // Size more bytes at the end, to be filled in.
    char* WriteSpace(qsizetype size) {
        FData.resize(FData.size() + size);
        return FData.data() + FData.size() - size;
    }
    // The stream's size so far: where the next record goes.
    qint64 WritePos() const { return FData.size() - FRoom; }
    // Bytes written before, replaced.
    void Patch(qint64 at, const char* bytes, qsizetype size);
    void Patch32(qint64 at, uint32_t v);
    uint16_t Peek16(qint64 at) const;
    // Room for that many more bytes of the stream and of the container image after it.
    void Reserve(qsizetype more);
    // The bytes held: with container room, the room comes first.
    QByteArray& Data() { return FData; }
    // Encrypts the finished stream in place after its globals BOF and FILEPASS,
    // under the password hash of MakeFilePass or VerifyPassword.
    void EncryptStream();
    // The macro project goes into the elements written with the stream, in
    // place of the one kept from the file read.
    void WriteVBA(const TXLSVBA& vba);
    // The container image with the record stream and the kept elements.
    QByteArray ContainerBytes() const;
    // The same, made around the stream where it lies when it was written with
    // container room: the bytes of the finished file. The stream is given up.
    QByteArray FlushToTarget();

private:
    // The record stream of a compound file: "Workbook" (version 6) or "Book" (5).
    int OpenRead(const QByteArray& bytes, const QString& fileName);
    // A plain record file: its version by its first BOF (2, 3 or 4), else 0.
    int OpenRawFile(const QByteArray& bytes);
    // Deciphers bytes of the stream that lie at the offset.
    void CryptBuffer(uint8_t* bytes, int length, qint64 offset) { FCrypt.Crypt(bytes, length, offset); }
    // The length field of the record whose header lies at the offset.
    void PatchLength(qint64 header, uint16_t length);
    [[noreturn]] void Truncated(qint64 at, uint16_t id) const;
    QString StreamName() const { return FVersion == 5 ? QStringLiteral("Book") : QStringLiteral("Workbook"); }
    qsizetype MaxRecordBody() const { return FVersion == 5 ? BIFF5MaxRecordBody : BIFF8MaxRecordBody; }
    static bool StaysClear(uint16_t id);
    // The n bytes of the stream at the offset (inside it): in place where they
    // lie in one run, else a copy.
    QByteArray Slice(qint64 at, qint64 n) const;
    uint16_t U16(qint64 at) const;

    // A stream read in place lies in runs of the file's bytes (FImage), one
    // after another from offset At of the stream on; without runs FData holds it.
    struct TRun {
        qint64 At = 0;
        const char* Bytes = nullptr;
        qint64 Size = 0;
    };
    QString FFileName;
    QByteArray FImage;
    bool ReadHeaderAt(uint16_t& id, uint16_t& length);
    // The n bytes of the stream at the offset where they lie in the stream
    // held whole or in the run the last slice used; nullptr otherwise.
    const char* InRun(qint64 at, qint64 n) const {
        if (n < 0 || at + n > Size())
            return nullptr;
        if (FRuns.empty())
            return FData.constData() + at;
        const TRun& run = FRuns[FLastRun];
        return at >= run.At && at + n <= run.At + run.Size ? run.Bytes + (at - run.At) : nullptr;
    }
    QByteArray ReadBodyViewAt(int length, uint16_t id);
    std::vector<TRun> FRuns;
    mutable size_t FLastRun = 0;  // where Slice found its last bytes
    QByteArray FData;
    qint64 FSize = 0;     // of a stream in runs
    qsizetype FRoom = 0;  // container room ahead of the stream written
    qint64 FPos = 0;
    int FVersion = 0;
    TExtraObjects FExtra;
    TXLSCrypt FCrypt;
    bool FDecrypt = false;
    // CONTINUE-write mode: the largest body (0 when off), where the current
    // record's header lies, its body bytes so far.
    qsizetype FContinueMax = 0;
    qint64 FContinueHeader = -1;
    qsizetype FContinueBytes = 0;
};
