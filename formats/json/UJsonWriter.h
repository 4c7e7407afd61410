#pragma once
#include <QList>
#include <QString>
#include <vector>

#include "framework/engine/UFlatFileWriter.h"

// Writes each record as one JSON object in one of five layouts: "Array With
// Name", "Array Without Name", "MongoDB Export Format", "JSON Lines" and
// "One By One" (any other name writes like "MongoDB Export Format").
class TJsonWriter : public TFlatFileWriter {
    QUORLANE_CLASS(TJsonWriter)
public:
    TJsonWriter() = default;

    void SetJsonFormat(const QString& format) { FJsonFormat = format; }
    void SetArrayName(const QString& name) { FArrayName = name; }
    const QString& JsonFormat() const { return FJsonFormat; }
    const QString& ArrayName() const { return FArrayName; }
    // The decimal separator of float values; the user's when the work starts.
    void SetDecimalSeparator(QChar separator) { FDecimalSeparator = separator; }

    bool WantsSourceSample() const override { return true; }
    void ReadSourceSample(const QList<QStringList>& sampleRows) override;
    void BeforeWork() override;
    void BeginRow() override;
    void SetValue(int columnIndex, const QString& value) override;
    void Write() override;
    void AfterWork() override;

    // The JSON text of one value of the column: a date in ISO form, a number,
    // true/false, an object or array that parses, or an escaped string.
    QString FormatJsonValue(int columnIndex, const QString& value) const;
    // The member names of the columns: a name taken by an earlier column (JSON
    // compares names exactly) gets the first free suffix "_2", "_3", ...
    static QStringList UniqueMemberNames(const QStringList& names);
    // The number of destination columns when the work started.
    int ColumnCount() const { return FColumnCount; }
    // Whether the conversion's source is JSON (its type name holds "json" or
    // "mongo"), as BeforeWork found.
    bool NoEscaping() const { return FNoEscaping; }

private:
    enum class TLayout { ArrayWithName, ArrayWithoutName, OneByOne, Lines };
    // What decides how a column's values are written, looked up once per work.
    struct TColumnPlan {
        QString SourceName;
        QString DateFormat;        // empty: not a date column
        bool MissingType = false;  // field types are known, but not this column's
        bool Real = false;
        bool Numeric = false;
        bool Boolean = false;
    };
    TColumnPlan MakePlan(int columnIndex) const;
    const TColumnPlan& Plan(int columnIndex) const;
    bool NeedsQuotes(const TColumnPlan& plan, const QString& text) const;
    // A date column's value as "yyyy-mm-ddThh:nn:ss.fffZ": a value that names
    // its offset from UTC is moved to UTC, any other is taken as UTC; the
    // fraction keeps every digit written (at least three). Empty when the
    // value is no date.
    QString UtcDateText(const TColumnPlan& plan, const QString& value) const;
    // The text in double quotes, escaped, when NeedsQuotes; else the text
    // itself, or null when it is empty.
    QString QuoteIfNeeded(const TColumnPlan& plan, const QString& text) const;
    // Sets the member names, logging each that differs from its column's.
    void NameMembers();
    // Sets NoEscaping from the current conversion's source type.
    void DetectNoEscaping();

    QString FJsonFormat = QStringLiteral("Array With Name");
    QString FArrayName;
    QChar FDecimalSeparator;
    TLayout FLayout = TLayout::ArrayWithName;
    mutable std::vector<TColumnPlan> FPlans;  // by column, made on first use
    QStringList FMemberNames;                 // by column
    QList<QString> FMembers;                  // the record's members by column; null when not set
    qint64 FRecordCount = 0;
    int FColumnCount = 0;
    bool FNoEscaping = false;
    QString FLine;
};
