/*
 * Counts the lines of a text file from its raw bytes, reading it in chunks. Count lets
 * DetectEncoding choose between CountUtf16 and Count8Bit, while CountBytes does the 8-bit work on
 * bytes already in memory. They all feed a TLineEndCounter, which carries its state from chunk to
 * chunk, so chunks must arrive in file order. Finish comes once, after the last chunk of a
 * complete scan; a scan stopped at the limit is scaled up by SetCount instead.
 */
#include "framework/core/UTxtFileLineCounter.h"

#include <QFile>
#include <cstring>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/UWorkProgress.h"

namespace {

// Counts line ends in a stream of code units handed over in chunks. A CR always
// counts; an LF counts unless a CR came directly before it (possibly at the end
// of the previous chunk).
struct TLineEndCounter {
    qint64 Count = 0;
    bool PrevCR = false;
    unsigned LastUnit = 0;  // last code unit that is not NUL
    bool AnyUnit = false;

    void Feed8Bit(const char* data, qint64 size) {
        if (size <= 0)
            return;
        const char* end = data + size;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
            // The first byte of a chunk has no predecessor in memory, so PrevCR stands in: "a\r"
            // followed by "\nb" counts one break, not two.
            const bool afterCR = p > data ? p[-1] == '\r' : PrevCR;
            if (!afterCR)
                ++Count;
        }
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))); ++p)
            ++Count;
        // Updated only now, because the LF pass above still needs the value left by the previous
        // chunk.
        PrevCR = end[-1] == '\r';
        // Searches backwards past NUL padding. A chunk of nothing but NULs leaves LastUnit as it
        // was, so "a\n" followed by padding does not gain an extra line in Finish.
        for (const char* p = end; p > data; --p)
            if (p[-1] != 0) {
                LastUnit = static_cast<unsigned char>(p[-1]);
                AnyUnit = true;
                break;
            }
    }

    void FeedUtf16(const char* data, qint64 size, bool bigEndian) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        // Works on whole pairs; an odd last byte is ignored.
        for (qint64 i = 0; i + 1 < size; i += 2) {
            const unsigned u = bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8);
            if (u == '\r' || (u == '\n' && !PrevCR))
                ++Count;
            PrevCR = u == '\r';
            if (u != 0) {
                LastUnit = u;
                AnyUnit = true;
            }
        }
    }

    // A last line without a line break.
    void Finish() {
        if (AnyUnit && LastUnit != '\n' && LastUnit != '\r')
            ++Count;
    }
};

// Rounds a quotient of non-negative numbers, sending ties to the even neighbour: 2500/1000 gives 2
// and 3500/1000 gives 4. The 128-bit operands leave room for a line count multiplied by a file
// size.
qint64 RoundHalfEven(__int128 num, __int128 den) {
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return qint64(q);
}

// The count of an 8-bit scan: exact, or scaled from the first scanLimit bytes
// to the whole size (rounded to thousands).
void SetCount(TCountLineResult& result, TLineEndCounter& counter, qint64 size, qint64 scanLimit) {
    if (result.Estimated) {
        // With a limit of 268,435,456 bytes, 1,000,000 breaks found there and a file 2.5 times as
        // large, the quotient is 2500 and the estimate 2,500,000. Finish is left out, since the
        // scan stopped before the end of the file.
        result.Count = 1000 * RoundHalfEven(__int128(counter.Count) * size, __int128(scanLimit) * 1000);
        // Fewer than about 500 estimated lines round to zero thousands; 1 keeps a file with
        // content from being shown as having no lines.
        if (result.Count == 0 && size > 0)
            result.Count = 1;
    } else {
        counter.Finish();
        result.Count = counter.Count;
    }
}

}  // namespace

std::unique_ptr<TCountLineResult> TTxtFileLineCounter::CountLines(const QString& fileName) {
    TTxtFileLineCounter counter(fileName);
    return counter.Count();
}

std::unique_ptr<TCountLineResult> CountFileLines(const QString& fileName) {
    return TTxtFileLineCounter::CountLines(fileName);
}

std::unique_ptr<TCountLineResult> TTxtFileLineCounter::Count() {
    const QString encoding = DetectEncoding(FFileName);
    if (encoding == QLatin1String("Unicode"))
        return CountUtf16(false);
    if (encoding == QLatin1String("Unicode Big Endian"))
        return CountUtf16(true);
    return Count8Bit();
}

std::unique_ptr<TCountLineResult> TTxtFileLineCounter::CountUtf16(bool bigEndian) {
    auto result = std::make_unique<TCountLineResult>();
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return result;
    TLineEndCounter counter;
    const qint64 size = f.size();
    // At least two bytes, so that one code unit fits even when the reported size is 0 or 1.
    QByteArray chunk(std::min(kUtf16ReadSize, std::max<qint64>(2, size)), Qt::Uninitialized);
    qint64 pos = 0;
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n <= 0)
            break;
        counter.FeedUtf16(chunk.constData(), n, bigEndian);
        pos += n;
        if (pos < size)
            TWorkProgress::Report(QStringLiteral("Counting rows"), double(pos) / double(size));
        // A short read is taken as the end of the file. After an odd one, the next read would
        // start in the middle of a code unit.
        if (n % 2 != 0 || n < chunk.size())
            break;
    }
    counter.Finish();
    result->Count = counter.Count;
    return result;
}

std::unique_ptr<TCountLineResult> TTxtFileLineCounter::CountBytes(const QByteArray& fileBytes, qint64 scanLimit) {
    const auto* b = reinterpret_cast<const unsigned char*>(fileBytes.constData());
    const qint64 size = fileBytes.size();
    // As DetectEncoding: a UTF-16 byte-order mark, or zero bytes among the first four.
    if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return nullptr;
    const bool utf8Bom = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    // The UTF-8 mark takes precedence, so zero bytes after it do not make the file UTF-16.
    if (!utf8Bom && size > 3 && ((b[0] == 0 && b[2] == 0) || (b[1] == 0 && b[3] == 0)))
        return nullptr;
    auto result = std::make_unique<TCountLineResult>();
    qint64 limit = size;
    if (size > scanLimit) {
        result->Estimated = true;
        limit = scanLimit;
    }
    TLineEndCounter counter;
    counter.Feed8Bit(fileBytes.constData(), limit);
    SetCount(*result, counter, size, scanLimit);
    return result;
}

std::unique_ptr<TCountLineResult> TTxtFileLineCounter::Count8Bit() {
    auto result = std::make_unique<TCountLineResult>();
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot open file \"") + FFileName + QStringLiteral("\". ") + f.errorString());
    const qint64 size = f.size();
    qint64 limit = size;
    if (size > FScanLimit) {
        result->Estimated = true;
        limit = FScanLimit;
    }
    TLineEndCounter counter;
    QByteArray chunk(std::min(k8BitReadSize, std::max<qint64>(1, limit)), Qt::Uninitialized);
    qint64 pos = 0;
    while (pos < limit) {
        // Never reads beyond the limit, because SetCount scales on the assumption that exactly
        // scanLimit bytes were counted.
        const qint64 n = f.read(chunk.data(), std::min<qint64>(chunk.size(), limit - pos));
        if (n <= 0)
            break;
        counter.Feed8Bit(chunk.constData(), n);
        pos += n;
        if (pos < limit)
            TWorkProgress::Report(QStringLiteral("Counting rows"), double(pos) / double(limit));
    }
    SetCount(*result, counter, size, FScanLimit);
    return result;
}
