#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

// The result of one line count; the caller owns it.
class TCountLineResult : public TObject {
    QUORLANE_CLASS(TCountLineResult)
public:
    qint64 Count = 0;
    bool Estimated = false;  // extrapolated from the first part of the file
};

// Counts the lines of a text file from its raw bytes, without decoding. Line
// ends are the reader's: CR LF, a lone LF, a lone CR (also when a CR LF pair is
// split between two reads); a last line without a break counts; NUL padding at
// the end of the file does not. An 8-bit file larger than the scan limit is
// counted over its first 256 MiB and the count extrapolated.
class TTxtFileLineCounter : public TObject {
    QUORLANE_CLASS(TTxtFileLineCounter)
public:
    static constexpr qint64 kUtf16ReadSize = 67108864;
    static constexpr qint64 k8BitReadSize = 4194304;
    static constexpr qint64 k8BitScanLimit = 268435456;

    explicit TTxtFileLineCounter(QString fileName, qint64 scanLimit = k8BitScanLimit)
        : FFileName(std::move(fileName)), FScanLimit(scanLimit) {}

    static std::unique_ptr<TCountLineResult> CountLines(const QString& fileName);

    // By the file's encoding (DetectEncoding): UTF-16 code units or bytes.
    std::unique_ptr<TCountLineResult> Count();
    // The count Count gives, taken from the file's bytes already in memory;
    // none when the file reads as UTF-16 (its units are counted from the file).
    static std::unique_ptr<TCountLineResult> CountBytes(const QByteArray& fileBytes, qint64 scanLimit = k8BitScanLimit);
    // Whole file; 0 when it cannot be opened.
    std::unique_ptr<TCountLineResult> CountUtf16(bool bigEndian);
    // Raises Exception when the file cannot be opened.
    std::unique_ptr<TCountLineResult> Count8Bit();

    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    qint64 FScanLimit;
};

std::unique_ptr<TCountLineResult> CountFileLines(const QString& fileName);
