#pragma once
// The workbook part's records copied field by field between the element
// classes and the workbook model: file version and sharing, properties,
// protection, views, function groups, calculation, custom views, pivot
// caches, smart tags, web publishing and file recovery.
class TCT_Workbook;
class TXc12DataWorkbook;

namespace XLSXWorkbookRecords {
// Into the model; the sheet list and defined names are read apart.
void Read(const TCT_Workbook& element, TXc12DataWorkbook& workbook);
// Onto the element: single records over what the element holds already
// (attributes the model lacks stay as read), lists made afresh.
void Write(const TXc12DataWorkbook& workbook, int sheetCount, TCT_Workbook& element);
}  // namespace XLSXWorkbookRecords
