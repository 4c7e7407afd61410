#pragma once
// What the XML record reader gives: its columns, every row, its faults and
// its row count.
#include <QList>
#include <QStringList>

#include "common/src/base/UException.h"
#include "formats/xml/UXmlReader.h"

namespace xmltest {

struct TTable {
    QStringList Columns;
    QList<QStringList> Rows;
    QStringList Faults;
    int Total = 0;
    bool Streamed = false;
};

// Opens the reader, set up but not open, reads it through and closes it (a
// refused row is "ERROR: " and the message, then its extra values). The
// row count is taken after the rows: a streamed read only estimates it before.
inline TTable ReadTable(TXmlReader& r) {
    r.Open();
    TTable t;
    t.Streamed = r.IsTotalEstimated();
    for (int i = 0; i < r.GetColumnCount(); ++i)
        t.Columns << r.GetColumnName(i);
    r.GotoIndex(0);
    while (r.HasMore()) {
        try {
            r.Next();
        } catch (const Exception& e) {
            // A refused row: its message, then the values without a place.
            t.Rows << QStringList{QStringLiteral("ERROR: ") + e.Message()} + r.GetExtraValues();
            continue;
        }
        QStringList row;
        for (int i = 0; i < r.GetColumnCount(); ++i)
            row << r.GetColumnValue(i);
        t.Rows << row;
    }
    t.Faults = r.TakeSourceFaults();
    t.Total = r.GetTotalRows();
    r.Close();
    return t;
}

}  // namespace xmltest
