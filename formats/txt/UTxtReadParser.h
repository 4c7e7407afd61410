#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UReadParser.h"

// The settings of the parse page as the detector takes them.
struct TTxtParseParams {
    QString FileName;
    QString EncodingName;
    int StartRow = 1;
    bool MultiLine = false;
    bool Header = false;
    QChar Delimiter;
    QChar QuoteChar;
    int ColumnCount = 0;
};

// Guesses how a delimited text file is read from its first lines: quote
// character, delimiter, header and column count.
//
// A setting the user changed is kept and no longer guessed until the file, the
// encoding or the start row changes; then every guess runs again.
class TTxtReadParser : public TReadParser {
    QUORLANE_CLASS(TTxtReadParser)
public:
    // Compares the settings with the last ones, takes them over and runs the
    // guesses that are still due. An empty file, or a start row beyond its end,
    // leaves every finding as it was.
    void Detect(const TTxtParseParams& params);

    bool DetectedHeader() const { return FDetectedHeader; }
    QChar DetectedDelimiter() const { return FDetectedDelimiter; }
    QChar DetectedQuote() const { return FDetectedQuote; }
    int DetectedColumnCount() const { return FDetectedColumnCount; }
    // A double-quoted value of the sample runs over a line break.
    bool DetectedMultiLine() const { return FDetectedMultiLine; }
    // The lines the guesses look at: from the start row on, as many as the
    // page's preview shows.
    static constexpr int SampleLines = 100;

    // Current settings and working state.
    const QString& FileName() const { return FFileName; }
    bool Header() const { return FHeader; }
    int ColumnCount() const { return FColumnCount; }
    const QString& FirstLine() const { return FFirstLine; }
    const QString& SecondLine() const { return FSecondLine; }
    // The values of the last split (after a full detection: the column names
    // that a reader with the current settings reads).
    const QStringList& Items() const { return FItems; }
    bool RedoHeader() const { return FRedoHeader; }
    bool RedoDelimiter() const { return FRedoDelimiter; }
    bool RedoQuote() const { return FRedoQuote; }
    bool RedoColumnCount() const { return FRedoColumnCount; }

    // Whether a header value names a column rather than holding data: it ends
    // with ID, NAME, SUM or COUNT, or holds DATE but not ISODATE( (upper case).
    static bool LooksLikeColumnName(const QString& value);

private:
    void Compare(const TTxtParseParams& params);
    void TakeOver(const TTxtParseParams& params);
    void RunDetection();
    void DetectQuote();
    void DetectDelimiter();
    void DetectHeader();
    void DetectColumnCount();
    void DetectQuoteInSample();
    void DetectMultiLine();
    // A line of the sample splits into fewer values than a line before it.
    bool SampleHasShortRecords();
    void ReadColumnNames();
    void Split(const QString& text, QChar delimiter, QChar quoteChar);
    void AllRedo();

    QString FFileName;
    QString FEncodingName;
    int FStartRow = 0;
    bool FMultiLine = false;
    bool FHeader = false;
    QChar FDelimiter;
    QChar FQuoteChar;
    int FColumnCount = 0;

    bool FDetectedHeader = false;
    QChar FDetectedDelimiter;
    QChar FDetectedQuote;
    int FDetectedColumnCount = 0;
    bool FDetectedMultiLine = false;
    QStringList FSample;
    bool FRedoMultiLine = false;

    QString FFirstLine;
    QString FSecondLine;
    bool FRedoHeader = false;
    bool FRedoDelimiter = false;
    bool FRedoQuote = false;
    bool FRedoColumnCount = false;
    QStringList FItems;
    TLineTextParser FParser;
};
