#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "framework/engine/UEncodedRecords.h"
#include "framework/engine/UFlatFileWriter.h"

// Writes records as delimited text: one line per record ending in CR LF, values
// joined by the delimiter and wrapped in the quote text, with an optional header
// line. A quote text inside a value or a column name is doubled.
class TTxtWriter : public TFlatFileWriter, public TEncodedRecordSink {
    QUORLANE_CLASS(TTxtWriter)
public:
    TTxtWriter() = default;

    // "TAB" gives a tab, "WHITESPACE" a blank; any other text is kept.
    void SetDelimiter(const QString& delimiter);
    void SetDelimiterText(const QString& delimiter) { FDelimiter = delimiter; }
    // Empty: no quoting.
    void SetQuote(const QString& quote) { FQuote = quote; }
    void SetQuoteChar(QChar quote) { FQuote = QString(quote); }
    void SetHeader(bool header) { FHeader = header; }
    void SetTrailing(bool trailing) { FTrailing = trailing; }
    void SetQuoteNumbers(bool quoteNumbers) { FQuoteNumbers = quoteNumbers; }
    // Set: each line break in a value (CR LF, LF or CR) is written as one blank.
    void SetReplaceCRLF(bool replace) { FReplaceCRLF = replace; }

    const QString& Delimiter() const { return FDelimiter; }
    const QString& Quote() const { return FQuote; }
    bool Header() const { return FHeader; }
    bool Trailing() const { return FTrailing; }
    bool QuoteNumbers() const { return FQuoteNumbers; }
    bool ReplaceCRLF() const { return FReplaceCRLF; }

    // Refuses an empty delimiter for the file: the values would run together.
    static void CheckDelimiter(const QString& delimiter, const QString& fileName);
    void BeforeWork() override;
    void BeginRow() override;
    // Values may be set in any order and beyond the column count: a record is
    // never cut to the columns. Columns left unset are written empty. Without
    // a quote text, a value holding the delimiter (or a line break that is
    // kept) raises: it could not be read back. So does a value with a
    // character that the output encoding cannot hold.
    void SetValue(int columnIndex, const QString& value) override;
    // Takes a value as SetValue does when the output is UTF-8, the delimiter
    // and the quote text are one ASCII character or none, and the value holds
    // neither of them nor a line break, or is long (64 KiB or more) and SetValue
    // would not raise; false for any other. A long value is not copied: its
    // bytes must stay as they are until Write.
    bool SetValueUtf8(int columnIndex, QByteArrayView value) override;
    void Write() override;
    // On the UTF-8 route: records whose values hold no delimiter, quote or
    // line break, encoded as SetValueUtf8 and Write would write them.
    std::shared_ptr<const TUtf8RecordEncoder> Utf8RecordEncoder(int columnCount) const override;
    // The encoder's output, written as Write writes a line.
    void WriteEncodedRecords(const char* data, qsizetype size) override { WriteEncoded(data, size); }

private:
    QString QuoteText(QString text, bool replaceLineBreaks) const;
    // Whether the value, written unquoted, would not read back as one value.
    bool HoldsDelimiterOrBreak(QStringView value) const;
    void WriteHeader();
    // The encoded forms of the delimiter, the quote text and the line end.
    void PrepareEncoding();
    // Appends text in the record encoding: the file's, or UTF-16 for ANSI,
    // which is encoded a line at a time.
    void AppendEncoded(QStringView text, QByteArray& out) const;
    void AppendQuoted(QStringView text, QByteArray& out) const;
    // Whether the quoted value needs QuoteText: it holds the quote text or a
    // line break that is replaced.
    bool NeedsQuoteText(QStringView text) const;
    // Keeps the value quoted (or as it is) in the file's Unicode encoding as the
    // value of the column, encoded in the pass that looks at it; false when it
    // holds the delimiter, the quote or a line break, which take the general way.
    bool KeepPlain(int columnIndex, QStringView text, bool quoted);
    // Keeps the value as AppendQuoted gives it, on the route of KeepPlain, with
    // a quote that is no line break or surrogate.
    void KeepEscaped(int columnIndex, QStringView text);
    // Text in the file's Unicode encoding from d on; returns the end.
    char* EncodeRun(QStringView text, char* d) const;
    void KeepValue(int columnIndex, const QByteArray& bytes);
    // Keeps a long value as text, encoded only when the line is written;
    // quoted: the quote text goes around it.
    void KeepLong(int columnIndex, QString text, bool quoted, bool escaped = false);
    // Writes a long value as QuoteText would give it, piece by piece.
    void WriteEscaped(QStringView text);
    // The UTF-8 route of KeepLong: false where SetValue would raise.
    bool KeepLongUtf8(int columnIndex, QByteArrayView value);
    // WriteEscaped for UTF-8 bytes.
    void WriteEscapedUtf8(QByteArrayView text);
    // Writes the line piece by piece straight to the output, for lines with
    // long values.
    void WritePieces(qsizetype count);
    // Makes room for the value of the column (unset columns before it are empty).
    void TakeSlot(int columnIndex) {
        if (columnIndex == FValueCount && FValueCount < qsizetype(FSpans.size()))
            ++FValueCount;  // the next column, as most records set them
        else
            TakeSlots(columnIndex);
    }
    void TakeSlots(int columnIndex);
    // Room for size more bytes at the end of the record's values.
    char* RecordSpace(qsizetype size) {
        if (FRecordUsed + size > qsizetype(FRecord.size())) [[unlikely]]
            GrowRecord(size);
        return FRecord.data() + FRecordUsed;
    }
    void GrowRecord(qsizetype size);

    // The values of the record in the record encoding, one after the other in
    // FRecord (reused from record to record); the first FValueCount spans
    // say where each column's value is.
    struct TSpan {
        qsizetype Begin = 0;
        qsizetype Size = 0;  // kLongValue: Begin indexes FLongValues
    };
    static constexpr qsizetype kLongValue = -1;
    struct TLongValue {
        QString Text;
        QByteArrayView Bytes;  // when not null: the value as UTF-8, in place of Text
        bool Quoted = false;
        bool Escaped = false;  // the quote is doubled and line breaks replaced while it is written
    };
    std::vector<TSpan> FSpans;
    std::vector<TLongValue> FLongValues;  // the record's long values
    qsizetype FValueCount = 0;
    std::vector<char> FRecord;
    qsizetype FRecordUsed = 0;
    QByteArray FScratch;
    QByteArray FLine;
    bool FUtf16Line = false;  // ANSI: records are built in UTF-16 and encoded whole
    bool FUtf8 = false;
    bool FUtf8Route = false;  // SetValueUtf8 may take values
    // A Unicode output with a delimiter of one unit and a quote of one or none:
    // KeepPlain may take values.
    bool FPlainRoute = false;
    bool FEscapeRoute = false;  // KeepEscaped may take values
    char FDelimiterByte = 0;
    char FQuoteByte = 0;  // 0: no quote text
    QByteArray FDelimiterBytes;
    QByteArray FQuoteBytes;
    QByteArray FLineEndBytes;
    QString FDelimiter = QStringLiteral(",");
    QString FQuote;
    bool FHeader = false;
    bool FTrailing = false;
    bool FQuoteNumbers = true;
    bool FReplaceCRLF = true;
};
