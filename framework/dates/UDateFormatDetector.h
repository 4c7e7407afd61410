#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"

// One step of a row's scanner: a literal character, a run of digits, blanks
// or other characters, or one of the named date parts (UDateFormatDetector.cpp).
struct TScanStep {
    quint8 Kind = 0;
    quint8 Min = 0;
    quint8 Max = 0;
    char16_t Char = 0;
};

// One row of the detection table: the format a pattern stands for, the
// pattern, and a label for each of its capture groups (empty for a group that
// carries no date part, such as a literal "(GMT)").
struct TDetectionRow {
    QString Format;
    QString Pattern;
    QRegularExpression Regex;
    QStringList GroupLabels;
    // The pattern as steps of a scanner that tells whether it matches without
    // compiling the expression (which PCRE2 compiles to machine code: far
    // dearer than the few matches a column's sample needs). Empty when the
    // pattern holds a construct the scanner does not know: Regex decides.
    std::vector<TScanStep> Scan;
    bool ScanToEnd = false;  // "$": the steps must reach the end (or a final "\n")
    // Whether the pattern matches the text: the answer of Regex.match(text).hasMatch().
    bool Matches(const QString& text) const;
    // Prefilter: the character kinds (TCharKinds) a matching value must hold,
    // and those it may hold (digits are not counted).
    quint32 Required = 0;
    quint32 Allowed = 0;
};

// Character kinds of the detection prefilter.
namespace TCharKinds {
enum : quint32 {
    Slash = 1,
    Minus = 2,
    Dot = 4,
    Colon = 8,
    Underscore = 16,
    Comma = 32,
    Space = 64,
    Plus = 128,
    Bar = 256,
    Letter = 512,
    Other = 1024,
    All = 2047
};
// The kinds present in a text.
quint32 Of(const QString& text);
}  // namespace TCharKinds

// Names the date format of one text value: the format of the first row of an
// ordered table of patterns that matches the prepared value, or "Cannot Detect".
class TDateFormatDetector : public TObject {
    QUORLANE_CLASS(TDateFormatDetector)
public:
    TDateFormatDetector();

    static const QString& CannotDetect();

    QString Detect(const QString& value) const;
    // Index of the first row from `from` on that matches the prepared text,
    // -1 when none does.
    int DetectRow(const QString& prepared, int from = 0) const;

    // Trimmed of blanks and control characters, ASCII letters upper-cased,
    // then dequoted with the double quote and with the single quote.
    static QString PrepareValue(const QString& value);

    const std::vector<TDetectionRow>& DetectionTable() const { return Table(); }
    // The row of a format (exact text), nullptr when it is not in the table.
    const TDetectionRow* RowOfFormat(const QString& format) const;

private:
    // DetectRow for a long value without copying it; -2 when that takes the copy.
    int DetectLongRow(const QString& value) const;

    // The table of every detector, built on first use. Each row's expression
    // is compiled on its first match, once for the process: QRegularExpression
    // compiles under its own lock and its copies share the compiled pattern,
    // so detectors on several threads may match at once.
    static const std::vector<TDetectionRow>& Table();
};
