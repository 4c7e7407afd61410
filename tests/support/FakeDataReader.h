#pragma once
// An in-memory record reader for tests: fixed column names and rows, a total
// that can be exact, estimated or unknown, and a log of the calls it received.
#include <QString>
#include <QStringList>
#include <vector>

#include "common/src/base/UException.h"
#include "framework/engine/UDataReader.h"

namespace testsupport {

class FakeDataReader : public TDataReader {
    QUORLANE_CLASS(FakeDataReader)
public:
    enum class TotalKind { Exact, Estimated, Unknown };

    FakeDataReader(QStringList columns, std::vector<QStringList> rows)
        : Columns(std::move(columns)), Rows(std::move(rows)) {}

    // Rows "r0c0".."r<n-1>c<k-1>" under the columns "c0".."c<k-1>".
    static std::vector<QStringList> MakeRows(int count, int columns) {
        std::vector<QStringList> rows;
        for (int r = 0; r < count; ++r) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << QStringLiteral("r%1c%2").arg(r).arg(c);
            rows.push_back(row);
        }
        return rows;
    }
    static QStringList MakeColumns(int columns) {
        QStringList names;
        for (int c = 0; c < columns; ++c)
            names << QStringLiteral("c%1").arg(c);
        return names;
    }

    // Total reported: the row count (Exact), EstimatedTotal (Estimated) or -1 (Unknown).
    TotalKind Kind = TotalKind::Exact;
    int EstimatedTotal = 0;
    QString DescriptionText = QStringLiteral("From File: fake.csv");
    QString BadFileName = QStringLiteral("fake_bad.csv");

    // Call log: "Open", "Close", "GotoIndex(3)", "Next" (other reads are not logged).
    QStringList Calls;
    int NextCount = 0;
    bool IsOpen = false;

    void Open() override {
        Calls << QStringLiteral("Open");
        IsOpen = true;
        FPos = 0;
        FCurrent = -1;
        RowIndex = 0;
    }
    void Close() override {
        Calls << QStringLiteral("Close");
        IsOpen = false;
    }
    void GotoIndex(int index) override {
        Calls << QStringLiteral("GotoIndex(%1)").arg(index);
        FPos = index;
        RowIndex = index;
    }
    bool HasMore() override { return FPos < int(Rows.size()); }
    void Next() override {
        Calls << QStringLiteral("Next");
        if (FPos >= int(Rows.size()))
            throw Exception(QStringLiteral("FakeDataReader: read past the end"));
        FCurrent = FPos++;
        RowIndex = FPos;
        ++NextCount;
    }
    QString GetColumnName(int index) override { return Columns.value(index); }
    QString GetColumnValue(int index) override {
        if (FCurrent < 0)
            throw Exception(QStringLiteral("FakeDataReader: no current record"));
        return Rows[size_t(FCurrent)].value(index);
    }
    int GetTotalRows() override {
        switch (Kind) {
        case TotalKind::Exact: return int(Rows.size());
        case TotalKind::Estimated: return EstimatedTotal;
        case TotalKind::Unknown: return -1;
        }
        return -1;
    }
    int GetColumnCount() override { return int(Columns.size()); }
    bool IsTotalEstimated() override { return Kind == TotalKind::Estimated; }
    QString GetDescriptionText() override { return DescriptionText; }
    QString GetBadFileName() override { return BadFileName; }

    // Index of the current record (-1 before the first Next).
    int Current() const { return FCurrent; }

    QStringList Columns;
    std::vector<QStringList> Rows;

private:
    int FPos = 0;
    int FCurrent = -1;
};

// Reads every remaining record of a reader through FilteredValue, one joined
// line per record ("a|b|c"), the way the conversion loop reads.
inline QStringList DrainReader(TDataReader& reader) {
    QStringList lines;
    while (reader.HasMore()) {
        reader.Next();
        QStringList values;
        for (int i = 0; i < reader.GetColumnCount(); ++i)
            values << reader.FilteredValue(i);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

}  // namespace testsupport
