#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "common/src/base/UTextValue.h"

// Support of the JSON library: reading a file as text and small text helpers.

// The whole file as text (BytesToText). A missing file gives an empty text;
// a file that cannot be opened or read, or one of 2 GiB or more, raises
// EqlJSONException naming the file.
// firstInvalidUtf8, when given, receives the file offset of the first byte
// that is not UTF-8 in a UTF-8 file, or -1.
QString LoadTextFromFile(const QString& fileName, qint64* firstInvalidUtf8 = nullptr);
// The whole file as bytes, with the same errors and limit.
QByteArray LoadBytesFromFile(const QString& fileName);
// What LoadTextFromFile reports for these bytes: the offset of the first byte
// that is not UTF-8, -1 when none or when the text is not UTF-8.
qint64 FirstInvalidUtf8OfFile(const QByteArray& bytes);

// The encoding of JSON text, from its first bytes: a byte-order mark, else
// where the NUL bytes stand among the first four (two in a text of two), as
// RFC 4627 (section 3) tells UTF-8, UTF-16 and UTF-32 apart: the first
// character of a JSON text is ASCII. Unknown: the text begins with a NUL byte
// in no such pattern.
enum class TqlJSONEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Unknown };
struct TqlJSONTextEncoding {
    TqlJSONEncoding Encoding = TqlJSONEncoding::Utf8;
    int MarkSize = 0;  // bytes of the byte-order mark
};
TqlJSONTextEncoding DetectJSONEncoding(QByteArrayView head);
// "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"; "unknown".
QString JSONEncodingName(TqlJSONEncoding encoding);

// The bytes decoded in their encoding (DetectJSONEncoding), the byte-order
// mark skipped. An invalid UTF-8 or UTF-16 sequence becomes U+FFFD; a UTF-32
// unit that is no character, and an Unknown encoding, raise EqlJSONException
// (with its byte offset; the text it would give is no JSON).
QString BytesToText(const QByteArray& bytes);

// Decimal text of a signed 32-bit integer.
QString FastIntToStr(int n);
// The text lower-cased by the rules of the user's locale.
QString LowerCaseText(const QString& text);

// Reads a whole decimal integer (optional minus sign); -1 when the text is no
// integer or does not fit 32 bits.
int TextToIndex(const QString& text);

// A broken invariant of the JSON library: raises EqlJSONException
// "Assertion failure (<unit>): <what>".
[[noreturn]] void JSONAssertionFailure(const char* unit, const char* what);

// An append-only stream of bytes in a chain of blocks, so that growing never
// copies what was written. A block is 8,192 bytes: a header and 8,176 bytes
// of data; a write of more than 4,088 bytes past a full block gets a block of
// exactly its size. Reading and seeking are not allowed, except a seek by 0
// from the current position, which gives the size.
class TWriteOnlyBlockStream {
public:
    enum class TOrigin { Beginning, Current, End };
    static constexpr size_t kBlockSize = 8192;
    static constexpr size_t kBlockData = kBlockSize - 16;
    static constexpr size_t kExactBlockThreshold = kBlockData / 2;

    TWriteOnlyBlockStream();
    TWriteOnlyBlockStream(const TWriteOnlyBlockStream&) = delete;
    TWriteOnlyBlockStream& operator=(const TWriteOnlyBlockStream&) = delete;
    ~TWriteOnlyBlockStream();

    void Write(const void* data, size_t count);
    void WriteText(QStringView text) { Write(text.utf16(), size_t(text.size()) * 2); }
    // Raises "not allowed".
    size_t Read(void* buffer, size_t count);
    // Raises "not allowed" for anything but a seek by 0 from the current position.
    int64_t Seek(int64_t offset, TOrigin origin);
    int64_t Size() const { return FTotal; }
    // The bytes written, as UTF-16 text.
    QString ToString() const;
    QByteArray ToBytes() const;
    // Frees all blocks and starts one empty block.
    void Clear();
    // The data capacity of each block, first to last.
    std::vector<size_t> BlockCapacities() const;

private:
    struct TBlock;
    TBlock* NewBlock(size_t capacity);
    void FreeBlocks();
    TBlock* FFirst = nullptr;
    TBlock* FLast = nullptr;
    int64_t FTotal = 0;
};

// The one-slot pool of block streams: a taken stream is empty; one given back
// takes the slot (freeing a stream that was there). Safe from any thread.
TWriteOnlyBlockStream* AcquireBlockStream();
void ReleaseBlockStream(TWriteOnlyBlockStream* stream);

// A table of unique texts: equal texts given to Unify come back as one
// shared instance. Open addressing with linear probing over a power-of-two
// bucket count (64 at first, doubled when 5/8 full); a hash of 0 marks an
// empty bucket.
class TStringUnifier {
public:
    TStringUnifier() { Clear(); }
    QString Unify(QStringView text);
    QString Unify(const QString& text);
    int Count() const { return FCount; }
    int BucketCount() const { return int(FBuckets.size()); }
    // Empties the table; the number of texts it held.
    int Clear();

private:
    struct TBucket {
        uint32_t Hash = 0;
        QString Text;
    };
    QString Find(QStringView text, uint32_t hash, const QString* owned);
    void Grow();
    std::vector<TBucket> FBuckets;
    int FCount = 0;
};

// The shared instance of a text through the two pooled unifier tables: an
// empty text stays empty and a single character below U+0080 gives the
// library's one-character string. Used by the parser for texts of
// kUnifyThreshold characters or more, so repeated names and values are held once.
QString UnifyString(QStringView text);
QString UnifyString(const QString& text);
// Empties both unifier tables (waiting for each to be free); how many texts they held.
int TidyStringUnifiers();
constexpr qsizetype kUnifyThreshold = 10485760;
