#pragma once
// Writes the workbook model as a BIFF8 record stream: the kept record lists
// walked in order, the groups behind their placeholders generated from the
// model (formats, sheet list, shared strings, columns, rows and cells, views).
#include "spreadsheet/xls/BIFF5.h"

#include <QHash>
#include <vector>

class TXLSWriteII {
public:
    explicit TXLSWriteII(TBIFF5& root);
    // The compound file image.
    QByteArray Write();

private:
    void WriteGlobals(std::vector<qint64>& boundsheetAt);
    void WriteFormatting();
    void WriteSST();
    void WriteNames();
    void WriteSheet(int index);
    void WriteCells(TXc12DataWorksheet& ws);
    void WriteColumns(TXc12DataWorksheet& ws);
    void WriteSheetObjects(TXc12DataWorksheet& ws, int index);
    int FileXF(int modelXF) const;
    int FileFont(const TXc12Font* font) const;
    void CollectStrings();

    TBIFF5& FRoot;
    TXc12Manager& FManager;
    TXLSStream FStream;
    std::vector<QString> FStrings;     // file SST in order
    std::vector<int> FModelToFileSST;   // model SST position -> file index, -1 while unseen
    QHash<QString, int> FTextToFileSST;
    uint32_t FStringUses = 0;
    std::vector<int> FXFMap; // model XF -> file XF
    // The sheet's INDEX: where it stands, and what it points at.
    qint64 FIndexAt = -1;
    qint64 FDefColWidthAt = 0;
    int FFirstRow = 0, FRowEnd = 0;
    std::vector<uint32_t> FDbCells;
    void WriteIndex(TXc12DataWorksheet& ws);
    void PatchIndex();
};
