#pragma once
// The workbook as the rest of the program sees it: an ordered list of
// worksheets over the model's worksheets, with cells addressed by 0-based
// column and row. Sheet operations are mirrored on the BIFF root while the
// workbook is an .xls workbook.
#include "spreadsheet/model/Xc12Manager.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TBIFF5;
class TXLSWorkbook;
struct TXLSFormulaContext;

class TXLSWorksheet {
public:
    TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& sheet);

    int Index() const { return FSheet.Index; }
    QString Name() const { return FSheet.Name; }
    // Cut to 31 characters; a name that exists (any case) warns and changes nothing.
    void SetName(const QString& value);

    QString AsString(int col, int row);
    QString AsFmtString(int col, int row);
    QVariant AsVariant(int col, int row);
    void SetAsString(int col, int row, const QString& value);
    void SetAsFloat(int col, int row, double value);
    // The formula text of a formula cell, without "="; raises "Cell is
    // missing/is of wrong type" for any other cell, and names the cell when
    // its tokens do not decode.
    QString AsFormula(int col, int row);
    // A formula held as text (a leading "=" is dropped), with no result until
    // a program calculates it; it is compiled when the workbook is written as
    // .xls. The cell keeps its style, or gets the column's or row's.
    void SetAsFormula(int col, int row, const QString& formula);
    // Turns the text formulas of the sheet into tokens; those that do not
    // compile stay text.
    void CompileFormulas();

    // The used area of the non-blank cells, stored in the model sheet; the
    // number of those cells.
    qint64 CalcDimensions();
    // The used area of every stored cell, blank ones included.
    void RecalcDimension();
    int GetLastCol() const { return FSheet.GetDimension().Col2; }
    int GetLastRow() const { return FSheet.GetDimension().Row2; }
    bool IsEmpty();
    // The style a value written into an empty cell gets: its column's, else its row's.
    int DefaultCellStyle(int col, int row);

    TXc12DataWorksheet& ModelSheet() { return FSheet; }

private:
    QString FormatNumber(double value, int xf);

    TXLSWorkbook& FWorkbook;
    TXc12DataWorksheet& FSheet;
};

class TXLSWorkbook {
public:
    explicit TXLSWorkbook(TXc12Manager& manager);
    virtual ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    int GetCount() const { return int(FSheets.size()); }
    // Raises for an index outside the list.
    TXLSWorksheet& Items(int index) const;
    TXLSWorksheet& Sheets(int index) const { return Items(index); }
    // Compared without regard to the case of A to Z only.
    TXLSWorksheet* Find(const QString& name) const;
    TXLSWorksheet& Add();
    void Insert(int index, int count);
    void Delete(int index, int count);
    // An empty sheet takes the place of the sheet at index, with the given
    // name (cut to 31 characters; empty keeps the old one); references to that
    // sheet (formulas, defined names, print areas) stay on it, since it keeps
    // its position.
    TXLSWorksheet& Replace(int index, const QString& name = QString());
    QString UniqueSheetName() const;
    // Shifts the sheet references of every formula held as tokens, of the
    // defined names and of the kept references for Delta sheets inserted at
    // Index (Delta > 0) or -Delta sheets deleted there. A reference to a
    // deleted sheet becomes #REF!; a name local to it is removed.
    void AdjustSheetRefs(int index, int delta);

    // Compiles the text formulas of every sheet into tokens.
    void CompileFormulas();
    bool FormulasCompiled() const { return FFormulasCompiled; }
    // Names of sheets, defined names and kept references for the formulas of a sheet.
    TXLSFormulaContext FormulaContext(int sheet, int col = 0, int row = 0);
    // The text of held tokens of a sheet; raises when they do not decode.
    QString DecodeHeld(const QByteArray& held, int sheet);

    // While true, AsString and AsFmtString of formula cells give their formula text.
    bool ShowFormulas = false;

    void BuildSheetList();
    void ClearSheets();
    void RecalcDimensions();
    void PrepareWrite();

    TXc12Manager& Manager() { return FManager; }
    TBIFF5* Biff() const { return FBiff.get(); }
    // Warnings (code, text) of the workbook; a warning never raises.
    std::function<void(int, const QString&)> OnWarning;
    void Warning(int code, const QString& text);

protected:
    TXc12Manager& FManager;
    std::unique_ptr<TBIFF5> FBiff;

private:
    // Text formulas and text defined names lose the sheets [index, index + count)
    // of oldNames: their references follow the sheets by name, or become #REF!.
    void RewriteTextRefs(const QStringList& oldNames, int index, int count);

    std::vector<std::unique_ptr<TXLSWorksheet>> FSheets;
    bool FFormulasCompiled = false;
};
