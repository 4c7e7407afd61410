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
class TXLSFormulaHandler;
class TXLSWorkbook;
struct TXLSFormulaContext;
class TXLSCell;
class TXLSCmdFormat;
class TXLSColumns;
class TXLSComments;
class TXLSFormattedCell;
class TXLSOptionsDialog;
class TXLSPane;
class TXLSPrintSettings;
class TXLSRange;
class TXLSRows;
class TXLSSelectedAreas;
class TXLSSheetProtection;
class TXLSWorkbookData;
class TXLSNames;
class TXLSMergedCells;
class TXLSHyperlinks;
class TXLSDataValidations;
class TXLSConditionalFormats;
class TXLSAutofilter;
struct TXLSPicture;
struct TXLSBiffBlip;

// The text of a cell's number: the general form (at most 15 significant
// digits, the user's decimal separator), a boolean's TRUE or FALSE, and a
// number as the cell format's number format shows it (the built-in date and
// time ids in the user's short date and long time).
QString XLSGeneralNumber(double value);
// The General text where its fifteen digits read back as the same double,
// else the shortest text that does (a workbook or database keeps the value).
QString XLSExactGeneralNumber(double value);
QString XLSBooleanText(bool value);
QString FormatCellNumber(const TXc12Manager& manager, const TXc12XF* xf, double value);
// The code the built-in date and time ids 14, 20 and 22 are shown with (for
// 22 and a whole day, the date alone); empty for any other id.
QString XLSBuiltInDateCode(int id, bool wholeDay = false);
// Whether two sheet names are one, ASCII letters compared without case.
bool XLSSameSheetName(const QString& a, const QString& b);

// A worksheet of the workbook; Index is its position in the workbook's list.
class TXLSWorksheet : public TIndexObject {
public:
    TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& sheet);
    ~TXLSWorksheet() override;
    TXLSWorksheet(const TXLSWorksheet&) = delete;
    TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;

    QString GetName() const { return FSheet.Name; }
    // Cut to 31 characters; a name that exists (any case) warns and changes nothing.
    void SetName(const QString& value);

    QString GetAsString(int col, int row);
    QString GetAsFmtString(int col, int row);
    QVariant GetAsVariant(int col, int row);
    void SetAsString(int col, int row, const QString& value);
    void SetAsFloat(int col, int row, double value);
    // An error value; the cell gets the column's or row's style when new.
    void SetAsError(int col, int row, TXc12CellError value);
    // The error of an error cell or error formula; errUnknown for any other cell.
    TXc12CellError AsError(int col, int row);
    // The formula text of a formula cell, without "="; raises "Cell is
    // missing/is of wrong type" for any other cell, and names the cell when
    // its tokens do not decode.
    QString GetAsFormula(int col, int row);
    // A formula held as text (a leading "=" is dropped), with no result until
    // a program calculates it; it is compiled when the workbook is written as
    // .xls. The cell keeps its style, or gets the column's or row's.
    void SetAsFormula(int col, int row, const QString& formula);
    // Turns the text formulas of the sheet into tokens; those that do not
    // compile stay text.
    void CompileFormulas();
    // Once the model is loaded: an .xls sheet takes the notes and pictures of
    // its drawing records into its comments and drawing; blips is the
    // workbook's picture store.
    void AfterLoad(const std::vector<TXLSBiffBlip>& blips);

    // The used area of the non-blank cells, stored in the model sheet; the
    // number of those cells.
    qint64 CalcDimensions();
    // The used area of every stored cell, blank ones included.
    void RecalcDimension();
    // The last row with a cell that holds a value (a blank cell holds only its
    // style); -1 when there is none.
    int LastValueRow();
    int GetLastCol() const { return FSheet.GetDimension().Col2; }
    int GetLastRow() const { return FSheet.GetDimension().Row2; }
    bool IsEmpty();
    // The style a value written into an empty cell gets: its column's, else its row's.
    int DefaultCellStyle(int col, int row);

    TXc12DataWorksheet& ModelSheet() { return FSheet; }
    TXc12Manager& Manager();

    // The companions: style of rows, columns and cells (each a single object
    // positioned by the access), print settings, pane, protection,
    // selection, comments and a range.
    TXLSRows& Rows() { return *FRows; }
    TXLSColumns& Columns() { return *FColumns; }
    TXLSCell& Cell(int col, int row);
    TXLSFormattedCell& FormattedCell() { return *FFormattedCell; }
    TXLSPrintSettings& PrintSettings() { return *FPrintSettings; }
    TXLSPane& Pane() { return *FPane; }
    TXLSSheetProtection& Protection() { return *FProtection; }
    TXLSSelectedAreas& SelectedAreas() { return *FSelectedAreas; }
    TCellAreas& CellAreas() { return *FCellAreas; }
    TXLSComments& Comments() { return *FComments; }
    TXLSRange& Range(int col1, int row1, int col2, int row2);
    // The sheet's lists as the workbook's class factory made them. An .xls
    // workbook is written with merged cells and hyperlinks (web addresses and
    // places in the workbook) only: its writer refuses a sheet whose
    // validations, conditional formats or filter were set here.
    TXLSMergedCells& MergedCells();
    TXLSHyperlinks& Hyperlinks();
    TXLSDataValidations& Validations();
    TXLSConditionalFormats& ConditionalFormats();
    TXLSAutofilter& Autofilter();
    // Places a PNG or JPEG picture on the sheet (the workbook decides whether it can).
    bool InsertPicture(const TXLSPicture& picture);
    // The pictures of the sheet: those placed and, after an .xls load, those of its file.
    TXPGDocXLSXDrawing& GetDrawing() { return FSheet.Drawing(); }
    // The model sheet (TXc12DataWorksheet), the selected areas (TCellAreas),
    // the columns (TXLSColumns) or the rows (TXLSRows); nullptr for any other
    // class. ObjectOfClass<T>() asks for T.
    void* GetObjectOfClass(const std::type_info& cls);
    using TIndexObject::ObjectOfClass;
    void* ObjectOfClass(const std::type_info& cls) override { return GetObjectOfClass(cls); }

private:
    QString FormatNumber(double value, int xf);
    TCellAreas* SelectedCellAreas();

    TXLSWorkbook& FWorkbook;
    TXc12DataWorksheet& FSheet;
    std::unique_ptr<TXLSRows> FRows;
    std::unique_ptr<TXLSColumns> FColumns;
    std::unique_ptr<TXLSComments> FComments;
    std::unique_ptr<TXLSPrintSettings> FPrintSettings;
    std::unique_ptr<TXLSPane> FPane;
    std::unique_ptr<TXLSSheetProtection> FProtection;
    std::unique_ptr<TXLSSelectedAreas> FSelectedAreas;
    std::unique_ptr<TCellAreas> FCellAreas;
    std::unique_ptr<TXLSCell> FCell;
    std::unique_ptr<TXLSFormattedCell> FFormattedCell;
    std::unique_ptr<TXLSRange> FRange;
};

class TXLSWorkbook {
public:
    explicit TXLSWorkbook(TXc12Manager& manager);
    virtual ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    int GetCount() const { return FSheets.Count(); }
    // Raises for an index outside the list.
    TXLSWorksheet& GetItems(int index) const;
    TXLSWorksheet& Sheets(int index) const { return GetItems(index); }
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
    // What the sheet of that name is when it can hold no cells: "chart sheet",
    // "dialog sheet", "macro sheet" or "VB module"; empty for a worksheet and
    // for a name that no sheet has.
    QString CelllessSheetKind(const QString& name) const;
    // An empty worksheet of that name takes the place of the chart sheet,
    // macro sheet or module of that name that an .xls file held; its index,
    // -1 when there is no such sheet.
    int ReplaceKeptSheet(const QString& name);
    // Shifts the sheet references of every formula held as tokens, of the
    // defined names and of the kept references for Delta sheets inserted at
    // Index (Delta > 0) or -Delta sheets deleted there. A reference to a
    // deleted sheet becomes #REF!; a name local to it is removed.
    void AdjustSheetRefs(int index, int delta);
    // A reference to a range of this workbook's sheets ("First:Last") that a
    // sheet inserted at index would fall inside, so that the formulas using
    // it would take that sheet in; empty when there is none.
    QString SheetRangeAround(int index);

    // Compiles the text formulas of every sheet into tokens.
    void CompileFormulas();
    bool FormulasCompiled() const { return FFormulasCompiled; }
    // Names of sheets, defined names and kept references for the formulas of a sheet.
    TXLSFormulaContext FormulaContext(int sheet, int col = 0, int row = 0);
    // The text of held tokens of a sheet; raises when they do not decode.
    QString DecodeHeld(const QByteArray& held, int sheet);
    // A link to another workbook with these sheets, as external link n (its
    // number, from 1): formulas name its sheets as "[n]Sheet!A1" or
    // "'[n]My sheet'!A1" (on an .xls also "[file name]Sheet!A1"). An .xls
    // workbook saves it as a SUPBOOK with the values the link caches.
    int AddExternalBook(const QString& path, const QStringList& sheetNames);

    // While true, AsString and AsFmtString of formula cells give their formula text.
    bool ShowFormulas = false;

    // The worksheet objects over the model's sheets once it is loaded, each
    // taking up what its sheet's drawing holds.
    void BuildSheetList();
    void ClearSheets();
    void RecalcDimensions();
    void PrepareWrite();

    TXc12Manager& Manager() { return FManager; }
    TBIFF5* Biff() const { return FBiff.get(); }
    TXLSCmdFormat& CmdFormat() { return *FCmdFormat; }
    TXLSOptionsDialog& Options() { return *FOptions; }
    TXLSWorkbookData& WorkbookData() { return *FWorkbookData; }
    TXc12DefinedNames& GetNames() { return FManager.Workbook().DefinedNames(); }
    // The defined names with the operations of the workbook interface; raises
    // when the model was made by another factory than the workbook layer's.
    TXLSNames& Names();
    // Places a picture on the sheet at index; false when the workbook's
    // format can not carry it.
    virtual bool InsertPicture(const TXLSPicture& picture, int sheet);
    // Warnings (code, text) of the workbook; a warning never raises.
    std::function<void(int, const QString&)> OnWarning;
    void Warning(int code, const QString& text);
    // A sheet renamed: the validation and conditional-format formulas follow it.
    void SheetRenamed(const QString& oldName, const QString& newName);

protected:
    // The companions over the model's workbook parts; the component calls it
    // once it has made the model.
    void InitWorkbook();
    // The worksheet objects over the model's sheets, as they are: after a
    // read that failed part way.
    void BuildSheetObjects();
    // The references of the BIFF root's formulas, or those held since it was
    // dropped (an .xls switched to .xlsx keeps its tokens); nullptr for none.
    const TXLSFormulaHandler* KeptRefs() const;
    // Takes the BIFF root's references before the root is dropped; none without one.
    void HoldKeptRefs();

    TXc12Manager& FManager;
    std::unique_ptr<TBIFF5> FBiff;
    std::unique_ptr<TXLSFormulaHandler> FHeldRefs;

private:
    // A worksheet object over a model sheet, appended to the list.
    TXLSWorksheet& AddSheetObject(TXc12DataWorksheet& sheet);
    // The workbook's sheet entries (each sheet's visibility) follow the sheets
    // while there is one for each.
    bool SheetEntriesInStep() const;
    void InsertSheetEntry(int index);
    // What FormulaContext gives for a sheet reference, and for the names of
    // other workbooks (NameXText and NameXRef).
    QString ContextSheetName(int ref) const;
    QString ContextNameXText(int ref, int index) const;
    bool ContextNameXRef(const QString& bookText, const QString& name, int& ref, int& index);
    // Text formulas and text defined names lose the sheets [index, index + count)
    // of oldNames: their references follow the sheets by name, or become #REF!.
    void RewriteTextRefs(const QStringList& oldNames, int index, int count);
    // The names of the tables of the sheets [index, index + count).
    QStringList TableNamesOf(int index, int count) const;
    // References to the tables, gone with their sheets, become #REF!.
    void DropTableRefs(QStringList tables);
    // Every formula held as text (of cells, defined names, validations,
    // conditional formats and table columns) passed through change; a changed
    // text is stored.
    void ChangeFormulaTexts(const std::function<QString(const QString&)>& change);
    // The sheet references of the formulas held as text (RewriteSheetRefs).
    void RewriteSheetRefTexts(const std::function<bool(QString& first, QString& last)>& sheets);

    TIndexObjectList<TXLSWorksheet> FSheets;
    bool FFormulasCompiled = false;
    std::unique_ptr<TXLSOptionsDialog> FOptions;
    std::unique_ptr<TXLSWorkbookData> FWorkbookData;
    std::unique_ptr<TXLSCmdFormat> FCmdFormat;
};
