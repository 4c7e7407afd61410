#include "formats/txt/UTxtReadParser.h"

#include <algorithm>

#include "framework/core/UFileUtil.h"
#include "framework/core/UStringUtil.h"
#include "formats/txt/UTxtReader.h"

namespace {

const QChar kNoChar(u'\0');
const QChar kComma(u',');
const QChar kPipe(u'|');
const QChar kHash(u'#');
const QChar kTab(u'\t');
const QChar kSemicolon(u';');
const QChar kBlank(u' ');
const QChar kDoubleQuote(u'"');
const QChar kSingleQuote(u'\'');

// The value without one pair of enclosing quote characters; a doubled quote
// character inside stands for one.
QString StripEnclosing(const QString& value, QChar quote) {
    if (value.size() < 2 || value.front() != quote || value.back() != quote)
        return value;
    QString inner = value.mid(1, value.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

}  // namespace

bool TTxtReadParser::LooksLikeColumnName(const QString& value) {
    static const char* const kEndings[] = {"ID", "NAME", "SUM", "COUNT"};
    for (const char* ending : kEndings)
        if (value.endsWith(QLatin1String(ending)))
            return true;
    return value.contains(QLatin1String("DATE")) && !value.contains(QLatin1String("ISODATE("));
}

void TTxtReadParser::Detect(const TTxtParseParams& params) {
    Compare(params);
    TakeOver(params);
    RunDetection();
}

void TTxtReadParser::AllRedo() { FRedoHeader = FRedoDelimiter = FRedoQuote = FRedoColumnCount = FRedoMultiLine = true; }

// Acts on the first difference only: a changed file, encoding or start row
// restarts every guess; a changed setting is kept and no longer guessed.
void TTxtReadParser::Compare(const TTxtParseParams& params) {
    if (params.FileName != FFileName) {
        FFileName = params.FileName;
        AllRedo();
    } else if (params.EncodingName != FEncodingName) {
        FEncodingName = params.EncodingName;
        AllRedo();
    } else if (params.StartRow != FStartRow) {
        FStartRow = params.StartRow;
        AllRedo();
    } else if (params.MultiLine != FMultiLine) {
        FMultiLine = FDetectedMultiLine = params.MultiLine;
        FRedoMultiLine = false;
        FRedoColumnCount = true;
    } else if (params.Header != FDetectedHeader) {
        FHeader = FDetectedHeader = params.Header;
        FRedoHeader = false;
        FRedoColumnCount = true;
    } else if (params.ColumnCount != FDetectedColumnCount) {
        FColumnCount = FDetectedColumnCount = params.ColumnCount;
        FRedoColumnCount = false;
    } else if (params.Delimiter != FDetectedDelimiter) {
        FDelimiter = FDetectedDelimiter = params.Delimiter;
        FRedoDelimiter = false;
        FRedoColumnCount = true;
    } else if (params.QuoteChar != FDetectedQuote) {
        FQuoteChar = FDetectedQuote = params.QuoteChar;
        FRedoQuote = false;
        FRedoColumnCount = true;
    }
}

void TTxtReadParser::TakeOver(const TTxtParseParams& params) {
    FEncodingName = params.EncodingName;
    FStartRow = params.StartRow;
    FHeader = params.Header;
    FMultiLine = params.MultiLine;
    FColumnCount = params.ColumnCount;
    FDelimiter = params.Delimiter;
    FQuoteChar = params.QuoteChar;
}

void TTxtReadParser::RunDetection() {
    const int skip = std::max(0, FStartRow - 1);
    QStringList lines;
    ReadHeadLines(FFileName, skip + SampleLines, lines, FEncodingName);
    if (lines.size() <= skip)
        return;
    FSample = lines.mid(skip);
    FFirstLine = FSample.at(0);
    FSecondLine = FSample.size() > 1 ? FSample.at(1) : QString();

    if (FRedoQuote)
        DetectQuote();
    if (FRedoDelimiter)
        DetectDelimiter();
    if (FRedoHeader && (!FMultiLine || !FHeader)) {
        DetectHeader();
        if (FDetectedHeader && FRedoQuote && FDetectedQuote == kNoChar) {
            FHeader = true;
            DetectQuote();
        }
    }
    // The first lines may hold no quoted value while later ones do.
    if (FRedoQuote && FDetectedQuote == kNoChar)
        DetectQuoteInSample();
    // A sample without a quote says nothing of the lines after it: the double
    // quote reads an unquoted file the same, and a quoted value further on
    // may run over a line break. Multi-line joins a short record with the
    // next line, so a sample with short records keeps it off.
    const bool unquotedSample = FRedoQuote && FDetectedQuote == kNoChar;
    if (unquotedSample)
        FDetectedQuote = kDoubleQuote;
    if (FRedoMultiLine) {
        DetectMultiLine();
        if (unquotedSample && !SampleHasShortRecords())
            FMultiLine = FDetectedMultiLine = true;
    }
    if (FRedoColumnCount && (!FMultiLine || FColumnCount == 0))
        DetectColumnCount();
    ReadColumnNames();
}

void TTxtReadParser::Split(const QString& text, QChar delimiter, QChar quoteChar) {
    FParser.SetText(text);
    FParser.SetDelimiter(delimiter);
    FParser.SetQuoteChar(quoteChar);
    FParser.Parse();
    FParser.AssignTo(FItems);
}

// Takes the second line when the first is a header: a header rarely quotes.
void TTxtReadParser::DetectQuote() {
    if (FirstLine().isEmpty())
        return;
    const QString& text = FHeader && !FSecondLine.isEmpty() ? FSecondLine : FirstLine();
    Split(text, FDelimiter, kDoubleQuote);
    if (FItems.isEmpty())
        return;
    const QString& first = FItems.first();
    if (first.startsWith(kSingleQuote))
        FDetectedQuote = kSingleQuote;
    else if (!first.startsWith(kDoubleQuote) && !text.contains(kDoubleQuote))
        FDetectedQuote = kNoChar;
    else
        FDetectedQuote = kDoubleQuote;
}

// The candidates in a fixed order, each one that applies overriding the ones
// before; "few values" means that the last split gave fewer than two.
void TTxtReadParser::DetectDelimiter() {
    const QString& line = FirstLine();
    if (line.isEmpty())
        return;
    FParser.SetText(line);
    FParser.SetDelimiter(FDelimiter);
    FParser.SetQuoteChar(FQuoteChar);
    auto take = [this, &line](QChar candidate) {
        FDetectedDelimiter = candidate;
        Split(line, candidate, FQuoteChar);
    };
    auto fewValues = [this] { return FItems.size() < 2; };

    if (FDelimiter == kComma && line.contains(kComma))
        take(kComma);
    if (FDelimiter == kPipe && line.contains(kPipe))
        take(kPipe);
    if (FDelimiter == kTab && line.contains(kTab))
        take(kTab);
    if (fewValues() && line.contains(kPipe))
        take(kPipe);
    if (fewValues() && line.contains(kHash))
        take(kHash);
    if (fewValues() && line.contains(kTab))
        take(kTab);
    if (line.contains(kSemicolon))
        take(kSemicolon);
    if (fewValues() && line.contains(kBlank))
        take(kBlank);
    if (fewValues())
        take(kComma);
}

void TTxtReadParser::DetectHeader() {
    FDetectedHeader = false;
    if (FirstLine().isEmpty())
        return;
    Split(FirstLine(), FDetectedDelimiter, FDetectedQuote);
    for (const QString& item : std::as_const(FItems)) {
        const QString value = StripEnclosing(StripEnclosing(item, kSingleQuote), kDoubleQuote).toUpper();
        if (LooksLikeColumnName(value)) {
            FDetectedHeader = true;
            return;
        }
    }
}

// A value of any sampled line that begins with a double quote keeps it as the quote.
void TTxtReadParser::DetectQuoteInSample() {
    const QString opening = QString(FDetectedDelimiter) + kDoubleQuote;
    for (const QString& line : std::as_const(FSample))
        if (line.startsWith(kDoubleQuote) || line.contains(opening)) {
            FDetectedQuote = kDoubleQuote;
            return;
        }
}

bool TTxtReadParser::SampleHasShortRecords() {
    if (FDetectedDelimiter == kNoChar)
        return false;
    qsizetype count = -1;
    for (const QString& line : std::as_const(FSample)) {
        Split(line, FDetectedDelimiter, FDetectedQuote);
        if (count >= 0 && FItems.size() < count)
            return true;
        count = std::max(count, FItems.size());
    }
    return false;
}

// Walks the sample as a reader with the detected delimiter and quote would: a
// quoted value still open at the end of a line goes on in the next one.
void TTxtReadParser::DetectMultiLine() {
    FDetectedMultiLine = false;
    if (FDetectedQuote == kNoChar || FDetectedDelimiter == kNoChar) {
        FMultiLine = false;
        return;
    }
    const QChar quote = FDetectedQuote;
    bool quoted = false;
    for (const QString& line : std::as_const(FSample)) {
        bool fieldStart = !quoted;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (quoted) {
                if (c != quote)
                    continue;
                if (i + 1 < line.size() && line.at(i + 1) == quote)
                    ++i;  // a doubled quote stands for one
                else
                    quoted = false;
            } else if (c == FDetectedDelimiter) {
                fieldStart = true;
            } else {
                if (fieldStart && c == quote)
                    quoted = true;
                fieldStart = false;
            }
        }
        if (quoted) {
            FDetectedMultiLine = true;
            break;
        }
    }
    FMultiLine = FDetectedMultiLine;
}

void TTxtReadParser::DetectColumnCount() {
    if (FirstLine().isEmpty())
        return;
    Split(FirstLine(), FDetectedDelimiter, FDetectedQuote);
    FDetectedColumnCount = static_cast<int>(FItems.size());
}

// The column names that a reader with the current settings reads.
void TTxtReadParser::ReadColumnNames() {
    TTxtReader reader;
    reader.InitFile(FFileName);
    reader.SetEncodingName(FEncodingName);
    reader.SetStartRow(FStartRow);
    reader.SetDelimiter(FDelimiter);
    reader.SetQuoteChar(FQuoteChar);
    reader.SetMultiLine(FMultiLine);
    reader.SetHeader(FHeader);
    reader.SetColumnCount(FColumnCount);
    reader.Open();
    FItems = reader.ColumnNames();
    reader.Close();
    FColumnCount = static_cast<int>(FItems.size());
}
