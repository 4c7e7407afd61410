#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

class TDateFormatDetector;
class TLineTextParser;

// Where the record builder takes its lines from.
class TTxtLineSource {
public:
    virtual ~TTxtLineSource() = default;
    virtual bool HasNextLine() = 0;
    virtual QString NextLine() = 0;
    // The line break that ended the line NextLine gave last, as the text
    // holds it; empty when that line ended the text. Sources that do not
    // know it give CR LF.
    virtual QString LineBreak() { return QStringLiteral("\r\n"); }
};

// Joins the lines of a delimited text file into records and splits them into
// values: a quoted value, or in multi-line mode a record short of the column
// count, takes the following lines into itself, joined with the line break
// that ended each line in the file (CR LF, LF or CR).
//
// The record text is split only once its quoted values closed, so a long
// quoted value is not split again for every line it adds.
// A record keeps every value it has, also beyond the column count; a shorter
// one is padded with empty values up to it.
//
// Web-server logs: when the text between the first "[" and the following "]"
// of the first record is, for the date-format detector, a time stamp
// "dd/mon/yyyy:hh24:mi:ss TZR" (as in [10/Oct/2000:13:55:36 -0700]), the first
// "[" and "]" of every record act as quote characters, so that the time stamp
// is one value. This needs a quote character; without one, records are split
// as they are.
class TTxtRecordBuilder : public TObject {
    QUORLANE_CLASS(TTxtRecordBuilder)
public:
    void SetDelimiter(QChar c) { FDelimiter = c; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    void SetMultiLine(bool on) { FMultiLine = on; }
    void SetColumnCount(int count) { FColumnCount = count; }
    // The detector of the web-log check (not owned); a shared one when unset.
    void SetDateDetector(const TDateFormatDetector* detector) { FDateDetector = detector; }
    // The parser that splits each record (not owned), given the builder's
    // delimiter and quote character; the builder splits by itself when unset.
    void SetParser(TLineTextParser* parser) { FParser = parser; }

    QChar Delimiter() const { return FDelimiter; }
    QChar QuoteChar() const { return FQuoteChar; }
    bool MultiLine() const { return FMultiLine; }
    int ColumnCount() const { return FColumnCount; }
    const QString& BracketChars() const { return FBracketChars; }
    // Complete records read since the last Rewind (the header record included).
    int RecordCount() const { return FRecordCount; }

    // Starts over: record count 0; the web-log check runs again on the next record.
    void Rewind();
    // Reads the next record into fields; false when no line was left. A record
    // cut off by the end of the lines is delivered with the values read so far.
    // A record whose quoted value does not close, or (one record per line)
    // holds a line break, is delivered whole, unpadded, with RecordError set.
    bool Next(TTxtLineSource& source, QStringList& fields);
    // Counts a sound record that was read and split outside Next.
    void CountRecord() {
        FRecordError.clear();
        ++FRecordCount;
    }
    // Why the last record read is not a sound record; empty when it is.
    const QString& RecordError() const { return FRecordError; }

    // Whether the detector names text a web-server log time stamp
    // "dd/mon/yyyy:hh24:mi:ss TZR".
    static bool IsWebLogTimeStamp(const QString& text, const TDateFormatDetector& detector);
    static bool IsWebLogTimeStamp(const QString& text);

private:
    void CheckWebLog(const QString& record);
    void ReplaceBrackets(QString& record) const;
    void SplitRecord(const QString& record, QStringList& fields);

    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FMultiLine = false;
    int FColumnCount = 0;
    int FRecordCount = 0;
    QString FBracketChars;
    QString FRecordError;
    const TDateFormatDetector* FDateDetector = nullptr;
    TLineTextParser* FParser = nullptr;
};
