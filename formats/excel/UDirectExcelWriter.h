#pragma once
#include <QStringList>
#include <memory>

#include "formats/excel/UExcelWriter.h"

class TXLSComponent5;

// The Excel writer over the program's own workbook component: an existing
// destination is read first, its other sheets stay, and the whole workbook is
// written back at the end.
class TDirectExcelWriter : public TExcelWriter {
    QUORLANE_CLASS(TDirectExcelWriter)
public:
    TDirectExcelWriter();
    ~TDirectExcelWriter() override;
    void CancelWork() override;

protected:
    void ContinueSheet() override;
    void DeleteSheetIfExists() override;
    void AddSheet() override;
    void ReplaceSheet() override;
    void DeleteAllSheets() override;
    void SelectSheet() override;
    void WriteCell(int columnIndex, const QString& text) override;
    void EndRow() override {}
    void OpenWorkbook() override;
    void SaveWorkbook() override;

private:
    void RefreshSheetNames();
    int IndexOfSheet(const QString& name) const;

    std::unique_ptr<TXLSComponent5> FWorkbook;
    QStringList FSheetNames;
    int FSheetIndex = -1;
};
