/*
 * Reads and writes the BIFF record stream of a workbook, held in memory, and packs it into its
 * compound file. Opening leaves the stream either whole in FData or as runs of pointers into the
 * file's bytes kept in FImage, and the record reads advance FPos over it. Writing appends to
 * FData, possibly behind container room, so offsets given to callers leave FRoom out. Encryption
 * goes by stream offset on both sides: a password set after FILEPASS deciphers bodies as they are
 * read, while EncryptStream runs once over the finished stream. ContainerBytes or FlushToTarget
 * then adds the elements kept in FExtra.
 */
#include "spreadsheet/xls/BIFF_Stream5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QFile>

#include <algorithm>
#include <cstring>

TXLSStream::TXLSStream() = default;

int TXLSStream::Open(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open file \"%1\": %2").arg(fileName, f.errorString()));
    return OpenBytes(f.readAll(), fileName);
}

void TExtraObjects::Assign(const TExtraObjects& other) {
    Root().Children.clear();
    // Children are cloned, so the other tree keeps its own entries and stays usable.
    for (const auto& c : other.Root().Children)
        Root().Children.push_back(c->Clone());
}

// FExtra, FVersion and FFileName survive. CreateWrite relies on that to write a workbook back with
// the elements read before, while OpenBytes clears FExtra itself. FLastRun has to go back to 0
// along with the runs, because it indexes FRuns without a check.
void TXLSStream::Close() {
    FData.clear();
    FImage.clear();
    FRuns.clear();
    FLastRun = 0;
    FSize = 0;
    FRoom = 0;
    FPos = 0;
    FDecrypt = false;
    FContinueMax = FContinueBytes = 0;
    FContinueHeader = -1;
}

int TXLSStream::OpenBytes(const QByteArray& bytes, const QString& fileName) {
    Close();
    FFileName = fileName;
    FExtra.Clear();
    FVersion = TCompoundFile::IsCompoundFile(bytes) ? OpenRead(bytes, fileName) : OpenRawFile(bytes);
    return FVersion;
}

void TXLSStream::OpenMemory() {
    Close();
    FVersion = 6;
}

int TXLSStream::OpenRead(const QByteArray& bytes, const QString& fileName) {
    try {
        FExtra.Storage().LoadFromBytes(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")});
    } catch (const Exception& e) {
        // The file name is put in front only when there is one; bytes opened without a name pass
        // the message on as it is.
        throw Exception(fileName.isEmpty() ? e.Message() : QStringLiteral("%1: %2").arg(fileName, e.Message()));
    }
    TCompoundEntry& root = FExtra.Root();
    const TCompoundEntry* stream = nullptr;
    // "Workbook" is looked for first, so a file holding both streams opens as version 6 and "Book"
    // is not read.
    if (TCompoundEntry* w = root.Find(QStringLiteral("Workbook")); w && !w->IsStorage()) {
        stream = w;
        FVersion = 6;
    } else if (TCompoundEntry* b = root.Find(QStringLiteral("Book")); b && !b->IsStorage()) {
        stream = b;
        FVersion = 5;
    } else if (root.Find(QStringLiteral("EncryptedPackage")) && root.Find(QStringLiteral("EncryptionInfo"))) {
        // A password-protected .xlsx: the package sits encrypted in a compound file.
        throw Exception(QStringLiteral("The workbook \"%1\" is encrypted (a password-protected Excel 2007 or later "
                                       "workbook); this encryption is not supported. Save it without a password.")
                            .arg(fileName));
    } else {
        throw Exception(QStringLiteral("The file is not an Excel workbook"));
    }
    // A big stream is read where it lies in the file's bytes, which stay held.
    FData = stream->Data;
    if (!stream->Pieces.empty()) {
        FImage = bytes;
        for (const auto& [offset, size] : stream->Pieces) {
            // FSize doubles as the running offset: pieces of 1000 and 500 bytes become runs at 0
            // and 1000, and FSize ends at 1500.
            FRuns.push_back({FSize, FImage.constData() + offset, size});
            FSize += size;
        }
        if (FRuns.size() == 1) {
            // One run needs no run lookup, so FData becomes a view of it and the simpler paths for
            // an empty FRuns apply. The view owns nothing: FImage must stay held as long as FData
            // is used.
            FData = QByteArray::fromRawData(FRuns[0].Bytes, FRuns[0].Size);
            FRuns.clear();
        }
    }
    // Both names go, so that the old record stream is not kept among the extra elements. This has
    // to come after the data and pieces are taken, since stream points into this tree.
    while (root.Remove(QStringLiteral("Workbook")) || root.Remove(QStringLiteral("Book"))) {
    }
    return FVersion;
}

int TXLSStream::OpenRawFile(const QByteArray& bytes) {
    FData = bytes;
    // Fewer than 4 bytes cannot hold a record header, so they give version 0, as does an unknown
    // first record; neither throws.
    switch (FData.size() >= 4 ? BodyU16(FData, 0) : 0) {
    case ridBOF2: return 2;
    case ridBOF3: return 3;
    case ridBOF4: return 4;
    default: return 0;
    }
}

// Checks no bounds: callers make sure that at + n does not pass Size(). The result may point
// straight into FData or FImage, so it is valid only while those are held.
QByteArray TXLSStream::Slice(qint64 at, qint64 n) const {
    if (FRuns.empty())
        return QByteArray::fromRawData(FData.constData() + at, n);
    // Records are read one after another: the run of the last slice mostly holds this one too.
    auto run = FRuns.begin() + qsizetype(FLastRun);
    if (at < run->At || at >= run->At + run->Size) {
        // upper_bound finds the first run starting after at, and the one before it holds at. With
        // runs at 0, 512 and 1024, at = 600 finds 1024 and steps back to 512.
        run = std::upper_bound(FRuns.begin(), FRuns.end(), at, [](qint64 a, const TRun& r) { return a < r.At; });
        --run;  // the run holding at: the first one starts at 0
        FLastRun = size_t(run - FRuns.begin());
    }
    const qint64 in = at - run->At;
    if (in + n <= run->Size)
        return QByteArray::fromRawData(run->Bytes + in, n);
    QByteArray out;
    out.reserve(n);
    // The bytes cross a run border, so they are gathered into a copy. Only the first run is
    // entered midway; skip is 0 for those that follow.
    for (qint64 skip = in; out.size() < n; ++run, skip = 0)
        out.append(run->Bytes + skip, std::min(run->Size - skip, n - out.size()));
    return out;
}

uint16_t TXLSStream::U16(qint64 at) const { return uint16_t(BodyU16(Slice(at, 2), 0)); }

// Size() itself is allowed: it is the end, where the next header read returns false.
void TXLSStream::Seek(qint64 position) { FPos = qBound<qint64>(0, position, Size()); }

void TXLSStream::Truncated(qint64 at, uint16_t id) const {
    throw Exception(QStringLiteral("The workbook stream ends early at offset %1 inside record %2")
                        .arg(at)
                        .arg(QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper()));
}

// Takes over from ReadHeader when the four bytes do not lie in the run last used, for example when
// a header straddles two runs. At the end of the stream FPos and both outputs stay untouched.
bool TXLSStream::ReadHeaderAt(uint16_t& id, uint16_t& length) {
    if (FPos + 4 > Size())
        return false;
    if (FRuns.empty()) {
        const auto* p = reinterpret_cast<const uint8_t*>(FData.constData() + FPos);
        id = uint16_t(p[0] | (p[1] << 8));
        length = uint16_t(p[2] | (p[3] << 8));
    } else {
        const QByteArray h = Slice(FPos, 4);
        id = uint16_t(BodyU16(h, 0));
        length = uint16_t(BodyU16(h, 2));
    }
    FPos += 4;
    return true;
}

// Read and EncryptStream both ask this, so the two directions agree on which bodies are not
// enciphered. A change here affects both.
bool TXLSStream::StaysClear(uint16_t id) {
    return IsBofId(id) || id == ridFILEPASS || id == ridINTERFACEHDR || id == ridUSREXCL || id == ridFILELOCK ||
           id == ridRRDINFO || id == ridRRDHEAD;
}

QByteArray TXLSStream::ReadRaw(int length, uint16_t id) {
    // Checked before FPos moves, so a failed read leaves the position at the body's start. The
    // error names the offset where the stream ends, not where the record began.
    if (FPos + length > Size())
        Truncated(Size(), id);
    const QByteArray view = Slice(FPos, length);
    FPos += length;
    return QByteArray(view.constData(), view.size());  // a copy of its own
}

QByteArray TXLSStream::ReadClearText(int length, uint16_t id) {
    QByteArray body = ReadRaw(length, id);
    // FPos already stands behind the body, so start plus count brings the key stream to the next
    // record's header.
    if (FDecrypt)
        SyncKeyStream(FPos - length, length);
    return body;
}

QByteArray TXLSStream::Read(int length, uint16_t id) {
    if (!FDecrypt || length <= 0)
        return ReadRaw(length, id);
    if (StaysClear(id))
        return ReadClearText(length, id);
    // The offset is taken before ReadRaw moves FPos, because the cipher needs to know where in the
    // stream the body lies.
    const qint64 at = FPos;
    QByteArray body = ReadRaw(length, id);
    const QByteArray head = body.left(4);
    // The whole body is run through the cipher, then the four clear bytes are put back. A 20-byte
    // BOUNDSHEET thus ends with bytes 0 to 3 as stored and 4 to 19 deciphered.
    CryptBuffer(reinterpret_cast<uint8_t*>(body.data()), length, at);
    if (id == ridBOUNDSHEET && length >= 4)
        body.replace(qsizetype(0), 4, head);  // the sheet's stream position stays in clear
    return body;
}

// Handles what ReadBodyView cannot serve in place: a protected stream, a body outside the run last
// used or spanning several, and a body past the end, which throws.
QByteArray TXLSStream::ReadBodyViewAt(int length, uint16_t id) {
    if (FDecrypt)
        return Read(length, id);
    if (FPos + length > Size())
        Truncated(Size(), id);
    const QByteArray body = Slice(FPos, length);
    FPos += length;
    return body;
}

void TXLSStream::SkipBody(int length, uint16_t id) {
    if (FDecrypt) {
        Read(length, id);
        return;
    }
    if (FPos + length > Size())
        Truncated(Size(), id);
    FPos += length;
}

// False means only that no full header is left; a header whose body is cut short throws instead.
bool TXLSStream::SkipRecord() {
    uint16_t id = 0, length = 0;
    if (!ReadHeader(id, length))
        return false;
    SkipBody(length, id);
    return true;
}

// Looks ahead without moving FPos. An id of 0 stands for the end of the stream.
uint16_t TXLSStream::PeekRecordId() const {
    if (FPos + 4 > Size())
        return 0;
    return FRuns.empty() ? uint16_t(BodyU16(FData, FPos)) : U16(FPos);
}

uint16_t TXLSStream::PeekRecordLength() const {
    if (FPos + 4 > Size())
        return 0;
    return FRuns.empty() ? uint16_t(BodyU16(FData, FPos + 2)) : U16(FPos + 2);
}

// Call it with the position just behind the FILEPASS body: the key stream is set to FPos, which
// matches where EncryptStream starts. A wrong password leaves the stream undeciphered and returns
// false.
bool TXLSStream::SetReadPassword(const QByteArray& filePass, const QString& password) {
    if (!VerifyPassword(filePass, password))
        return false;
    FDecrypt = true;
    SyncKeyStream(0, FPos);
    return true;
}

void TXLSStream::CreateWrite(int version, bool containerRoom) {
    Close();
    FRoom = containerRoom ? TCompoundFile::HeaderSize : 0;
    // The room is zero-filled space for the container header, letting FlushToTarget build the file
    // around the stream without moving it.
    FData = QByteArray(FRoom, '\0');
    FVersion = version;
}

// Overwrites only; the range must have been written already. The offset is one from WritePos,
// hence FRoom is added.
void TXLSStream::Patch(qint64 at, const char* bytes, qsizetype size) {
    std::memcpy(FData.data() + FRoom + at, bytes, size_t(size));
}

void TXLSStream::Patch32(qint64 at, uint32_t v) {
    char* p = FData.data() + FRoom + at;
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

uint16_t TXLSStream::Peek16(qint64 at) const { return uint16_t(BodyU16(FData, FRoom + at)); }

void TXLSStream::Reserve(qsizetype more) {
    if (FData.capacity() - FData.size() < more)
        FData.reserve(FData.size() + more);
}

void TXLSStream::WriteHeader(uint16_t id, uint16_t length) {
    Put16(FData, id);
    Put16(FData, length);
}

void TXLSStream::WriteWord(uint16_t v) { Put16(FData, v); }

void TXLSStream::WriteDWord(uint32_t v) { Put32(FData, v); }

void TXLSStream::WriteWordRecord(uint16_t id, uint16_t value) {
    WriteHeader(id, 2);
    WriteWord(value);
}

void TXLSStream::WriteArea(uint16_t firstRow, uint16_t lastRow, uint16_t firstCol, uint16_t lastCol) {
    if (FVersion > 6)
        throw Exception(QStringLiteral("Unhandled Excel version"));
    WriteWord(firstRow);
    WriteWord(lastRow);
    WriteWord(firstCol);
    WriteWord(lastCol);
}

namespace {
// The characters of a string held as its option byte and characters.
qsizetype FlaggedChars(const QByteArray& flagged) {
    if (flagged.isEmpty())
        return 0;
    // Option byte 1 means two bytes a character, otherwise one: 7 bytes hold 3 characters with
    // option 1 and 6 with option 0.
    return flagged.front() == 1 ? (flagged.size() - 1) / 2 : flagged.size() - 1;
}
}  // namespace

void TXLSStream::WriteFlaggedStrW(const QByteArray& flagged) {
    // An empty array gives a count of 0 with no option byte after it.
    WriteWord(uint16_t(FlaggedChars(flagged)));
    FData.append(flagged);
}

void TXLSStream::WriteFlaggedStrB(const QByteArray& flagged) {
    WriteByte(uint8_t(FlaggedChars(flagged)));
    FData.append(flagged);
}

void TXLSStream::WriteWideStr(const QString& text, bool withCount) {
    if (withCount)
        WriteWord(uint16_t(text.size()));
    if (!text.isEmpty())
        StrToFlaggedWide(text, WriteSpace(FlaggedWideSize(text)));
}

void TXLSStream::WriteEscherHeader(int version, int instance, uint16_t type, uint32_t length) {
    char header[8];
    // The instance fills the upper 12 bits: version 15 with instance 1 gives 0x001F, stored low
    // byte first as 1F 00.
    const uint16_t verInstance = uint16_t((version & 0xF) | (instance << 4));
    header[0] = char(verInstance & 0xFF);
    header[1] = char(verInstance >> 8);
    header[2] = char(type & 0xFF);
    header[3] = char(type >> 8);
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char((length >> (8 * i)) & 0xFF);
    // Goes through Write, so these 8 bytes count towards the record and may be split, unlike those
    // of WriteWord.
    Write(header, 8);
}

void TXLSStream::PatchLength(qint64 header, uint16_t length) {
    const char bytes[2] = {char(length & 0xFF), char(length >> 8)};
    // The length follows the 2-byte record id.
    Patch(header + 2, bytes, 2);
}

qsizetype TXLSStream::Write(const char* data, qsizetype count) {
    qsizetype left = count;
    // A body that outgrows the record goes on in a CONTINUE record.
    while (FContinueMax > 0 && FContinueBytes + left > FContinueMax) {
        const qsizetype k = FContinueMax - FContinueBytes;
        PatchLength(FContinueHeader, uint16_t(FContinueMax));
        FData.append(data, k);
        data += k;
        left -= k;
        FContinueHeader = WritePos();
        WriteHeader(ridCONTINUE, 0);
        FContinueBytes = 0;
    }
    FData.append(data, left);
    FContinueBytes += left;
    return count;
}

void TXLSStream::BeginContinueWrite(int maximum) {
    FContinueMax = maximum;
    FContinueBytes = 0;
    // Remembers where the next header will go, so nothing may be written between this call and
    // that header; otherwise PatchLength would change the wrong bytes.
    FContinueHeader = WritePos();
}

void TXLSStream::EndContinueWrite() {
    // With no body bytes counted, the length the caller wrote in the header stands.
    if (FContinueMax > 0 && FContinueBytes > 0)
        PatchLength(FContinueHeader, uint16_t(FContinueBytes));
    FContinueMax = 0;
    FContinueBytes = 0;
}

void TXLSStream::WriteRecord(uint16_t id, const QByteArray& body) {
    if (body.size() > MaxRecordBody()) {
        WriteSplitRecord(id, body);
        return;
    }
    WriteHeader(id, uint16_t(body.size()));
    Write(body);
}

void TXLSStream::WriteSplitRecord(uint16_t id, const QByteArray& body) {
    BeginContinueWrite(int(MaxRecordBody()));
    // The length 0 is a placeholder, patched by Write when the record fills up or by
    // EndContinueWrite.
    WriteHeader(id, 0);
    Write(body);
    EndContinueWrite();
}

// Changes FExtra only, so it must come before ContainerBytes or FlushToTarget, which copy those
// elements.
void TXLSStream::WriteVBA(const TXLSVBA& vba) { vba.Give(FExtra); }

// Expects BOF and FILEPASS as the first two records. Headers are left in clear, which lets this
// walk and the reader find each record by its length.
void TXLSStream::EncryptStream() {
    qint64 pos = FRoom;
    int skipped = 0;
    while (pos + 4 <= FData.size()) {
        const uint16_t id = uint16_t(BodyU16(FData, pos));
        const uint16_t len = uint16_t(BodyU16(FData, pos + 2));
        pos += 4;
        if (pos + len > FData.size())
            break;
        if (skipped < 2) {
            // The globals BOF and FILEPASS; the key stream starts after them.
            if (++skipped == 2)
                SyncKeyStream(0, pos + len - FRoom);
        } else if (!StaysClear(id) && len > 0) {
            auto* p = reinterpret_cast<uint8_t*>(FData.data()) + pos;
            QByteArray head = FData.mid(pos, 4);
            // pos counts the container room but the cipher must not: the reader deciphers by
            // stream offset, so FRoom is subtracted.
            CryptBuffer(p, len, pos - FRoom);
            if (id == ridBOUNDSHEET && len >= 4)
                FData.replace(pos, 4, head);
        }
        pos += len;
    }
}

namespace {
// The container of the record stream: the kept elements, then the stream's entry.
void ContainerTree(const TExtraObjects& extra, TCompoundFile& out) {
    // Any old record stream is left out whatever the case of its name, since the new one is added
    // afterwards. Cloning leaves extra intact for another save.
    for (const auto& c : extra.Root().Children)
        if (c->Name.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) != 0 &&
            c->Name.compare(QStringLiteral("Book"), Qt::CaseInsensitive) != 0)
            out.Root().Children.push_back(c->Clone());
    out.Root().Clsid = extra.Root().Clsid;
}

// Streams below the mini-stream cutoff are padded, as other writers do.
constexpr qsizetype MinStreamSize = 4096;
}  // namespace

QByteArray TXLSStream::ContainerBytes() const {
    TCompoundFile out;
    ContainerTree(FExtra, out);
    // Works on a copy without the container room, so the stream held can still be written to. A
    // stream of 1000 bytes gets 3096 zero bytes of padding.
    QByteArray stream = FRoom ? FData.sliced(FRoom) : FData;
    if (stream.size() < MinStreamSize)
        stream.append(QByteArray(MinStreamSize - stream.size(), '\0'));
    out.Root().AddStream(StreamName(), stream);
    return out.SaveToBytes();
}

QByteArray TXLSStream::FlushToTarget() {
    TCompoundFile out;
    ContainerTree(FExtra, out);
    // Building in place needs exactly the header's room ahead of the stream and no other big
    // stream in the container; otherwise the image is assembled from a copy.
    if (FRoom != TCompoundFile::HeaderSize || out.HasBigStreams()) {
        QByteArray bytes = ContainerBytes();
        FData.clear();
        return bytes;
    }
    if (FData.size() - FRoom < MinStreamSize)
        FData.append(QByteArray(MinStreamSize - (FData.size() - FRoom), '\0'));
    // Taken after the padding and before FData is moved away. The entry is added with no data of
    // its own, so SaveToBytes is told which entry the bytes belong to and how long it is.
    const qsizetype size = FData.size() - FRoom;
    TCompoundEntry* stream = out.Root().AddStream(StreamName(), QByteArray());
    FRoom = 0;
    return out.SaveToBytes(std::move(FData), stream, size);
}
