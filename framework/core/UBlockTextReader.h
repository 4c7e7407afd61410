#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/core/UFileUtil.h"

class TCountLineResult;
class TCodePageDecoder;

// Hands out the lines of a text file one at a time.
//
// The file is read in blocks of 4 MiB (a file under 100 MiB is kept in memory
// whole, loaded as far as it is read; otherwise the first block is kept, so
// that starting over reads nothing again). Lines are found in the raw bytes before they are decoded, so a block
// edge never falls inside a character or between the two bytes of CR LF: a line
// that runs past the edge of a block is completed from the next block, and only
// the bytes of the current line and the block are held in memory.
//
// A line ends at CR LF, at a lone LF or at a lone CR; a final line break adds
// no empty line. NUL bytes at the very end of the file (padding) are dropped;
// a NUL inside the text is kept as a character.
//
// Encodings ("Auto Detect" or empty, "Ansi", "UTF-8", "Unicode", "Unicode Big
// Endian", compared with case; any other name reads as ANSI). "Auto Detect"
// follows the byte-order mark; without one, a file whose first 64 KiB are valid
// UTF-8 reads as "UTF-8", else as "Ansi". Under "UTF-8" a line that is not valid
// UTF-8 is decoded in the ANSI code page instead; the lines around it stay UTF-8.
class TBlockTextReader : public TObject {
    QUORLANE_CLASS(TBlockTextReader)
public:
    static constexpr qint64 kMemoryCopyLimit = 104857600;  // files below this are read whole
    static constexpr qint64 kBlockSize = 4194304;
    static constexpr qint64 kSniffSize = 65536;

    TBlockTextReader();
    ~TBlockTextReader() override;

    // Block size, and the size below which a file is read into memory whole;
    // takes effect at the next Open (tests and benchmarks use small values).
    void SetBufferSizes(qint64 blockSize, qint64 memoryCopyLimit);

    // Opens the file (raises Exception when it cannot be opened), reads its
    // byte-order mark and selects the encoding by it. Reading starts at byte 0;
    // callers call SetEncoding and SetStartPosition (or Reset) next.
    void Open(const QString& fileName);
    // "Auto Detect" (or empty), "Ansi", "UTF-8", "Unicode", "Unicode Big
    // Endian", without case; raises for any other name. A byte-order mark wins
    // over the name; a file that looks like UTF-16 without one is not read as
    // an 8-bit encoding (raises; "Auto Detect" takes UTF-16). With "Auto
    // Detect" and no byte-order mark, the character set that the server
    // declared for a downloaded file decides (raises for one that is unknown,
    // or whose line breaks are not single bytes); "UTF-16" reads little-endian
    // unless the bytes show big-endian text.
    void SetEncoding(const QString& name);
    // The character set that the server declared (Content-Type "charset") for
    // the file it was just downloaded into; kept while the file is unchanged.
    // An empty charset forgets the file's.
    static void SetDeclaredCharset(const QString& fileName, const QString& charset);
    static QString DeclaredCharset(const QString& fileName);
    // The reader's spelling of an encoding name, "Auto Detect" for an empty
    // one, empty for an unknown one.
    static QString KnownEncodingName(const QString& name);
    // Reading starts at this byte offset (even for the UTF-16 encodings).
    void SetStartPosition(qint64 offset);
    // Starts over at the start position.
    void Reset();
    // Goes on at offset, the start of a line that others read up to, as line
    // lineNumber + 1 of the pass.
    void ContinueAt(qint64 offset, int lineNumber);
    bool HasNext() const { return FPos < FDataEnd; }
    // Makes the next line current (an empty line past the end).
    void ReadLine();
    // The raw bytes of the next line (its line break left out) without making
    // it current; valid until the reader moves on. False for the first line
    // after a rewind (its byte-order mark goes in ReadLine), in UTF-16 and at
    // the end: ReadLine reads that line.
    bool PeekLineBytes(const char*& data, qint64& length);
    // Makes the line PeekLineBytes gave current, without decoding it (Line()
    // stays as it was).
    void SkipPeekedLine();
    // Ends reading: frees the file (a file read into memory stays readable).
    void CloseFile();
    // Under "UTF-8", a line that is not valid UTF-8 is decoded with U+FFFD for
    // each bad sequence instead of in the ANSI code page, and the file offset
    // of its first bad byte is kept (formats that are UTF-8 by definition).
    void SetReplaceInvalidUtf8(bool value) { FReplaceInvalidUtf8 = value; }
    // The lowest file offset of a byte read as U+FFFD so far; -1 when none.
    qint64 FirstInvalidUtf8Offset() const { return FFirstInvalidUtf8; }
    // In UTF-16, the offset of a last byte that is half a code unit (the text
    // ends before it; NUL padding aside); -1 when none.
    qint64 HalfUnitOffset() const { return FHalfUnitAt; }
    // Lines decoded in the character set the server declared (no byte-order
    // mark) are read strictly: a byte that the set cannot decode is read as
    // U+FFFD. The file offset of the first such byte of the current line, and
    // of all lines read so far; -1 when none.
    qint64 LineUndecodableOffset() const { return FLineUndecodable; }
    qint64 FirstUndecodableOffset() const { return FFirstUndecodable; }
    // "the byte 0xFC at offset 37 of "<file>", which the character set
    // "Shift_JIS" that the server declared cannot decode (read as U+FFFD)":
    // the first such byte of the current line.
    QString LineUndecodableText() const;
    // The character set the server declared when the lines are read in it; empty when not.
    QString DecodingCharset() const;

    const QString& Line() const { return FLine; }
    // The line break that ended the current line as the file holds it: CR LF,
    // LF or CR; empty for a last line without one.
    QStringView LineBreak() const;
    int LineNumber() const { return FLineNumber; }
    const QString& FileName() const { return FFileName; }
    const QString& ReaderEncodingName() const { return FReaderEncodingName; }
    const QByteArray& Bom() const { return FBom; }
    qint64 Size() const { return FSize; }
    qint64 StartPosition() const { return FStartPosition; }
    // Byte offset of the next line to be read.
    qint64 Position() const { return FPos; }
    // End of the text: the file's size less its NUL padding.
    qint64 DataEnd() const { return FDataEnd; }
    // Bytes of the file held in memory now: the block and the line it ends in,
    // or the whole file when it was read into memory.
    qint64 BufferedBytes() const { return FBuffer.size(); }
    // The lines of the file counted over its first block (read already),
    // extrapolated by size beyond it (Estimated); none before that block was
    // read, or in UTF-16.
    std::unique_ptr<TCountLineResult> HeadLineCount() const;

private:
    enum class TDecoder { Ansi, Utf8, Utf16LE, Utf16BE, CodePage };

    bool IsUtf16() const { return FDecoder == TDecoder::Utf16LE || FDecoder == TDecoder::Utf16BE; }
    // Sets FPos to the start position and computes the end of the data.
    void Rewind(qint64 offset);
    void ComputeDataEnd();
    // Loads the next block behind the line that runs past the current one: the
    // bytes from FPos on stay in front of the block read; false at the end of
    // the data. A file read into memory grows instead (LoadBlockInMemory).
    bool LoadBlock();
    bool LoadBlockInMemory();
    // Reads the bytes [from, from + length) of the file into the buffer after
    // its first keep bytes; raises when the file gives fewer.
    void ReadBlock(qint64 from, qint64 length, qint64 keep);
    // The encoding the declared charset gives; a code page goes to FCodePage.
    QString DeclaredEncodingName();
    // GuessUtf16 of the file, once per Open.
    const QString& Utf16Guess();
    // Finds the current line in the buffer: its byte length and the offset of
    // the next line, both relative to FPos; false when more bytes are needed.
    bool FindLine8Bit(qint64& length, qint64& next);
    bool FindLineUtf16(qint64& length, qint64& next) const;
    void DecodeLine(const char* data, qint64 length);
    // A byte of the line being decoded (at, from its start) that the
    // declared set cannot decode.
    void NoteUndecodable(qint64 at, char byte);
    // Finds the line at FPos, loading the bytes it needs.
    void LocateLine(qint64& length, qint64& next);
    qint64 BufferEnd() const { return FBufferOffset + FBuffer.size(); }
    qint64 ReadAt(qint64 offset, char* data, qint64 size);

    QString FFileName;
    QString FLine;
    int FLineBreakUnits = 0;  // 0: none, 1: LF, 2: CR, 3: CR LF
    int FLineNumber = 0;
    std::unique_ptr<QFile> FFileStream;
    qint64 FBlockSize = kBlockSize;
    qint64 FMemoryCopyLimit = kMemoryCopyLimit;
    bool FInMemory = false;
    qint64 FSize = 0;
    qint64 FStartPosition = 0;
    QString FReaderEncodingName;
    QByteArray FBom;
    QString FUtf16Guess;
    bool FLooksUtf8 = false;
    TDecoder FDecoder = TDecoder::Ansi;
    QString FDeclaredCharset;  // of a downloaded file; empty when none was declared
    QString FCodePage;         // the declared code page that TDecoder::CodePage decodes
    std::unique_ptr<TCodePageDecoder> FCodePageDecoder;
    bool FDecodingDeclared = false;  // the lines are read in the declared set, strictly
    qint64 FLineUndecodable = -1;
    qint64 FFirstUndecodable = -1;
    int FUndecodableByte = 0;  // the byte at FLineUndecodable
    // File bytes [FBufferOffset, FBufferOffset + FBuffer.size()); the whole file
    // when it was read into memory.
    QByteArray FBuffer;
    qint64 FBufferOffset = 0;
    qint64 FPos = 0;        // next line's first byte
    qint64 FDataEnd = 0;    // end of the text (trailing NUL padding excluded)
    qint64 FReadStart = 0;  // where the current pass began
    bool FFirstLine = true;
    qint64 FBreakScannedTo = 0;  // no CR or LF lies from FPos up to this offset
    qint64 FPeekedNext = -1;     // offset of the line after the peeked one, relative to FPos
    bool FReplaceInvalidUtf8 = false;
    qint64 FFirstInvalidUtf8 = -1;
    qint64 FHalfUnitAt = -1;
    // The file's first bytes: the first block read, or bytes another reader
    // read before (the readers a run opens on one file share them).
    QByteArray FHeadBlock;
    TFileVersion FVersion;
    qint64 FKeptDataEnd[2] = {-1, -1};
    // The end of the data computed last, and for which start and unit.
    qint64 FEndCacheStart = -1;
    qint64 FEndCacheUnit = 0;
    qint64 FEndCache = 0;
};
