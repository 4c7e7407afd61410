#pragma once
#include <QString>

#include "framework/engine/UFlatFileWriter.h"

// Writes the records as one table on a fixed page: a small style sheet, a
// header row with the column names and one row per record. Names and values
// are escaped, so markup from a source shows as text.
class THtmlWriter : public TFlatFileWriter {
    QUORLANE_CLASS(THtmlWriter)
public:
    THtmlWriter() = default;

    void BeforeWork() override;
    void BeginRow() override;
    void SetValue(int columnIndex, const QString& value) override;
    void Write() override;
    void AfterWork() override;

private:
    QString FLine;
};
