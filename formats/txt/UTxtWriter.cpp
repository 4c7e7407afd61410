#include "formats/txt/UTxtWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/core/UDBUtil.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UCsvRecordFormatter.h"
#include "common/src/base/UByteScan.h"
#include "common/src/base/UException.h"

void TTxtWriter::SetDelimiter(const QString& delimiter) {
    if (delimiter == QLatin1String("TAB"))
        SetDelimiterText(QStringLiteral("\t"));
    else if (delimiter == QLatin1String("WHITESPACE"))
        SetDelimiterText(QStringLiteral(" "));
    else
        SetDelimiterText(delimiter);
}

QString TTxtWriter::QuoteText(QString text, bool replaceLineBreaks) const {
    return TCsvRecordFormatter(FDelimiter, FQuote).QuoteText(std::move(text), replaceLineBreaks);
}

void TTxtWriter::CheckDelimiter(const QString& delimiter, const QString& fileName) {
    if (delimiter.isEmpty())
        throw Exception(QStringLiteral("The delimiter of \"") + fileName +
                        QStringLiteral("\" is empty: the values would run together."));
}

void TTxtWriter::BeforeWork() {
    CheckDelimiter(FDelimiter, FExpandedFileName);
    if (FQuote.isEmpty() && FHeader)
        for (const QString& name : std::as_const(FColumnNames))
            if (HoldsDelimiterOrBreak(name))
                throw Exception(
                    QStringLiteral("The column name \"") + name +
                    QStringLiteral("\" holds the delimiter or a line break, and no quote character is set."));
    // What every record holds must be written as it is: a delimiter, quote
    // or (with a header) column name that the encoding cannot hold fails here.
    const auto checkEncodable = [this](const QString& what, const QString& text) {
        const qsizetype bad = FirstUnencodable(text);
        if (bad >= 0)
            throw Exception(what + QStringLiteral(" \"") + text + QStringLiteral("\" holds ") +
                            CharacterText(text, bad) + QStringLiteral(", which the encoding ") + EncodingText() +
                            QStringLiteral(" cannot hold."));
    };
    checkEncodable(QStringLiteral("The delimiter"), FDelimiter);
    checkEncodable(QStringLiteral("The quote text"), FQuote);
    if (FHeader)
        for (const QString& name : std::as_const(FColumnNames))
            checkEncodable(QStringLiteral("The column name"), name);
    OpenFile();
    PrepareEncoding();
    if (FHeader)
        WriteHeader();
}

void TTxtWriter::PrepareEncoding() {
    FUtf16Line = FEncoding == TWriterEncoding::Ansi;
    FUtf8 = FEncoding == TWriterEncoding::Utf8 || FEncoding == TWriterEncoding::Utf8Bom;
    FDelimiterBytes.resize(0);
    FQuoteBytes.resize(0);
    FLineEndBytes.resize(0);
    AppendEncoded(FDelimiter, FDelimiterBytes);
    AppendEncoded(FQuote, FQuoteBytes);
    AppendEncoded(u"\r\n", FLineEndBytes);
    FPlainRoute = !FUtf16Line && FDelimiter.size() == 1 && FQuote.size() <= 1;
    // A quote that is a line break or half a surrogate pair takes the general way.
    FEscapeRoute =
        FPlainRoute &&
        (FQuote.isEmpty() || (!FQuote.front().isSurrogate() && FQuote.front() != u'\r' && FQuote.front() != u'\n'));
    FUtf8Route = FUtf8 && FDelimiter.size() == 1 && FDelimiter.front().unicode() < 0x80 && FQuote.size() <= 1 &&
                 (FQuote.isEmpty() || (FQuote.front().unicode() < 0x80 && !FQuote.front().isNull()));
    FDelimiterByte = FUtf8Route ? char(FDelimiter.front().unicode()) : 0;
    FQuoteByte = FUtf8Route && !FQuote.isEmpty() ? char(FQuote.front().unicode()) : 0;
}

void TTxtWriter::AppendEncoded(QStringView text, QByteArray& out) const {
    if (FUtf16Line)
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    else
        AppendWriterText(FEncoding, text, out);
}

void TTxtWriter::GrowRecord(qsizetype size) {
    FRecord.resize(std::max(FRecord.size() * 2, size_t(FRecordUsed + size)));
}

void TTxtWriter::KeepValue(int columnIndex, const QByteArray& bytes) {
    std::copy(bytes.cbegin(), bytes.cend(), RecordSpace(bytes.size()));
    FSpans[columnIndex] = {FRecordUsed, bytes.size()};
    FRecordUsed += bytes.size();
}

namespace {
// From this size (UTF-16 units) on a value is not copied into the record: it
// is encoded straight into the output when the line is written.
constexpr qsizetype kLongText = 64 * 1024;
// A line of this size or more goes to the output piece by piece.
constexpr qsizetype kLongLine = 1024 * 1024;
}  // namespace

void TTxtWriter::KeepLong(int columnIndex, QString text, bool quoted, bool escaped) {
    FSpans[columnIndex] = {qsizetype(FLongValues.size()), kLongValue};
    FLongValues.push_back({std::move(text), QByteArrayView(), quoted, escaped});
}

bool TTxtWriter::KeepLongUtf8(int columnIndex, QByteArrayView value) {
    // SetValue's choices for a long value, made on the bytes.
    if (FQuoteByte == '\r' || FQuoteByte == '\n')
        return false;
    const bool breaks =
        value.contains(FDelimiterByte) || (!FReplaceCRLF && (value.contains('\r') || value.contains('\n')));
    if (FQuoteByte == 0 && breaks)
        return false;  // SetValue raises
    const bool numeric = !FQuoteNumbers && IsNumericFieldType(SourceFieldType(columnIndex));
    const bool escaped = (FQuoteByte != 0 && value.contains(FQuoteByte)) ||
                         (FReplaceCRLF && (value.contains('\r') || value.contains('\n')));
    TakeSlot(columnIndex);
    FSpans[columnIndex] = {qsizetype(FLongValues.size()), kLongValue};
    if (numeric && !breaks && !escaped)
        FLongValues.push_back({QString(), value, false, false});
    else
        FLongValues.push_back({QString(), value, true, escaped});
    return true;
}

void TTxtWriter::WriteEscapedUtf8(QByteArrayView text) {
    // Runs without a quote or line break go out as they are, between the
    // replacements, gathered in FScratch up to a piece.
    const char quote = FQuoteByte;
    const bool lines = FReplaceCRLF;
    FScratch.resize(0);
    auto putRun = [this](const char* begin, const char* end) {
        if (end - begin >= kLongText) {
            WriteEncoded(FScratch.constData(), FScratch.size());
            FScratch.resize(0);
            WriteEncoded(begin, end - begin);
            return;
        }
        FScratch.append(begin, end - begin);
        if (FScratch.size() >= kLongText) {
            WriteEncoded(FScratch.constData(), FScratch.size());
            FScratch.resize(0);
        }
    };
    const char* const end = text.end();
    const char* run = text.begin();
    for (const char* p = run; p < end; ++p) {
        const char c = *p;
        if (c == quote && quote != 0) {
            putRun(run, p + 1);  // the quote itself, then once more
            run = p;
        } else if (lines && (c == '\r' || c == '\n')) {
            putRun(run, p);
            FScratch.append(' ');
            if (c == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            run = p + 1;
        }
    }
    putRun(run, end);
    WriteEncoded(FScratch.constData(), FScratch.size());
    FScratch.resize(0);
}

void TTxtWriter::WriteEscaped(QStringView text) {
    const QChar quote = FQuote.isEmpty() ? QChar() : FQuote.front();
    QString piece;
    while (!text.isEmpty()) {
        qsizetype n = std::min(text.size(), kLongText);
        if (n < text.size() &&
            ((text[n - 1] == u'\r' && text[n] == u'\n') || (text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())))
            ++n;  // a CR LF or a surrogate pair is never split
        piece = text.first(n).toString();
        text = text.sliced(n);
        if (!FQuote.isEmpty())
            piece.replace(quote, FQuote + FQuote);
        if (FReplaceCRLF) {
            piece.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            piece.replace(u'\r', u' ');
            piece.replace(u'\n', u' ');
        }
        WriteText(piece);
    }
}

namespace {

// Four UTF-16 units at a time, one in each 16-bit lane of a 64-bit word.
constexpr quint64 kLaneOnes = 0x0001000100010001ULL;
constexpr quint64 kLaneHighBits = 0x8000800080008000ULL;
constexpr quint64 kLaneNonAscii = 0xFF80FF80FF80FF80ULL;
constexpr bool kLittleEndianHost = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// Whether a lane of the word is zero.
inline bool AnyZeroLane(quint64 v) { return ((v - kLaneOnes) & ~v & kLaneHighBits) != 0; }

// The units that keep a value off the plain route: the delimiter, the quote,
// CR and LF.
struct TSpecialUnits {
    explicit TSpecialUnits(char16_t delimiter, char16_t quote)
        : Delimiter(delimiter), Quote(quote), DelimiterLanes(kLaneOnes * delimiter), QuoteLanes(kLaneOnes * quote) {}

    bool Holds(char16_t u) const { return u == Delimiter || u == Quote || u == u'\r' || u == u'\n'; }
    // Whether one of the four units of the word is special.
    bool InWord(quint64 v) const {
        return AnyZeroLane(v ^ DelimiterLanes) || AnyZeroLane(v ^ QuoteLanes) || AnyZeroLane(v ^ (kLaneOnes * u'\r')) ||
               AnyZeroLane(v ^ (kLaneOnes * u'\n'));
    }

    char16_t Delimiter;
    char16_t Quote;
    quint64 DelimiterLanes;
    quint64 QuoteLanes;
};

// The UTF-8 of text from d on, as EncodeUtf8 writes it, in the same pass that
// looks for the special units; nullptr as soon as one is found.
char* EncodePlainUtf8(QStringView text, char* out, const TSpecialUnits& special) {
    auto* d = reinterpret_cast<unsigned char*>(out);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        if constexpr (kLittleEndianHost) {
            quint64 v;
            if (end - p >= 4 && (std::memcpy(&v, p, 8), (v & kLaneNonAscii) == 0)) {
                if (special.InWord(v))
                    return nullptr;
                // The low bytes of the four lanes, side by side.
                quint64 packed = (v | (v >> 8)) & 0x0000FFFF0000FFFFULL;
                packed |= packed >> 16;
                const auto four = static_cast<quint32>(packed);
                std::memcpy(d, &four, 4);
                d += 4;
                p += 4;
                continue;
            }
        }
        const char16_t u = *p++;
        if (special.Holds(u))
            return nullptr;
        if (u < 0x80) {
            *d++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *d++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *d++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *d++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            if (special.Holds(*p))
                return nullptr;
            const char32_t cp = QChar::surrogateToUcs4(u, *p++);
            *d++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *d++ = '?';  // a lone surrogate
        }
    }
    return reinterpret_cast<char*>(d);
}

// The UTF-16 of text (big: big endian) from d on, in the same pass that looks
// for the special units; nullptr as soon as one is found.
char* EncodePlainUtf16(QStringView text, char* d, bool big, const TSpecialUnits& special) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    if constexpr (kLittleEndianHost) {
        for (; end - p >= 4; p += 4, d += 8) {
            quint64 v;
            std::memcpy(&v, p, 8);
            if (special.InWord(v))
                return nullptr;
            if (big)
                v = ((v & 0x00FF00FF00FF00FFULL) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFULL);
            std::memcpy(d, &v, 8);
        }
    }
    for (; p < end; ++p) {
        const char16_t u = *p;
        if (special.Holds(u))
            return nullptr;
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        *d++ = big ? hi : lo;
        *d++ = big ? lo : hi;
    }
    return d;
}

}  // namespace

namespace {

// Copies the few bytes of a quote or delimiter without a call.
inline char* PutBytes(char* d, const QByteArray& bytes) {
    const char* s = bytes.constData();
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        *d++ = s[i];
    return d;
}

}  // namespace

bool TTxtWriter::KeepPlain(int columnIndex, QStringView text, bool quoted) {
    const TSpecialUnits special(FDelimiter.front().unicode(), FQuote.isEmpty() ? u'\r' : FQuote.front().unicode());
    const qsizetype quoteSize = quoted ? FQuoteBytes.size() : 0;
    char* const start = RecordSpace(2 * quoteSize + text.size() * (FUtf8 ? 3 : 2));
    char* d = start;
    if (quoted)
        d = PutBytes(d, FQuoteBytes);
    d = FUtf8 ? EncodePlainUtf8(text, d, special)
              : EncodePlainUtf16(text, d, FEncoding == TWriterEncoding::Utf16BE, special);
    if (!d)
        return false;
    if (quoted)
        d = PutBytes(d, FQuoteBytes);
    FSpans[columnIndex] = {FRecordUsed, d - start};
    FRecordUsed += d - start;
    return true;
}

char* TTxtWriter::EncodeRun(QStringView text, char* d) const {
    if (FUtf8)
        return EncodeUtf8(text, d);
    const bool big = FEncoding == TWriterEncoding::Utf16BE;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        *d++ = big ? hi : lo;
        *d++ = big ? lo : hi;
    }
    return d;
}

void TTxtWriter::KeepEscaped(int columnIndex, QStringView text) {
    // The runs between quotes and line breaks are encoded as they are; a quote
    // goes out twice, each line break (CR LF, CR or LF) as one blank when they
    // are replaced.
    const char16_t quote = FQuote.isEmpty() ? u'\r' : FQuote.front().unicode();
    const bool lines = FReplaceCRLF;
    const qsizetype quoteSize = FQuoteBytes.size();
    const qsizetype unitSize = std::max<qsizetype>(FUtf8 ? 3 : 2, 2 * quoteSize);
    char* const start = RecordSpace(2 * quoteSize + text.size() * unitSize);
    char* d = PutBytes(start, FQuoteBytes);
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const char16_t* run = begin;
    for (const char16_t* p = begin; p < end; ++p) {
        const char16_t c = *p;
        if (c == quote && !FQuote.isEmpty()) {
            d = EncodeRun(QStringView(run, p + 1), d);  // the quote itself, then once more
            run = p;
        } else if (lines && (c == u'\r' || c == u'\n')) {
            d = EncodeRun(QStringView(run, p), d);
            d = EncodeRun(u" ", d);
            if (c == u'\r' && p + 1 < end && p[1] == u'\n')
                ++p;
            run = p + 1;
        }
    }
    d = EncodeRun(QStringView(run, end), d);
    d = PutBytes(d, FQuoteBytes);
    FSpans[columnIndex] = {FRecordUsed, d - start};
    FRecordUsed += d - start;
}

void TTxtWriter::AppendQuoted(QStringView text, QByteArray& out) const {
    if (NeedsQuoteText(text)) {
        AppendEncoded(QuoteText(text.toString(), FReplaceCRLF), out);
        return;
    }
    out.append(FQuoteBytes);
    AppendEncoded(text, out);
    out.append(FQuoteBytes);
}

void TTxtWriter::WriteHeader() {
    WriteText(TCsvRecordFormatter(FDelimiter, FQuote).FormatHeader(FColumnNames, FTrailing));
}

void TTxtWriter::BeginRow() {
    FValueCount = 0;
    FRecordUsed = 0;
    FLongValues.clear();
}

void TTxtWriter::TakeSlots(int columnIndex) {
    while (FValueCount <= columnIndex) {
        if (FValueCount == qsizetype(FSpans.size()))
            FSpans.emplace_back();
        else if (FValueCount < columnIndex)
            FSpans[FValueCount] = {};  // a column left unset
        ++FValueCount;
    }
}

namespace {

// The rule of the UTF-8 route, value by value and for whole records: a value
// without delimiter, line break or quote goes out as it stands, between quotes
// in a quoted column; any other takes the escaping path.
inline bool PlainUtf8Value(QByteArrayView value, char delimiter, char quote) {
    return !ByteScan::HasAnyOf(value.data(), value.size(), delimiter, '\r', '\n', quote != 0 ? quote : delimiter);
}

// A column is quoted when there is a quote and it is not numeric, or numbers are quoted too.
inline bool QuotedColumn(char quote, bool quoteNumbers, bool numeric) {
    return quote != 0 && (quoteNumbers || !numeric);
}

// A plain value at d; returns its end.
inline char* PutPlainUtf8Value(char* d, QByteArrayView value, char quote, bool quoted) {
    if (quoted)
        *d++ = quote;
    d = ByteScan::CopyBytes(d, value.data(), value.size());
    if (quoted)
        *d++ = quote;
    return d;
}

}  // namespace

bool TTxtWriter::SetValueUtf8(int columnIndex, QByteArrayView value) {
    if (!FUtf8Route || columnIndex < 0)
        return false;
    if (!PlainUtf8Value(value, FDelimiterByte, FQuoteByte))
        return value.size() >= kLongText && KeepLongUtf8(columnIndex, value);
    TakeSlot(columnIndex);
    const bool quoted = QuotedColumn(FQuoteByte, FQuoteNumbers, IsNumericFieldType(SourceFieldType(columnIndex)));
    char* const start = RecordSpace(value.size() + (quoted ? 2 : 0));
    char* const d = PutPlainUtf8Value(start, value, FQuoteByte, quoted);
    FSpans[columnIndex] = {FRecordUsed, d - start};
    FRecordUsed += d - start;
    return true;
}

namespace {

// The UTF-8 route of SetValueUtf8 and Write for a whole record.
class TTxtUtf8Encoder : public TUtf8RecordEncoder {
public:
    TTxtUtf8Encoder(char delimiter, char quote, std::vector<bool> quoted, qsizetype columns, bool trailing)
        : FDelimiter(delimiter), FQuote(quote), FQuoted(std::move(quoted)), FColumns(columns), FTrailing(trailing) {}

    bool Encode(const QByteArrayView* values, qsizetype count, std::vector<char>& out) const override {
        qsizetype size = 2;
        for (qsizetype i = 0; i < count; ++i) {
            if (!PlainUtf8Value(values[i], FDelimiter, FQuote))
                return false;
            size += values[i].size() + (FQuoted[size_t(i)] ? 2 : 0);
        }
        const qsizetype columns = std::max(count, FColumns);
        size += columns == 0 ? 0 : (FTrailing ? columns : columns - 1);
        const std::size_t start = out.size();
        out.resize(start + std::size_t(size));
        char* d = out.data() + start;
        for (qsizetype i = 0; i < columns; ++i) {
            if (i > 0)
                *d++ = FDelimiter;
            if (i < count)
                d = PutPlainUtf8Value(d, values[i], FQuote, FQuoted[size_t(i)]);
        }
        if (FTrailing && columns > 0)
            *d++ = FDelimiter;
        *d++ = '\r';
        *d++ = '\n';
        return true;
    }

private:
    char FDelimiter;
    char FQuote;                // 0: none
    std::vector<bool> FQuoted;  // per column set
    qsizetype FColumns;         // the columns of every line
    bool FTrailing;
};

}  // namespace

std::shared_ptr<const TUtf8RecordEncoder> TTxtWriter::Utf8RecordEncoder(int columnCount) const {
    if (!FUtf8Route || FUtf16Line || !IsFileOpen() || columnCount < 0 || FLineEndBytes != QByteArrayView("\r\n") ||
        FDelimiterBytes.size() != 1)
        return nullptr;
    std::vector<bool> quoted(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i)
        quoted[size_t(i)] = QuotedColumn(FQuoteByte, FQuoteNumbers, IsNumericFieldType(SourceFieldType(i)));
    return std::make_shared<TTxtUtf8Encoder>(FDelimiterByte, FQuoteByte, std::move(quoted), FColumnNames.size(),
                                             FTrailing);
}

void TTxtWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0)
        throw Exception(QStringLiteral("Invalid column index ") + QString::number(columnIndex));
    TakeSlot(columnIndex);
    if (FUtf16Line) {
        try {
            CheckEncodable(columnIndex, value);  // never a '?' in its place
        } catch (const Exception&) {
            FSpans[columnIndex] = {};
            throw;
        }
    }
    const bool numeric = !FQuoteNumbers && IsNumericFieldType(SourceFieldType(columnIndex));
    const bool isLong = value.size() >= kLongText && !FUtf16Line;
    // Most values hold no delimiter, quote or line break: written as they are.
    if (FPlainRoute && !isLong && KeepPlain(columnIndex, value, !numeric && !FQuote.isEmpty()))
        return;
    const bool breaksRecord = HoldsDelimiterOrBreak(value);
    // A numeric column's value goes out raw unless it holds what would break
    // the record or needs escaping (a quote, a line break to replace).
    const bool raw = numeric && !breaksRecord && !NeedsQuoteText(value);
    if (FQuote.isEmpty() && breaksRecord) {
        // Written raw, the value would read back as other values or records.
        FSpans[columnIndex] = {};
        throw Exception(QStringLiteral("The value of ") + ColumnText(columnIndex, FColumnNames.value(columnIndex)) +
                        QStringLiteral(" holds the delimiter or a line break, and no quote character is set."));
    }
    if (isLong) {
        if (raw)
            KeepLong(columnIndex, value, false);
        else if (NeedsQuoteText(value) && FQuote.size() > 1)
            KeepLong(columnIndex, QuoteText(value, FReplaceCRLF), false);
        else if (NeedsQuoteText(value))
            KeepLong(columnIndex, value, true, true);
        else
            KeepLong(columnIndex, value, true);
        return;
    }
    if (FEscapeRoute && !raw) {
        KeepEscaped(columnIndex, value);
        return;
    }
    FScratch.resize(0);
    if (raw)
        AppendEncoded(value, FScratch);
    else
        AppendQuoted(value, FScratch);
    KeepValue(columnIndex, FScratch);
}

bool TTxtWriter::NeedsQuoteText(QStringView text) const {
    const bool quoting = !FQuote.isEmpty();
    const QChar quote = quoting ? FQuote.front() : QChar();
    for (QChar c : text)
        if ((quoting && c == quote) || (FReplaceCRLF && (c == u'\r' || c == u'\n')))
            return true;
    return false;
}

bool TTxtWriter::HoldsDelimiterOrBreak(QStringView value) const {
    if (!FDelimiter.isEmpty() && value.contains(FDelimiter))
        return true;
    if (FReplaceCRLF)
        return false;  // line breaks become blanks
    return value.contains(u'\r') || value.contains(u'\n');
}

void TTxtWriter::Write() {
    const qsizetype count = std::max<qsizetype>(FValueCount, FColumnNames.size());
    const qsizetype delimiters = count == 0 ? 0 : (FTrailing ? count : count - 1);
    qsizetype size = delimiters * FDelimiterBytes.size() + FLineEndBytes.size();
    for (qsizetype i = 0; i < FValueCount; ++i)
        size += FSpans[i].Size == kLongValue ? kLongLine : FSpans[i].Size;
    if (!FUtf16Line && size >= kLongLine) {
        WritePieces(count);
        return;
    }
    // The line goes straight into the output unless it is encoded whole.
    if (FUtf16Line)
        FLine.resize(size);
    char* d = FUtf16Line ? FLine.data() : AppendSpace(size);
    auto put = [&d](const QByteArray& piece) { d = ByteScan::CopyBytes(d, piece.constData(), piece.size()); };
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            put(FDelimiterBytes);
        if (i < FValueCount) {
            d = ByteScan::CopyBytes(d, FRecord.data() + FSpans[i].Begin, FSpans[i].Size);
        }
    }
    if (FTrailing && count > 0)
        put(FDelimiterBytes);
    put(FLineEndBytes);
    if (FUtf16Line)
        WriteText(QStringView(reinterpret_cast<const char16_t*>(FLine.constData()), FLine.size() / 2));
    else
        EndAppend();
}

void TTxtWriter::WritePieces(qsizetype count) {
    const auto put = [this](const QByteArray& piece) { WriteEncoded(piece.constData(), piece.size()); };
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            put(FDelimiterBytes);
        if (i >= FValueCount)
            continue;
        const TSpan& span = FSpans[i];
        if (span.Size != kLongValue) {
            WriteEncoded(FRecord.data() + span.Begin, span.Size);
            continue;
        }
        const TLongValue& value = FLongValues[size_t(span.Begin)];
        if (value.Quoted)
            put(FQuoteBytes);
        if (!value.Bytes.isNull() && value.Escaped)
            WriteEscapedUtf8(value.Bytes);
        else if (!value.Bytes.isNull())
            WriteEncoded(value.Bytes.data(), value.Bytes.size());
        else if (value.Escaped)
            WriteEscaped(value.Text);
        else
            WriteText(value.Text);
        if (value.Quoted)
            put(FQuoteBytes);
    }
    if (FTrailing && count > 0)
        put(FDelimiterBytes);
    put(FLineEndBytes);
    FLongValues.clear();
    if (FRecord.size() > size_t(kLongLine)) {
        FRecord.clear();  // the room of a long record is not kept
        FRecord.shrink_to_fit();
    }
}
