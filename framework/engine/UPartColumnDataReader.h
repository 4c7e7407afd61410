#pragma once
#include <QStringList>

#include "framework/engine/UFilterDataReader.h"

// Shows only the selected columns of the inner reader. Entry i of the column
// map (not owned) is the decimal text of the inner column that wrapper column i
// shows; "-1" shows an empty column.
class TPartColumnDataReader : public TFilterDataReader {
    QUORLANE_CLASS(TPartColumnDataReader)
public:
    TPartColumnDataReader(TDataReader* inner, const QStringList* columnMap)
        : TFilterDataReader(inner), ColumnMap(columnMap) {}

    const QStringList* GetColumnMap() const { return ColumnMap; }
    // Where the map comes from, for the message of a malformed entry
    // (e.g. "Columns in session file \"a.qlx\"").
    void SetMapOrigin(const QString& origin) { MapOrigin = origin; }

    int GetColumnCount() override;
    QString GetColumnName(int index) override;
    QString GetColumnValue(int index) override;
    QString FilteredValue(int index) override;
    const QString& FilteredValueRef(int index, QString& scratch) override;
    bool Utf8ValueRef(int index, QByteArrayView& value) override;
    bool SetExactNumbers(bool exact) override { return Inner->SetExactNumbers(exact); }
    // The records stay the inner reader's, in its order.
    void SetReadAhead(bool allow) override { Inner->SetReadAhead(allow); }

private:
    // The inner column index of wrapper column index; -1 for an empty column.
    int InnerIndex(int index) const;

    const QStringList* ColumnMap;
    QString MapOrigin;
};
