/*
 * Reads a text file line by line: it finds the line break in the raw bytes of a buffer and then
 * decodes just that line. Open settles the encoding from the byte-order mark, the first bytes and
 * a declared charset, and works out where the text ends. ReadLine locates a line, loading blocks
 * until its end is found, decodes it and moves FPos past the break. Small files grow in memory as
 * they are read; larger ones pass through a sliding buffer. First bytes, text ends and declared
 * charsets are shared between readers in static lists under one lock.
 */
#include "framework/core/UBlockTextReader.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "framework/core/ULog.h"
#include "framework/core/ULineBreak.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/UTextEncoding.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "framework/core/UStringUtil.h"
#include "platform/UAnsiCodePage.h"
#include "platform/UCodePageDecoder.h"

namespace {

using TextLines::FindLineBreak;

// The first bytes of the files opened last, and where their text ends, kept
// while a file is unchanged: the readers that a run opens on one file one
// after another (layout detection, sample, conversion) read them once.
struct TKeptHead {
    QString File;
    TFileVersion Version;
    QByteArray Bytes;
    // The index is the unit size in bytes minus 1; -1 means not computed yet.
    qint64 DataEnd[2] = {-1, -1};  // from offset 0, in bytes and in UTF-16 units
};
constexpr size_t kKeptHeads = 2;
constexpr qsizetype kKeptBytes = TBlockTextReader::kBlockSize;

std::mutex& KeptLock() {
    static std::mutex lock;
    return lock;
}

std::vector<TKeptHead>& KeptHeads() {
    static std::vector<TKeptHead> heads;
    return heads;
}

// The entry of the file at this version, made the newest; none when not kept.
TKeptHead* FindKept(const QString& file, const TFileVersion& version) {
    // Ordered by use, oldest first. The caller must hold KeptLock, and the returned pointer is
    // good only while it does.
    auto& heads = KeptHeads();
    for (auto it = heads.begin(); it != heads.end(); ++it) {
        if (it->File != file)
            continue;
        // A changed file loses its entry; a version with a negative size matches nothing.
        if (!(it->Version == version) || version.Size < 0) {
            heads.erase(it);
            return nullptr;
        }
        // Moves the entry to the back: with A and B kept, finding A leaves B, A, so NewestKept
        // would evict B next.
        std::rotate(it, it + 1, heads.end());
        return &heads.back();
    }
    return nullptr;
}

TKeptHead KeptHeadOf(const QString& file, const TFileVersion& version) {
    std::lock_guard<std::mutex> guard(KeptLock());
    const TKeptHead* kept = FindKept(file, version);
    // A copy made under the lock, since another reader may change or evict the entry once the lock
    // is released.
    return kept ? *kept : TKeptHead();
}

TKeptHead& NewestKept(const QString& file, const TFileVersion& version) {
    if (TKeptHead* kept = FindKept(file, version))
        return *kept;
    auto& heads = KeptHeads();
    if (heads.size() >= kKeptHeads)
        heads.erase(heads.begin());
    heads.push_back(TKeptHead{file, version, QByteArray(), {-1, -1}});
    return heads.back();
}

// Keeps the first bytes of the file when they are more than those kept.
void KeepHead(const QString& file, const TFileVersion& version, const QByteArray& bytes) {
    // Bytes longer than one block are refused rather than cut, which bounds what the static list
    // holds.
    if (version.Size < 0 || bytes.isEmpty() || bytes.size() > kKeptBytes)
        return;
    std::lock_guard<std::mutex> guard(KeptLock());
    TKeptHead& kept = NewestKept(file, version);
    if (bytes.size() > kept.Bytes.size())
        kept.Bytes = bytes;
}

void KeepDataEnd(const QString& file, const TFileVersion& version, int unitIndex, qint64 end) {
    if (version.Size < 0)
        return;
    std::lock_guard<std::mutex> guard(KeptLock());
    NewestKept(file, version).DataEnd[unitIndex] = end;
}

struct TDeclared {
    QString File;
    // The declaration counts for the file as it was when declared; DeclaredCharset ignores it once
    // the version differs.
    TFileVersion Version;
    QString Charset;
};

std::vector<TDeclared>& DeclaredCharsets() {
    static std::vector<TDeclared> declared;
    return declared;
}

// An absolute path, so that a relative and a full spelling of one file find the same entry.
QString CharsetKey(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

// The reader's encoding name of a declared charset of the UTF family; empty
// for a code page. "UTF-16" without a byte-order mark is little-endian (as
// Python and the WHATWG encoding rules read it) unless the bytes show
// big-endian text (utf16Guess).
QString UnicodeEncodingOf(const QString& charset, const QString& utf16Guess) {
    // Spellings are levelled first: "utf-16le" and "UTF_16LE" both become "UTF16LE".
    const QString c = charset.toUpper().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (c == QLatin1String("UTF8"))
        return QStringLiteral("UTF-8");
    if (c == QLatin1String("UTF16LE"))
        return QStringLiteral("Unicode");
    if (c == QLatin1String("UTF16BE"))
        return QStringLiteral("Unicode Big Endian");
    if (c == QLatin1String("UTF16"))
        return utf16Guess == QLatin1String("Unicode Big Endian") ? utf16Guess : QStringLiteral("Unicode");
    return QString();
}

}  // namespace

void TBlockTextReader::SetDeclaredCharset(const QString& fileName, const QString& charset) {
    const QString file = CharsetKey(fileName);
    std::lock_guard<std::mutex> guard(KeptLock());
    auto& declared = DeclaredCharsets();
    // Keeps at most one declaration per file; an empty charset just removes the old one.
    std::erase_if(declared, [&](const TDeclared& d) { return d.File == file; });
    if (!charset.isEmpty())
        declared.push_back({file, FileVersionOf(file), charset});
}

QString TBlockTextReader::DeclaredCharset(const QString& fileName) {
    const QString file = CharsetKey(fileName);
    const TFileVersion version = FileVersionOf(file);
    std::lock_guard<std::mutex> guard(KeptLock());
    for (const TDeclared& d : DeclaredCharsets())
        if (d.File == file)
            return d.Version == version && version.Size >= 0 ? d.Charset : QString();
    return QString();
}

// Gives the canonical spelling whatever the case or surrounding blanks, "Auto Detect" for an empty
// name, and an empty string for an unknown one, which SetEncoding turns into an exception.
QString TBlockTextReader::KnownEncodingName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n.compare(QLatin1String("Auto Detect"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Auto Detect");
    for (const char* known : {"Ansi", "UTF-8", "Unicode", "Unicode Big Endian"})
        if (n.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1String(known);
    if (n.compare(QLatin1String("UTF-8 + BOM"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF-8");
    return QString();
}

TBlockTextReader::TBlockTextReader() = default;
TBlockTextReader::~TBlockTextReader() = default;

void TBlockTextReader::SetBufferSizes(qint64 blockSize, qint64 memoryCopyLimit) {
    // At least one byte, or LoadBlock would read nothing and LocateLine would loop without end.
    // The memory limit takes effect at the next Open, which decides FInMemory.
    FBlockSize = std::max<qint64>(1, blockSize);
    FMemoryCopyLimit = memoryCopyLimit;
}

void TBlockTextReader::Open(const QString& fileName) {
    FFileName = fileName;
    FFileStream.reset();
    FBuffer = QByteArray();
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                        file->errorString());
    // The member is set once opening has succeeded, so a failure leaves the reader without a
    // stream.
    FFileStream = std::move(file);
    FSize = FFileStream->size();
    FVersion = FileVersionOf(fileName);
    const TKeptHead kept = KeptHeadOf(fileName, FVersion);
    FHeadBlock = kept.Bytes.size() <= FSize ? kept.Bytes : QByteArray();
    FKeptDataEnd[0] = kept.DataEnd[0];
    FKeptDataEnd[1] = kept.DataEnd[1];
    // Three kept bytes, or the whole of a shorter file, are enough to look for the mark; otherwise
    // ReadBom goes to the file.
    FBom = FHeadBlock.size() >= 3 || FHeadBlock.size() == FSize ? BomOfHead(FHeadBlock, FSize) : ReadBom(fileName);
    // No start is negative, so this voids the text end cached for the previous file.
    FEndCacheStart = -1;
    // A file kept in memory is loaded as far as it is read: a look at its
    // first lines does not read it all.
    FInMemory = FSize < FMemoryCopyLimit;
    FBufferOffset = 0;
    if (FInMemory)
        FBuffer = FHeadBlock;
    FUtf16Guess.clear();
    FLooksUtf8 = false;
    FDeclaredCharset = DeclaredCharset(fileName);
    FLineUndecodable = FFirstUndecodable = -1;
    if (FBom.isEmpty()) {
        QByteArray head(std::min(FSize, kSniffSize), Qt::Uninitialized);
        const qint64 got = ReadAt(0, head.data(), head.size());
        FLooksUtf8 = got == head.size() && TextEncoding::IsValidUtf8(head.constData(), got, true);
        if (got == head.size())
            KeepHead(FFileName, FVersion, head);
    }
    // Must come before SetEncoding, whose ComputeDataEnd measures from FReadStart and would
    // otherwise use the start set for an earlier file.
    FReadStart = 0;
    SetEncoding(QStringLiteral("Auto Detect"));
    Rewind(0);
}

void TBlockTextReader::SetEncoding(const QString& name) {
    const QString known = KnownEncodingName(name);
    if (known.isEmpty())
        throw Exception(QStringLiteral("Unknown source encoding \"") + name + QStringLiteral("\" for \"") + FFileName +
                        QStringLiteral("\"."));
    if (!FBom.isEmpty() || known == QLatin1String("Auto Detect")) {
        // A byte-order mark says how the file is written, whatever was declared.
        FReaderEncodingName = BomToEncodingName(FBom);
        // Each test that holds overrides the ones before it: valid UTF-8 yields to a UTF-16 guess,
        // and both yield to a declared charset. Utf16Guess answers "UTF-8" when it sees no UTF-16,
        // hence the comparison.
        if (FBom.isEmpty() && FLooksUtf8)
            FReaderEncodingName = QStringLiteral("UTF-8");
        if (FBom.isEmpty() && Utf16Guess() != QLatin1String("UTF-8"))
            FReaderEncodingName = Utf16Guess();
        FDecodingDeclared = FBom.isEmpty() && !FDeclaredCharset.isEmpty();
        if (FDecodingDeclared)
            FReaderEncodingName = DeclaredEncodingName();
    } else {
        FReaderEncodingName = known;
        // Without a byte-order mark, an encoding chosen by name wins over a declared charset.
        FDecodingDeclared = false;
    }
    // Catches a chosen or declared one-byte reading of UTF-16 text, whose NUL bytes would end up
    // in the values. Auto Detect without a declaration has already taken the guess above.
    if (FBom.isEmpty() &&
        (FReaderEncodingName == QLatin1String("UTF-8") || FReaderEncodingName == QLatin1String("Ansi")) &&
        Utf16Guess() != QLatin1String("UTF-8"))
        throw Exception(QStringLiteral("The file \"") + FFileName +
                        QStringLiteral("\" looks like UTF-16 text without a byte-order mark; it cannot be read as ") +
                        FReaderEncodingName +
                        QStringLiteral(". Choose the encoding \"Unicode\" or \"Unicode Big Endian\"."));
    TLog::Global()->Debug(QStringLiteral("BlockTextReader EncodingName ") + FReaderEncodingName);
    if (FReaderEncodingName == QLatin1String("UTF-8"))
        FDecoder = TDecoder::Utf8;
    else if (FReaderEncodingName == QLatin1String("Unicode"))
        FDecoder = TDecoder::Utf16LE;
    else if (FReaderEncodingName == QLatin1String("Unicode Big Endian"))
        FDecoder = TDecoder::Utf16BE;
    else if (!FCodePage.isEmpty() && FReaderEncodingName == FCodePage)
        FDecoder = TDecoder::CodePage;
    else
        FDecoder = TDecoder::Ansi;
    // The unit size follows from the decoder, so the text end is worked out again: UTF-16 drops
    // padding in pairs of bytes.
    ComputeDataEnd();
}

QString TBlockTextReader::DeclaredEncodingName() {
    // Cleared first, so that a declared Unicode charset leaves no older code page for SetEncoding
    // to match.
    FCodePage.clear();
    const QString unicode = UnicodeEncodingOf(FDeclaredCharset, Utf16Guess());
    if (!unicode.isEmpty())
        return unicode;
    const QString named = QStringLiteral("The server declared the character set \"") + LogSafeText(FDeclaredCharset) +
                          QStringLiteral("\" for \"") + FFileName + QStringLiteral("\", ");
    // A decoder built for the same charset is used again.
    if (!FCodePageDecoder || FCodePageDecoder->Charset() != FDeclaredCharset) {
        try {
            FCodePageDecoder = std::make_unique<TCodePageDecoder>(FDeclaredCharset);
        } catch (const Exception&) {
            throw Exception(named +
                            QStringLiteral("which is unknown; choose the encoding of the file in SourceEncodingName."));
        }
    }
    // Lines are found in the bytes before they are decoded.
    if (!FCodePageDecoder->HasByteLineBreaks())
        throw Exception(named +
                        QStringLiteral("in which a line break is not the byte of LF or CR, so its lines "
                                       "cannot be read; choose the encoding of the file in SourceEncodingName."));
    FCodePage = FDeclaredCharset;
    return FCodePage;
}

const QString& TBlockTextReader::Utf16Guess() {
    // Computed on first use and kept until Open clears it, because SetEncoding asks more than
    // once.
    if (FUtf16Guess.isEmpty())
        FUtf16Guess = FHeadBlock.size() >= 4 || FHeadBlock.size() == FSize ? GuessUtf16OfHead(FHeadBlock, FSize)
                                                                           : GuessUtf16(FFileName);
    return FUtf16Guess;
}

void TBlockTextReader::SetStartPosition(qint64 offset) {
    // Kept apart from FPos so that Reset can come back to it after any amount of reading.
    FStartPosition = std::max<qint64>(0, offset);
    Rewind(FStartPosition);
}

void TBlockTextReader::Reset() { Rewind(FStartPosition); }

void TBlockTextReader::ContinueAt(qint64 offset, int lineNumber) {
    FPeekedNext = -1;
    FPos = std::min(std::max(offset, FPos), FDataEnd);
    FLineNumber = lineNumber;
    FFirstLine = false;
    FBreakScannedTo = 0;
}

void TBlockTextReader::Rewind(qint64 offset) {
    FPeekedNext = -1;
    FReadStart = offset;
    FPos = offset;
    if (!FInMemory && offset < FHeadBlock.size()) {
        // The first block read is kept: a pass that starts over reads no byte again.
        FBuffer = FHeadBlock;
        FBufferOffset = 0;
    } else if (!FInMemory) {
        FBuffer.resize(0);
        // An empty buffer placed at the offset makes the next LoadBlock read from there. A file in
        // memory needs none of this, as its buffer starts at byte 0.
        FBufferOffset = offset;
    }
    FLineNumber = 0;
    FFirstLine = true;
    ComputeDataEnd();
}

void TBlockTextReader::CloseFile() {
    // A file in memory is loaded to its end before the stream goes, so its lines stay readable.
    // For a larger file the text now ends at the current position.
    if (FInMemory)
        while (LoadBlock()) {
        }
    FFileStream.reset();
    if (!FInMemory)
        FDataEnd = std::min(FDataEnd, FPos);
}

qint64 TBlockTextReader::ReadAt(qint64 offset, char* data, qint64 size) {
    // Once the file is closed, the memory copy answers alone and may give less than asked: with
    // 100 bytes held, 20 bytes at offset 90 return 10.
    if (FInMemory && (offset + size <= FBuffer.size() || !FFileStream)) {
        const qint64 n = std::clamp<qint64>(FBuffer.size() - offset, 0, size);
        std::memcpy(data, FBuffer.constData() + offset, size_t(n));
        return n;
    }
    if (offset >= 0 && offset + size <= FHeadBlock.size()) {
        std::memcpy(data, FHeadBlock.constData() + offset, size_t(size));
        return size;
    }
    if (!FFileStream || !FFileStream->seek(offset))
        return 0;
    qint64 done = 0;
    while (done < size) {
        // One read may return fewer bytes than asked, so it repeats until the request is met, the
        // file ends or an error occurs.
        const qint64 n = FFileStream->read(data + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

void TBlockTextReader::ComputeDataEnd() {
    // Rewind comes through here too: a mark left from a later position would make FindLine8Bit
    // pass over the breaks before it.
    FBreakScannedTo = 0;
    if (!FInMemory && !FFileStream) {
        FDataEnd = std::min(FDataEnd, FPos);
        return;
    }
    const qint64 start = std::min(FReadStart, FSize);
    qint64 end = FSize;
    const qint64 unit = IsUtf16() ? 2 : 1;
    // A last byte that is half a UTF-16 unit is never read; one but NUL
    // padding is kept to be told.
    FHalfUnitAt = -1;
    char last = 0;
    // Read from offset 0, a UTF-16 file of 101 bytes has its half unit at 100. This is settled
    // before the two cached returns below, which would skip it.
    if (unit == 2 && (end - start) % 2 == 1 && ReadAt(end - 1, &last, 1) == 1 && last != 0)
        FHalfUnitAt = end - 1;
    if (FEndCacheStart == start && FEndCacheUnit == unit) {
        FDataEnd = FEndCache;
        return;
    }
    // The shared ends count from offset 0, so they are no use for a later start.
    if (start == 0 && FKeptDataEnd[unit - 1] >= 0) {
        FDataEnd = FKeptDataEnd[unit - 1];
        return;
    }
    // Rounds down to whole units counted from the start: 101 bytes of UTF-16 become 100.
    end = start + (end - start) / unit * unit;
    // Drop NUL padding at the end of the file, reading the tail backwards.
    char chunk[65536];
    while (end > start) {
        const qint64 n = std::min<qint64>(qint64(sizeof chunk), end - start) / unit * unit;
        if (ReadAt(end - n, chunk, n) != n)
            break;
        qint64 i = n;
        // Both bytes of a unit must be NUL. For the UTF-16 bytes 41 00 00 00 the last pair goes
        // and i stops at 2, which keeps the zero byte that belongs to the letter. With one-byte
        // units both tests look at the same byte.
        while (i >= unit && chunk[i - 1] == 0 && chunk[i - unit] == 0)
            i -= unit;
        end -= n - i;
        // A unit that is not NUL was found; with i at 0 the whole chunk was padding and the one
        // before it is looked at.
        if (i > 0)
            break;
    }
    FDataEnd = end;
    FEndCacheStart = start;
    FEndCacheUnit = unit;
    FEndCache = end;
    if (start == 0) {
        FKeptDataEnd[unit - 1] = end;
        KeepDataEnd(FFileName, FVersion, int(unit - 1), end);
    }
}

bool TBlockTextReader::LoadBlock() {
    if (FInMemory)
        return LoadBlockInMemory();
    if (BufferEnd() >= FDataEnd)
        return false;
    // The line that runs past the block read last is joined by keeping its
    // bytes in front of the next block.
    const qint64 keep = BufferEnd() - FPos;
    // With 1000 bytes buffered from offset 0 and FPos at 900, the last 100 bytes move to the
    // front, the buffer offset becomes 900 and reading goes on at 1000.
    const qint64 readFrom = BufferEnd();
    char* d = FBuffer.data();
    std::memmove(d, d + (FPos - FBufferOffset), size_t(keep));
    FBufferOffset = FPos;
    ReadBlock(readFrom, std::min(FBlockSize, FDataEnd - readFrom), keep);
    if (FBufferOffset == 0 && FBuffer.size() > FHeadBlock.size()) {
        // QByteArray shares the bytes until one side is written to, so the memmove of the next
        // load works on a detached copy and leaves FHeadBlock intact.
        FHeadBlock = FBuffer;
        KeepHead(FFileName, FVersion, FHeadBlock);
    }
    return true;
}

void TBlockTextReader::ReadBlock(qint64 from, qint64 length, qint64 keep) {
    // The new size already covers the range to be read, so for a file in memory ReadAt would take
    // it for loaded and copy the buffer onto itself.
    FBuffer.resize(keep + length);
    char* into = FBuffer.data() + keep;
    // A file read into memory grows from the file itself, not from the buffer.
    const qint64 got = !FInMemory                               ? ReadAt(from, into, length)
                       : FFileStream && FFileStream->seek(from) ? FFileStream->read(into, length)
                                                                : -1;
    if (got != length) {
        // Drops the unread part, so that after the exception the buffer holds just bytes that came
        // from the file.
        FBuffer.resize(keep);
        throw Exception(QStringLiteral("Cannot read file \"") + FFileName + QStringLiteral("\" at offset ") +
                        QString::number(from));
    }
}

std::unique_ptr<TCountLineResult> TBlockTextReader::HeadLineCount() const {
    const QByteArray& head = FInMemory ? FBuffer : FHeadBlock;
    const qint64 n = std::min<qint64>(head.size(), FDataEnd);
    if (n <= 0 || FDataEnd <= 0)
        return nullptr;
    auto counted = TTxtFileLineCounter::CountBytes(QByteArray::fromRawData(head.constData(), qsizetype(n)));
    if (counted && n < FDataEnd) {
        // Scales by size and rounds: 100 counted in the first 1000 of 10500 bytes gives 1050.
        counted->Count = qint64(double(counted->Count) * double(FDataEnd) / double(n) + 0.5);
        counted->Estimated = true;
    }
    return counted;
}

// With a block of 100 bytes, a file of 1000 grows to 100, 200, 400, 800 and then 1000 bytes.
bool TBlockTextReader::LoadBlockInMemory() {
    const qint64 loaded = FBuffer.size();
    if (loaded >= FSize || !FFileStream)
        return false;
    // Growing by what is held already keeps the copies of a growing buffer linear.
    ReadBlock(loaded, std::min(std::max(FBlockSize, loaded), FSize - loaded), loaded);
    KeepHead(FFileName, FVersion, FBuffer);
    return true;
}

// Sets length (the line without its break) and next (the start of the following line), both
// counted from FPos. False means that more bytes are needed to decide.
bool TBlockTextReader::FindLine8Bit(qint64& length, qint64& next) {
    const qint64 availEnd = std::min(BufferEnd(), FDataEnd);
    const bool atEnd = BufferEnd() >= FDataEnd;
    const char* const line = FBuffer.constData() + (FPos - FBufferOffset);
    const qint64 avail = availEnd - FPos;
    // One pass for both line breaks: the scan stops at the line's first CR or
    // LF, so CR-only text costs no more than LF text. A line that runs on
    // into the next block is not scanned again from its start.
    const qint64 from = std::clamp<qint64>(FBreakScannedTo - FPos, 0, avail);
    // With FPos at 1000 and 1500 already scanned, the search starts 500 bytes into the line.
    const qint64 k = FindLineBreak(line + from, line + avail) - line;
    if (k < avail && line[k] == '\n') {
        length = k;
        next = k + 1;
        return true;
    }
    if (k < avail) {
        if (k + 1 < avail) {
            length = k;
            // "ab" with CR LF gives length 2 and next 4; with a lone CR, next is 3.
            next = line[k + 1] == '\n' ? k + 2 : k + 1;
            return true;
        }
        if (!atEnd)
            return false;  // the LF of a CR LF may be in the next block
        length = k;
        next = k + 1;
        return true;
    }
    // Not moved when a CR ends the buffer, so the scan after the next load finds that CR again.
    FBreakScannedTo = availEnd;
    if (!atEnd)
        return false;
    // The last line has no break, which ReadLine tells from next being equal to length.
    length = avail;
    next = avail;
    return true;
}

bool TBlockTextReader::FindLineUtf16(qint64& length, qint64& next) const {
    const qint64 availEnd = std::min(BufferEnd(), FDataEnd);
    const bool atEnd = BufferEnd() >= FDataEnd;
    const auto* p = reinterpret_cast<const unsigned char*>(FBuffer.constData() + (FPos - FBufferOffset));
    const qint64 avail = (availEnd - FPos) / 2 * 2;
    const int hi = FDecoder == TDecoder::Utf16BE ? 0 : 1;
    const int lo = 1 - hi;
    // Steps by whole units and tests the high byte first, so the byte 0A inside U+010A is not
    // taken for a line feed.
    for (qint64 i = 0; i < avail; i += 2) {
        if (p[i + hi] != 0)
            continue;
        const unsigned char c = p[i + lo];
        if (c == '\n') {
            length = i;
            next = i + 2;
            return true;
        }
        if (c == '\r') {
            if (i + 2 < avail) {
                length = i;
                next = (p[i + 2 + hi] == 0 && p[i + 2 + lo] == '\n') ? i + 4 : i + 2;
                return true;
            }
            if (!atEnd)
                return false;
            length = i;
            next = i + 2;
            return true;
        }
    }
    if (!atEnd)
        return false;
    length = avail;
    // Takes an odd left-over byte along, so that FPos reaches the text end instead of stopping one
    // byte short of it.
    next = availEnd - FPos;
    return true;
}

void TBlockTextReader::DecodeLine(const char* data, qint64 length) {
    switch (FDecoder) {
    case TDecoder::Utf8:
        // Invalid UTF-8 goes one of three ways: replaced and noted when declared, replaced with
        // its offset kept when FReplaceInvalidUtf8 is set, or else this one line is decoded as
        // Ansi while the others stay UTF-8.
        if (TextEncoding::DecodeUtf8(data, length, FLine))
            break;
        if (FDecodingDeclared) {
            // Declared UTF-8: a byte that is not is no character of the file's set.
            const qsizetype bad = TextEncoding::FirstInvalidUtf8(data, length);
            FLine = FromUtf8Value(QByteArrayView(data, length));
            NoteUndecodable(bad, data[bad]);
        } else if (FReplaceInvalidUtf8) {
            const qint64 at = FPos + TextEncoding::FirstInvalidUtf8(data, length);
            // Keeps the lowest offset in the file, whatever order the lines are read in.
            if (FFirstInvalidUtf8 < 0 || at < FFirstInvalidUtf8)
                FFirstInvalidUtf8 = at;
            FLine = FromUtf8Value(QByteArrayView(data, length));
        } else {
            TextEncoding::DecodeAnsi(data, length, FLine);
        }
        break;
    case TDecoder::Utf16LE:
    case TDecoder::Utf16BE:
        TextEncoding::DecodeUtf16(data, length, FDecoder == TDecoder::Utf16BE, FLine);
        // Declared UTF-16: half of a surrogate pair is no character of it.
        if (const qsizetype lone = FDecodingDeclared ? FirstLoneSurrogate(FLine) : -1; lone >= 0) {
            // The index counts UTF-16 units, so unit 3 starts at byte 6. The byte noted is the
            // unit's high one, D8 to DF in a surrogate.
            NoteUndecodable(2 * lone, data[2 * lone + (FDecoder == TDecoder::Utf16BE ? 0 : 1)]);
            FLine[lone] = QChar(0xFFFD);
        }
        break;
    case TDecoder::Ansi: TextEncoding::DecodeAnsi(data, length, FLine); break;
    case TDecoder::CodePage:
        if (const qsizetype bad = FCodePageDecoder->Decode(data, qsizetype(length), FLine); bad >= 0)
            NoteUndecodable(bad, data[bad]);
        break;
    }
}

void TBlockTextReader::NoteUndecodable(qint64 at, char byte) {
    // Relies on FPos still being at the start of the line; ReadLine moves it after DecodeLine.
    FLineUndecodable = FPos + at;
    // Made unsigned, as a char above 0x7F may be negative and would print wrongly in
    // LineUndecodableText.
    FUndecodableByte = uchar(byte);
    if (FFirstUndecodable < 0 || FLineUndecodable < FFirstUndecodable)
        FFirstUndecodable = FLineUndecodable;
}

QString TBlockTextReader::DecodingCharset() const { return FDecodingDeclared ? FDeclaredCharset : QString(); }

QString TBlockTextReader::LineUndecodableText() const {
    if (FLineUndecodable < 0)
        return QString();
    return QStringLiteral("the byte 0x") + QString::number(FUndecodableByte, 16).toUpper().rightJustified(2, u'0') +
           QStringLiteral(" at offset ") + QString::number(FLineUndecodable) + QStringLiteral(" of \"") + FFileName +
           QStringLiteral("\", which the character set \"") + LogSafeText(FDeclaredCharset) +
           QStringLiteral("\" that the server declared cannot decode (read as U+FFFD)");
}

void TBlockTextReader::LocateLine(qint64& length, qint64& next) {
    if (FInMemory) {
        // A start position or ContinueAt may lie beyond what is loaded; blocks are added until the
        // buffer reaches it.
        while (FPos > BufferEnd() && LoadBlock()) {
        }
    } else if (FPos < FBufferOffset || FPos > BufferEnd()) {
        // Starting an empty buffer here keeps FPos inside it, which LoadBlock needs to work out
        // how many bytes to carry over.
        FBuffer.resize(0);
        FBufferOffset = FPos;
    }
    for (;;) {
        const bool found = IsUtf16() ? FindLineUtf16(length, next) : FindLine8Bit(length, next);
        if (found)
            break;
        if (!LoadBlock()) {
            // Nothing more can be read (the file was closed): the rest is the line.
            length = next = std::min(BufferEnd(), FDataEnd) - FPos;
            break;
        }
    }
}

bool TBlockTextReader::PeekLineBytes(const char*& data, qint64& length) {
    FPeekedNext = -1;
    // The first line is refused because a byte-order mark may have to be taken off it, and UTF-16
    // because the caller gets raw bytes. Such lines go through ReadLine.
    if (FPos >= FDataEnd || FFirstLine || IsUtf16())
        return false;
    qint64 next = 0;
    LocateLine(length, next);
    data = FBuffer.constData() + (FPos - FBufferOffset);
    // FPos stays put, so the caller may either skip the line or still decode it with ReadLine. The
    // data pointer holds until the buffer next changes.
    FPeekedNext = next;
    return true;
}

void TBlockTextReader::SkipPeekedLine() {
    // ReadLine, Rewind and ContinueAt clear the look, so the skip must follow PeekLineBytes
    // directly. FLine keeps the text of the line decoded last.
    if (FPeekedNext < 0)
        throw Exception(QStringLiteral("No line was looked at in \"") + FFileName + QStringLiteral("\"."));
    ++FLineNumber;
    FPos += FPeekedNext;
    FPeekedNext = -1;
}

QStringView TBlockTextReader::LineBreak() const {
    // Static, so the views returned outlive the call. The codes are 1 for LF, 2 for CR and 3 for
    // both.
    static const char16_t kBreaks[] = u"\r\n";
    switch (FLineBreakUnits) {
    case 1: return QStringView(kBreaks + 1, 1);
    case 2: return QStringView(kBreaks, 1);
    case 3: return QStringView(kBreaks, 2);
    default: return {};
    }
}

void TBlockTextReader::ReadLine() {
    FPeekedNext = -1;
    FLineUndecodable = -1;
    // Counted at the text end as well, where the line comes back empty.
    ++FLineNumber;
    FLineBreakUnits = 0;
    if (FPos >= FDataEnd) {
        FLine.truncate(0);
        return;
    }
    qint64 length = 0, next = 0;
    LocateLine(length, next);
    // Taken after LocateLine, since loading a block may move or reallocate the buffer.
    const char* line = FBuffer.constData() + (FPos - FBufferOffset);
    DecodeLine(line, length);
    // The break is one or two code units after the line: CR is the first of two.
    const qint64 unit = IsUtf16() ? 2 : 1;
    const qint64 breakUnits = (next - length) / unit;
    // The low byte tells CR from LF; big-endian UTF-16 has it second.
    const char first = breakUnits == 0 ? 0 : line[length + (FDecoder == TDecoder::Utf16BE ? 1 : 0)];
    // CR LF after "ab" in UTF-16 has length 4 and next 8, so two units and code 3. An odd last
    // byte divides down to 0 units and counts as no break.
    FLineBreakUnits = breakUnits >= 2 ? 3 : breakUnits == 0 ? 0 : first == '\r' ? 2 : 1;
    // Noted before FPos moves on, as the mark is removed just at offset 0.
    const bool fileStart = FPos == 0;
    FPos += next;
    if (FFirstLine) {
        FFirstLine = false;
        // Only the file's own byte-order mark goes; U+FEFF anywhere else (a
        // later start position included) is data.
        if (fileStart && FLine.startsWith(QChar(0xFEFF)))
            FLine.remove(0, 1);
    }
}
