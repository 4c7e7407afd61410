/*
 * Puts a working layer over the workbook model: cells are read and set as text, numbers, errors
 * and formulas, and sheets are added, inserted, replaced, deleted and renamed. A worksheet object
 * wraps one model sheet; the workbook keeps these wrappers in step with the manager's worksheets
 * and, when there is one, the BIFF workbook's sheets, so that one index fits all three lists.
 * Formulas are held as text or as compiled tokens, and a rename or delete rewrites the sheet names
 * in the text ones. Reading and storing a formula go through one helper per cell store, so its
 * contents last only until the next load. InitWorkbook has to run before ClearSheets and
 * PrepareWrite, which use the options object it makes.
 */
#include "spreadsheet/excel/XLSSheetData5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSBiffDrawings5.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"
#include "spreadsheet/xls/XLSFormulaWorkbook5.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace {

// SetName and Replace cut a longer name to this length instead of refusing it.
constexpr int MaxSheetName = 31;

// Folds just a to z, by subtracting 32 (97 for "a" becomes 65 for "A"), so "Data" equals "DATA"
// while "é" and "É" stay different.
bool SameAsciiCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// A cell formula held as text (normal or array).
struct TTextFormula {
    // The position is kept rather than the cell item, because an item found earlier no longer fits
    // once the cell's record has been changed.
    int Col, Row;
    QString Text;
};

// The text formulas of a sheet, collected before any is stored again: storing
// a formula changes its cell's record.
std::vector<TTextFormula> TextFormulas(TXLSCellMMU& cells) {
    std::vector<TTextFormula> found;
    if (!cells.BeginIterate(0))
        return found;
    while (cells.Next()) {
        const TXLSCellItem item = cells.CurrentCell();
        // The formula cell types stand from xctFloatFormula upwards, so one comparison drops plain
        // values. Compiled formulas are passed over too: they are tokens, not text.
        if (TXLSCellMMU::GetCellType(item) < xctFloatFormula || cells.IsFormulaCompiled(item))
            continue;
        cells.LoadFormula(item);  // for its form
        const TXLSFormulaHelper& h = cells.FormulaHelper();
        // Other forms, such as the members of an array area, lean on an anchor cell and have no
        // text of their own to collect.
        if (h.Form == xcftNormal || h.Form == xcftArray)
            found.push_back({cells.CurrentCol(), cells.CurrentRow(), cells.GetFormulaText(item)});
    }
    return found;
}

}  // namespace

// Gives other files the same name rule that Find and the reference rewriting use here.
bool XLSSameSheetName(const QString& a, const QString& b) { return SameAsciiCase(a, b); }

// Builds the helpers around the model sheet. The style context holds plain pointers into the
// workbook's style sheet, and the helpers refer to parts of the model sheet, so both must outlive
// this object; the workbook therefore deletes a wrapper before its model sheet.
TXLSWorksheet::TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& sheet) : FWorkbook(workbook), FSheet(sheet) {
    Index = sheet.Index;
    TXc12DataStyleSheet& styles = workbook.Manager().StyleSheet();
    const TXLSStyleContext context{&styles.XFs(), &styles.XFEditor()};
    FRows = std::make_unique<TXLSRows>(FSheet.Cells(), context);
    FColumns = std::make_unique<TXLSColumns>(FSheet.Columns(), context, this);
    // A handler that does nothing, so that OnChange has a target before a caller sets its own.
    FColumns->OnChange = [](int, int) {};
    FComments = std::make_unique<TXLSComments>(FSheet.Comments());
    FPrintSettings = std::make_unique<TXLSPrintSettings>(FSheet, workbook.GetNames());
    // The pane stands over the first sheet view, which the model sheet gets when it has none.
    if (FSheet.SheetViews().Count() == 0)
        FSheet.AddSheetView();
    FPane = std::make_unique<TXLSPane>(*FSheet.SheetViews().GetItems(0));
    FProtection = std::make_unique<TXLSSheetProtection>(FSheet.SheetProtection());
    FSelectedAreas = std::make_unique<TXLSSelectedAreas>();
    FCellAreas = std::make_unique<TCellAreas>();
    FCell = std::make_unique<TXLSCell>(context, FSheet.Cells());
    FFormattedCell = std::make_unique<TXLSFormattedCell>(*this);
    FRange = std::make_unique<TXLSRange>(*this);
    // A page setup without a paper code: the paper its measures name, else the default.
    if (FPrintSettings->GetPaperSize() == 0) {
        const TXc12PageSetup& setup = FSheet.PageSetup();
        // Height goes in before width; a result of 0 means that the measures name no paper.
        const int measured = Xc12PaperSizeFromMeasures(setup.PaperHeight, setup.PaperWidth);
        FPrintSettings->SetPaperSize(measured != 0 ? measured : workbook.Manager().DefaultPaperSize);
    }
}

// Defined here, where the helper classes' headers are included: unique_ptr needs the complete type
// to destroy what it holds.
TXLSWorksheet::~TXLSWorksheet() = default;

TXc12Manager& TXLSWorksheet::Manager() { return FWorkbook.Manager(); }

// Positions are zero-based and both limits are inclusive, while the message counts from one:
// Cell(-1, 0) reports column 0, row 1. The sheet has a single cell object that a call moves, so a
// reference kept from an earlier call then stands at the new position.
TXLSCell& TXLSWorksheet::Cell(int col, int row) {
    if (col < 0 || row < 0 || col > XLSMaxCol || row > XLSMaxRow)
        throw Exception(
            QStringLiteral("Column %1, row %2 is not on sheet \"%3\"").arg(col + 1).arg(row + 1).arg(GetName()));
    FCell->Position(col, row);
    return *FCell;
}

// As with Cell, the one range object is moved by the call; two ranges of a sheet can not be held
// side by side through this method.
TXLSRange& TXLSWorksheet::Range(int col1, int row1, int col2, int row2) { return FRange->Area(col1, row1, col2, row2); }

namespace {

// The workbook layer's object the class factory made for a model list.
template <class T, class M>
T& FactoryMade(M& made, const char* what) {
    // The pointer form of dynamic_cast gives null on a mismatch, where the reference form would
    // throw std::bad_cast; that leaves room for a message that tells which list is concerned.
    if (auto* p = dynamic_cast<T*>(&made))
        return *p;
    throw Exception(QStringLiteral("The %1 of this workbook were not made by the workbook's class factory")
                        .arg(QLatin1String(what)));
}

}  // namespace

// The model sheet owns the list; the caller gets that same object under its workbook layer type,
// so changes made through it are changes to the model.
TXLSMergedCells& TXLSWorksheet::MergedCells() {
    return FactoryMade<TXLSMergedCells>(FSheet.MergedCells(), "merged cells");
}

TXLSHyperlinks& TXLSWorksheet::Hyperlinks() { return FactoryMade<TXLSHyperlinks>(FSheet.Hyperlinks(), "hyperlinks"); }

TXLSDataValidations& TXLSWorksheet::Validations() {
    return FactoryMade<TXLSDataValidations>(FSheet.DataValidations(), "data validations");
}

TXLSConditionalFormats& TXLSWorksheet::ConditionalFormats() {
    return FactoryMade<TXLSConditionalFormats>(FSheet.ConditionalFormats(), "conditional formats");
}

TXLSAutofilter& TXLSWorksheet::Autofilter() { return FactoryMade<TXLSAutofilter>(FSheet.AutoFilter(), "filters"); }

TXLSNames& TXLSWorkbook::Names() { return FactoryMade<TXLSNames>(GetNames(), "defined names"); }

bool TXLSWorksheet::InsertPicture(const TXLSPicture& picture) { return FWorkbook.InsertPicture(picture, Index); }

TCellAreas* TXLSWorksheet::SelectedCellAreas() { return FSelectedAreas.get(); }

// The result has lost its type, so the caller must cast it back to exactly the class asked for. A
// class that is not listed gives null.
void* TXLSWorksheet::GetObjectOfClass(const std::type_info& cls) {
    if (cls == typeid(TXc12DataWorksheet))
        return static_cast<TXc12DataWorksheet*>(&FSheet);
    // SelectedCellAreas returns a TCellAreas pointer, so the step from the derived class to its
    // base is done before the address becomes a void pointer.
    if (cls == typeid(TCellAreas))
        return SelectedCellAreas();
    if (cls == typeid(TXLSColumns))
        return FColumns.get();
    if (cls == typeid(TXLSRows))
        return FRows.get();
    return nullptr;
}

// The name is cut first and looked up after that, so two long names that differ only past the 31st
// character count as the same. A name already in use gives warning 3003 and leaves the sheet as it
// was; nothing is raised.
void TXLSWorksheet::SetName(const QString& value) {
    const QString name = value.left(MaxSheetName);
    if (FWorkbook.Manager().Worksheets().Find(name) >= 0) {
        FWorkbook.Warning(3003, QStringLiteral("There is allready a sheet with name \"%1\"").arg(name));
        return;
    }
    // Kept for SheetRenamed, since the formula texts still spell the old name at this point.
    const QString old = FSheet.Name;
    FSheet.Name = name;
    // The BIFF workbook may be absent or have fewer sheets than the model, so the index is checked
    // before its copy of the name is changed.
    if (TBIFF5* biff = FWorkbook.Biff(); biff && FSheet.Index < biff->SheetCount())
        biff->GetSheet(FSheet.Index).AssignName(name);
    FWorkbook.SheetRenamed(old, name);
}

// Numbers come out in General form, whatever the cell's number format; GetAsFmtString applies the
// format. A missing or blank cell gives an empty string.
QString TXLSWorksheet::GetAsString(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return {};
    // With ShowFormulas on, the formula text takes the place of the result for the whole range of
    // formula types.
    if (FWorkbook.ShowFormulas && TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
        return GetAsFormula(col, row);
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctBoolean: return XLSBooleanText(TXLSCellMMU::GetBoolean(item));
    case xctBooleanFormula: return XLSBooleanText(TXLSCellMMU::GetFormulaBoolean(item));
    case xctError: return CellErrorToErrorText(TXLSCellMMU::GetError(item));
    case xctErrorFormula: return CellErrorToErrorText(TXLSCellMMU::GetFormulaError(item));
    case xctString: return FSheet.Cells().GetSSTText(item);
    case xctStringFormula: return TXLSCellMMU::GetFormulaString(item);
    case xctFloat: return XLSGeneralNumber(TXLSCellMMU::GetFloat(item));
    case xctFloatFormula: return XLSGeneralNumber(TXLSCellMMU::GetFormulaFloat(item));
    default: return {};
    }
}

// Only floating point values, plain or from a formula, depend on the number format here; the rest
// is passed on to GetAsString.
QString TXLSWorksheet::GetAsFmtString(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return {};
    if (FWorkbook.ShowFormulas && TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
        return GetAsFormula(col, row);
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctFloat: return FormatNumber(TXLSCellMMU::GetFloat(item), TXLSCellMMU::GetXFIndex(item));
    case xctFloatFormula: return FormatNumber(TXLSCellMMU::GetFormulaFloat(item), TXLSCellMMU::GetXFIndex(item));
    default: return GetAsString(col, row);
    }
}

// A missing or blank cell gives the number 0, not an invalid variant. Errors and strings come back
// as text, so a caller has to look at the variant's type before calculating with it.
QVariant TXLSWorksheet::GetAsVariant(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return QVariant(0);
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctBoolean: return TXLSCellMMU::GetBoolean(item);
    case xctBooleanFormula: return TXLSCellMMU::GetFormulaBoolean(item);
    case xctFloat: return TXLSCellMMU::GetFloat(item);
    case xctFloatFormula: return TXLSCellMMU::GetFormulaFloat(item);
    case xctNone:
    case xctBlank: return QVariant(0);
    // Because this goes through GetAsString, a string or error formula gives its formula text
    // while ShowFormulas is on, whereas the number and boolean formulas above still give their
    // results.
    default: return GetAsString(col, row);
    }
}

// An index outside the XF list is passed on as a null format instead of being looked up in the
// list.
QString TXLSWorksheet::FormatNumber(double value, int xf) {
    TXc12XFs& xfs = FWorkbook.Manager().StyleSheet().XFs();
    return FormatCellNumber(FWorkbook.Manager(), xf >= 0 && xf < xfs.Count() ? xfs.GetItems(xf) : nullptr, value);
}

// Finds the style a new cell takes from its surroundings: the column's goes before the row's, and
// 0 is the default. With column style 5 and row style 7 the result is 5; with a default column it
// is 7.
int TXLSWorksheet::DefaultCellStyle(int col, int row) {
    // A position outside the sheet is left to the cell store to refuse.
    if (col >= 0 && col <= XLSMaxCol) {
        const TXLSColumn& column = FColumns->GetItems(col);
        if (!column.XF()->IsDefault())
            return column.XFIndex();
    }
    // A row without a record gives null here and so has no style to offer.
    if (const uint8_t* rec = FSheet.Cells().GetRowRecord(row)) {
        const int xf = ReadRowRecord(rec).Style;
        if (xf != 0)
            return xf;
    }
    return 0;
}

// Hands the store the column's or row's style along with the text. What the cell held before is
// not looked at here, unlike in SetAsError.
void TXLSWorksheet::SetAsString(int col, int row, const QString& value) {
    FSheet.Cells().SetString(col, row, value, DefaultCellStyle(col, row));
}

void TXLSWorksheet::SetAsFloat(int col, int row, double value) {
    FSheet.Cells().SetFloat(col, row, value, DefaultCellStyle(col, row));
}

// Replaces the cell with an error value. A style other than 0 that the cell already has wins over
// the column's or row's; a cell of style 0 in a column of style 5 ends up with 5. A formula cell
// raises before anything is changed.
void TXLSWorksheet::SetAsError(int col, int row, TXc12CellError value) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
    int xf = DefaultCellStyle(col, row);
    if (cells.FindCell(col, row, item)) {
        if (TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
            throw Exception(QStringLiteral("Cell %1 of sheet \"%2\" holds a formula; its result is not set by hand")
                                .arg(ColRowToRefStr(col, row), GetName()));
        const int old = TXLSCellMMU::GetXFIndex(item);
        if (old != 0)
            xf = old;
        // The old cell goes first: it gives back its style and string uses.
        cells.DeleteCell(col, row);
    }
    cells.SetError(col, row, xf, int(value));
}

// errUnknown stands for a missing cell as well as for one that holds no error, so a caller can not
// tell the two apart.
TXc12CellError TXLSWorksheet::AsError(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return errUnknown;
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctError: return TXc12CellError(TXLSCellMMU::GetError(item));
    case xctErrorFormula: return TXc12CellError(TXLSCellMMU::GetFormulaError(item));
    default: return errUnknown;
    }
}

// Gives the formula without a leading "=" when it is held as text, and decodes the tokens when it
// is compiled. A cell without a formula raises, so callers check the cell type first, as
// GetAsString does.
QString TXLSWorksheet::GetAsFormula(int col, int row) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
    if (!cells.FindCell(col, row, item) || TXLSCellMMU::GetCellType(item) < xctFloatFormula)
        throw Exception(QStringLiteral("Cell is missing/is of wrong type"));
    cells.LoadFormula(item);
    const TXLSFormulaHelper& h = cells.FormulaHelper();
    if (h.Form != xcftNormal && h.Form != xcftArray) {
        // A member of an array or data-table area shows its anchor's formula.
        TXLSCellItem anchor;
        // Copied out of the helper, which the call for the anchor below loads again with another
        // formula.
        const int ac = h.AnchorCol, ar = h.AnchorRow;
        // The test for the cell being its own anchor keeps the call below from repeating itself
        // without end. In that case, for a data table, and for an anchor that does not exist, the
        // result is empty.
        if (h.Form == xcftDataTable || (ac == col && ar == row) || !cells.FindCell(ac, ar, anchor))
            return QString();
        return GetAsFormula(ac, ar);
    }
    // No tokens means that the formula is still text; the link indexes in it are expanded through
    // the workbook's external links.
    if (!h.HasPtgs())
        return ExpandLinkIndex(h.Formula.startsWith(u'=') ? h.Formula.mid(1) : h.Formula, FWorkbook.Manager().XLinks());
    // This constructor copies the bytes, so decoding does not depend on the helper's buffer
    // staying as it is.
    const QByteArray held(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
    try {
        return FWorkbook.DecodeHeld(held, Index);
    } catch (const Exception& e) {
        // Raised again with the cell and sheet added, which the decoder's own message need not
        // contain.
        throw Exception(QStringLiteral("The formula of cell %1 of sheet \"%2\" can not be shown: %3")
                            .arg(ColRowToRefStr(col, row), GetName(), e.Message()));
    }
}

// Stores the formula as text; CompileFormulas turns it into tokens later. The style is chosen as
// in SetAsError: the cell's own unless that is 0, then the column's or row's.
void TXLSWorksheet::SetAsFormula(int col, int row, const QString& formula) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
    // -1 marks that there is no old style or string to give back. An old style 0 still counts as a
    // use, which is why the release below tests for 0 and above while the choice of style tests
    // for above 0.
    int xf = DefaultCellStyle(col, row), old = -1, sst = -1;
    if (cells.FindCell(col, row, item)) {
        // The cell's own style stays; its old style and string lose a use.
        old = TXLSCellMMU::GetXFIndex(item);
        if (old > 0)
            xf = old;
        if (TXLSCellMMU::GetCellType(item) == xctString)
            sst = TXLSCellMMU::GetSSTIndex(item);
    }
    TXLSFormulaHelper& h = cells.FormulaHelper();
    // The helper still holds whatever formula was loaded or stored last; without the clearing, its
    // form or tokens could end up in this cell.
    h.Clear();
    h.Col = col;
    h.Row = row;
    h.Style = xf;
    // "=A1+1" and "A1+1" are stored alike, as "A1+1".
    h.Formula = formula.startsWith(u'=') ? formula.mid(1) : formula;
    // The result is empty text to begin with, as nothing is calculated here.
    h.SetStringResult(QString());
    cells.StoreFormula();
    // Done after the store, so that a style the cell keeps is not given up before its new record
    // exists.
    if (old >= 0)
        FWorkbook.Manager().StyleSheet().XFEditor().ReleaseXFIndex(old);
    if (sst >= 0)
        FWorkbook.Manager().SST().Release(sst);
}

// Turns the sheet's text formulas into tokens. One that does not compile is left as text without a
// warning, and GetAsFormula can still show it.
void TXLSWorksheet::CompileFormulas() {
    TXLSCellMMU& cells = FSheet.Cells();
    for (const TTextFormula& p : TextFormulas(cells)) {
        if (p.Text.isEmpty())
            continue;
        QByteArray tokens, extra;
        // The context carries the cell's position as well as the sheet.
        if (!CompileFormula(p.Text, Index, FWorkbook.FormulaContext(Index, p.Col, p.Row), tokens, extra))
            continue;
        const QByteArray held = NameFormulaHeld(tokens, extra);
        TXLSCellItem item;
        // Looked up anew, because the list was collected before the loop began changing cell
        // records.
        if (cells.FindCell(p.Col, p.Row, item))
            cells.SetCompiledFormula(p.Col, p.Row, item, reinterpret_cast<const uint8_t*>(held.constData()),
                                     int(held.size()));
    }
}

// Sets the sheet's dimension to the smallest area around its non-blank cells and returns their
// number. Values at column 1, row 2 and column 4, row 7 with a blank cell at column 9, row 9 give
// columns 1 to 4, rows 2 to 7 and a count of 2. Without such a cell the bounds keep their starting
// values, with the first column and row above the last.
qint64 TXLSWorksheet::CalcDimensions() {
    qint64 count = 0;
    int c1 = std::numeric_limits<int>::max(), r1 = c1;
    int c2 = -2147483646, r2 = -2147483646;
    TXLSCellMMU& cells = FSheet.Cells();
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        bool any = false;
        // NextInRow works from the column cursor, so it is reset for the row before its cells are
        // read.
        cells.ResetColumnCursor();
        while (cells.NextInRow()) {
            if (TXLSCellMMU::GetCellType(cells.CurrentCell()) == xctBlank)
                continue;
            any = true;
            ++count;
            c1 = std::min(c1, cells.CurrentCol());
            c2 = std::max(c2, cells.CurrentCol());
        }
        // The row bounds move once per row, and a row of nothing but blank cells leaves them
        // alone.
        if (any) {
            r1 = std::min(r1, cells.CurrentRow());
            r2 = std::max(r2, cells.CurrentRow());
        }
    }
    TXLSCellArea area;
    area.Col1 = c1;
    area.Row1 = r1;
    area.Col2 = c2;
    area.Row2 = r2;
    FSheet.SetDimension(area);
    return count;
}

void TXLSWorksheet::RecalcDimension() { FSheet.Cells().CalcDimension(); }

// The zero-based row of the last cell that is not blank, or -1 when there is none. One such cell
// settles a row, so the inner loop stops there.
int TXLSWorksheet::LastValueRow() {
    int last = -1;
    TXLSCellMMU& cells = FSheet.Cells();
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        cells.ResetColumnCursor();
        while (cells.NextInRow())
            if (TXLSCellMMU::GetCellType(cells.CurrentCell()) != xctBlank) {
                last = cells.CurrentRow();
                break;
            }
    }
    return last;
}

// Unlike in LastValueRow, a blank cell that carries just a style counts here: a sheet of such
// cells is not empty although LastValueRow gives -1.
bool TXLSWorksheet::IsEmpty() {
    TXLSCellMMU& cells = FSheet.Cells();
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        cells.ResetColumnCursor();
        if (cells.NextInRow())
            return false;
    }
    return true;
}

TXLSWorkbook::TXLSWorkbook(TXc12Manager& manager) : FManager(manager) {}

// Drops the sheet wrappers and makes new option, data and format objects over the manager's
// present workbook and styles. References to the earlier ones end here.
void TXLSWorkbook::InitWorkbook() {
    FSheets.ClearItems();
    ShowFormulas = false;
    FOptions = std::make_unique<TXLSOptionsDialog>(FManager.Workbook());
    FWorkbookData = std::make_unique<TXLSWorkbookData>(FManager.Workbook());
    FCmdFormat = std::make_unique<TXLSCmdFormat>(FManager.StyleSheet());
}

// The answer at this level: no picture is placed, and false tells the caller so.
bool TXLSWorkbook::InsertPicture(const TXLSPicture&, int) { return false; }

TXLSWorkbook::~TXLSWorkbook() = default;

// Without a handler the warning is dropped, so the calling code must have left things in order by
// itself.
void TXLSWorkbook::Warning(int code, const QString& text) {
    if (OnWarning)
        OnWarning(code, text);
}

TXLSWorksheet& TXLSWorkbook::GetItems(int index) const {
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FSheets.GetItems(index);
}

// Null when no sheet has the name. Case is ignored for a to z only, as in SameAsciiCase.
TXLSWorksheet* TXLSWorkbook::Find(const QString& name) const {
    for (int i = 0; i < FSheets.Count(); ++i)
        if (SameAsciiCase(FSheets.GetItems(i)->GetName(), name))
            return FSheets.GetItems(i);
    return nullptr;
}

// Counting starts at the number of model sheets. Add and Insert call this after the model sheet is
// made but before its wrapper is, so the first sheet of an empty workbook becomes "Sheet1"; with a
// third sheet being added and "Sheet3" taken, the next try is "Sheet4". After 1001 names in use it
// raises.
QString TXLSWorkbook::UniqueSheetName() const {
    const int count = FManager.Worksheets().Count();
    for (int i = 0; i <= 1000; ++i) {
        const QString name = QStringLiteral("Sheet") + QString::number(i + count);
        if (!Find(name))
            return name;
    }
    throw Exception(QStringLiteral("Can not create unique worksheet name"));
}

namespace {
// The sheet of an .xls file, kept whole, whose name that is; -1 for none.
int KeptSheetOf(TBIFF5* biff, const QString& name) {
    // The loop condition tests the pointer, so a workbook without BIFF data gives -1.
    for (int i = 0; biff && i < biff->SheetCharts().Count(); ++i)
        if (SameAsciiCase(biff->SheetCharts().GetItems(i).Name, name))
            return i;
    return -1;
}
}  // namespace

// Tells what kind of sheet a name stands for when it is one without cells. An ordinary worksheet
// and an unknown name both give an empty string, so that result does not prove that the sheet
// exists.
QString TXLSWorkbook::CelllessSheetKind(const QString& name) const {
    if (TXLSWorksheet* s = Find(name)) {
        const TXc12DataWorksheet& ws = s->ModelSheet();
        return ws.IsChartsheet    ? QStringLiteral("chart sheet")
               : ws.IsDialogsheet ? QStringLiteral("dialog sheet")
                                  : QString();
    }
    const int kept = KeptSheetOf(FBiff.get(), name);
    if (kept < 0)
        return {};
    // The sheet type of the file's sheet list.
    switch (FBiff->SheetCharts().GetItems(kept).Type) {
    case 1: return QStringLiteral("macro sheet");
    case 6: return QStringLiteral("VB module");
    default: return QStringLiteral("chart sheet");
    }
}

// Puts an empty worksheet in the place of a kept sheet and returns its index, or -1 when no kept
// sheet has the name.
int TXLSWorkbook::ReplaceKeptSheet(const QString& name) {
    const int kept = KeptSheetOf(FBiff.get(), name);
    if (kept < 0)
        return -1;
    // The worksheets in front of it among the file's sheets stay in front.
    const int tab = FBiff->SheetCharts().GetItems(kept).TabIndex;
    int index = 0;
    // Counts the worksheets in front of the kept sheet: with tab positions 0, 1 and 4 and a kept
    // sheet at 3, the new one gets index 2.
    while (index < GetCount() && FBiff->GetSheet(index).TabIndex < tab)
        ++index;
    FBiff->SheetCharts().Delete(kept);
    Insert(index, 1);
    // Insert has made a BIFF sheet at this index; taking over the old tab position keeps its place
    // among the remaining kept sheets.
    FBiff->GetSheet(index).TabIndex = tab;
    // Insert gave a generated name, which is replaced here by the rules of SetName, cutting
    // included.
    GetItems(index).SetName(name);
    return index;
}

TXLSWorksheet& TXLSWorkbook::Add() {
    // Comes before the model sheet is added: the entry is made only while both lists have the same
    // count, and one more worksheet would put them out of step.
    InsertSheetEntry(GetCount());
    TXc12DataWorksheet* ws = FManager.Worksheets().Add(-1);
    const QString name = UniqueSheetName();
    ws->Name = name;
    TXLSWorksheet& sheet = AddSheetObject(*ws);
    // The wrapper is in the list by now, so the last index is that of the new sheet.
    if (FBiff)
        FBiff->InsertSheet(GetCount() - 1).AssignName(name);
    return sheet;
}

// The workbook's list of sheets holds each worksheet's visibility, entry for
// entry, when it was read from a file; new sheets get a visible entry.
bool TXLSWorkbook::SheetEntriesInStep() const {
    return FManager.Workbook().Sheets.Count() == FManager.Worksheets().Count();
}

// An empty list stays empty, even in a workbook without worksheets, where 0 and 0 are in step as
// well.
void TXLSWorkbook::InsertSheetEntry(int index) {
    if (SheetEntriesInStep() && FManager.Workbook().Sheets.Count() > 0)
        FManager.Workbook().Sheets.Insert(index);
}

// Appends at the end, so callers have to pass the model sheets in the manager's order.
TXLSWorksheet& TXLSWorkbook::AddSheetObject(TXc12DataWorksheet& sheet) {
    return *FSheets.AddItem(std::make_unique<TXLSWorksheet>(*this, sheet));
}

// A negative index or a count below 1 does nothing, while an index past the end raises; an index
// equal to the count appends.
void TXLSWorkbook::Insert(int index, int count) {
    if (index < 0 || count <= 0)
        return;
    if (index > GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Reference positions are shifted once for the whole block, before the sheets go in.
    AdjustSheetRefs(index, count);
    for (int i = 0; i < count; ++i) {
        // Before the model sheet, for the same reason as in Add.
        InsertSheetEntry(index + i);
        TXc12DataWorksheet* ws = FManager.Worksheets().Insert(index + i);
        const QString name = UniqueSheetName();
        ws->Name = name;
        FSheets.InsertItem(index + i, std::make_unique<TXLSWorksheet>(*this, *ws));
        if (FBiff)
            FBiff->InsertSheet(index + i).AssignName(name);
    }
}

// Removes the sheets from all lists and then mends what referred to them. An index outside the
// list or a count below 1 does nothing, and a count that is too large is cut: index 3 and count 5
// in a workbook of five sheets delete two.
void TXLSWorkbook::Delete(int index, int count) {
    if (index < 0 || index >= GetCount() || count <= 0)
        return;
    count = std::min(count, GetCount() - index);
    // The names are noted in their old order while the sheets still exist; RewriteTextRefs needs
    // them to turn a name in a formula into its old position.
    QStringList oldNames;
    for (int i = 0; i < FSheets.Count(); ++i)
        oldNames << FSheets.GetItems(i)->GetName();
    const QStringList tables = TableNamesOf(index, count);
    for (int i = 0; i < count; ++i) {
        // Asked again in each round, before the model sheet goes, since the two counts have to be
        // compared in the same state. The index stays the same because the sheets behind move up.
        if (SheetEntriesInStep())
            FManager.Workbook().Sheets.Delete(index);
        // The wrapper refers to the model sheet and so goes first.
        FSheets.Delete(index);
        FManager.Worksheets().Delete(index);
        if (FBiff)
            FBiff->DeleteSheet(index);
    }
    AdjustSheetRefs(index, -count);
    // Runs after the deletion, as it takes the new names from the positions that are now valid.
    RewriteTextRefs(oldNames, index, count);
    DropTableRefs(tables);
}

// Maps the sheet names in text formulas from old positions to new ones. The callback's false means
// that no sheet of the reference is left; true keeps it, changed or not.
void TXLSWorkbook::RewriteTextRefs(const QStringList& oldNames, int index, int count) {
    auto sheets = [&](QString& first, QString& last) {
        auto position = [&](const QString& name) {
            for (int i = 0; i < oldNames.size(); ++i)
                if (SameAsciiCase(oldNames[i], name))
                    return i;
            return -1;
        };
        const int f = position(first), l = last.isEmpty() ? f : position(last);
        if (f < 0 || l < 0)
            return true;  // not a sheet of this workbook
        // A deleted sheet gives a negative position. With A, B, C, D and B deleted, B:D has
        // positions 1 and 3, which become -1 and 2; the first end then moves to index 1, giving
        // C:D. For A:B the last end moves to index 0 and the reference becomes plain A.
        int nf = TXLSFormulaHandler::ShiftSheet(f, index, -count),
            nl = TXLSFormulaHandler::ShiftSheet(l, index, -count);
        if (nf < 0 && nl < 0)
            return false;
        // A range of sheets loses the deleted sheets at either end.
        if (nf < 0)
            nf = index;
        if (nl < 0)
            nl = index - 1;
        first = GetItems(nf).GetName();
        // An empty last name stands for a reference to one sheet, so a range that shrinks to a
        // single sheet is written without its second name.
        if (!last.isEmpty())
            last = nl == nf ? QString() : GetItems(nl).GetName();
        return true;
    };
    RewriteSheetRefTexts(sheets);
}

// Passes the formula texts of cells, defined names, data validations, table columns and
// conditional formats through the callback. Compiled cell formulas and names are left out, as they
// hold tokens. The callback also gets empty texts, for instance from a validation without a second
// formula, and must cope with them.
void TXLSWorkbook::ChangeFormulaTexts(const std::function<QString(const QString&)>& change) {
    for (int s = 0; s < FSheets.Count(); ++s) {
        // Asked of the sheet's index object: its data worksheet holds the cells.
        TXLSCellMMU& cells = FSheets.GetItems(s)->ObjectOfClass<TXc12DataWorksheet>()->Cells();
        for (const TTextFormula& f : TextFormulas(cells)) {
            const QString text = change(f.Text);
            if (text == f.Text)
                continue;
            TXLSCellItem item;
            if (!cells.FindCell(f.Col, f.Row, item))
                continue;
            // Loads the formula in full, so that what is not set below, such as its style, is
            // stored again along with the new text.
            cells.LoadFormula(item);
            TXLSFormulaHelper& h = cells.FormulaHelper();
            // Noted before the store; the replaced record's use of this style is given back after
            // it.
            const int old = h.Style;
            h.Col = f.Col;
            h.Row = f.Row;
            h.Formula = text;
            cells.StoreFormula();
            FManager.StyleSheet().XFEditor().ReleaseXFIndex(old);
        }
    }
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        TXc12DefinedName* n = names.GetItems(i);
        // Free entries, compiled names and names without content have no text to change.
        if (!n || n->Free || !n->Compiled.isEmpty() || n->GetContent().isEmpty())
            continue;
        const QString text = change(n->GetContent());
        if (text != n->GetContent())
            n->SetContent(text);
    }
    for (int s = 0; s < FManager.Worksheets().Count(); ++s) {
        TXc12DataWorksheet& ws = *FManager.Worksheets().GetItems(s);
        for (int i = 0; i < ws.DataValidations().Count(); ++i) {
            TXc12DataValidation& v = *ws.DataValidations().GetItems(i);
            v.Formula1 = change(v.Formula1);
            v.Formula2 = change(v.Formula2);
        }
        for (int i = 0; i < ws.Tables().Count(); ++i) {
            TXc12Table& t = *ws.Tables().GetItems(i);
            for (int k = 0; k < t.Columns.Count(); ++k) {
                TXc12TableColumn& c = *t.Columns.GetItems(k);
                c.CalculatedColumnFormula.Text = change(c.CalculatedColumnFormula.Text);
                c.TotalsRowFormula.Text = change(c.TotalsRowFormula.Text);
            }
        }
        for (int i = 0; i < ws.ConditionalFormats().Count(); ++i) {
            TXc12CfRules& rules = ws.ConditionalFormats().GetItems(i)->CfRules;
            for (int k = 0; k < rules.Count(); ++k) {
                TXc12CfRule& r = *rules.GetItems(k);
                for (int f = 0; f < r.FormulaCount(); ++f) {
                    const QString text = change(r.GetFormulas(f));
                    if (text != r.GetFormulas(f))
                        r.SetFormulas(f, text);
                }
            }
        }
    }
}

// The callback gets the two sheet names of a reference and may change them in place; the last one
// is empty when the reference names one sheet.
void TXLSWorkbook::RewriteSheetRefTexts(const std::function<bool(QString& first, QString& last)>& sheets) {
    ChangeFormulaTexts([&sheets](const QString& text) { return RewriteSheetRefs(text, sheets); });
}

// The names are compared exactly here, so a change from "data" to "Data" still rewrites the
// formulas, while the references in them are matched without regard to case.
void TXLSWorkbook::SheetRenamed(const QString& oldName, const QString& newName) {
    if (oldName == newName)
        return;
    const auto sheets = [&](QString& first, QString& last) {
        if (SameAsciiCase(first, oldName))
            first = newName;
        if (SameAsciiCase(last, oldName))
            last = newName;
        // A rename takes no sheet away, so the reference is kept in all cases.
        return true;
    };
    RewriteSheetRefTexts(sheets);
}

// Compiles sheet by sheet once the dimensions are up to date. The flag is cleared again when the
// sheet objects are rebuilt or cleared.
void TXLSWorkbook::CompileFormulas() {
    RecalcDimensions();
    for (int i = 0; i < FSheets.Count(); ++i)
        FSheets.GetItems(i)->CompileFormulas();
    FFormulasCompiled = true;
}

// Puts an empty sheet at the same index. Since no position shifts, references by index need no
// adjusting, unlike in Delete; references to the old sheet's tables are dropped.
TXLSWorksheet& TXLSWorkbook::Replace(int index, const QString& newName) {
    // Read before the old sheet is deleted, as an empty new name means keeping the old one.
    const QString name = newName.isEmpty() ? GetItems(index).GetName() : newName.left(MaxSheetName);
    const QStringList tables = TableNamesOf(index, 1);
    // The new sheet has no filter: the hidden name of the old one's goes. The
    // sheet's other names (print area, print titles) are settings of its name and stay.
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    // Searched anew after a deletion, because the positions in the name list shift; the loop ends
    // when no such name is left for the sheet.
    for (int at = names.FindBuiltIn(bnFilterDatabase, index); at >= 0; at = names.FindBuiltIn(bnFilterDatabase, index))
        names.Delete(at);
    FSheets.Delete(index);
    FManager.Worksheets().Delete(index);
    TXc12DataWorksheet* ws = FManager.Worksheets().Insert(index);
    ws->Name = name;
    // The sheet's entry in the workbook's list, with its visibility, stays.
    if (SheetEntriesInStep())
        FManager.Workbook().Sheets.GetItems(index)->Name = name;
    // Made after the new model sheet has its name and goes in at the same index, which keeps the
    // lists in step.
    TXLSWorksheet* sheet = FSheets.InsertItem(index, std::make_unique<TXLSWorksheet>(*this, *ws));
    if (FBiff)
        FBiff->ReplaceSheet(index).AssignName(name);
    DropTableRefs(tables);
    return *sheet;
}

// Makes the wrappers anew in the order of the model sheets, so references to earlier wrappers are
// no longer valid afterwards.
void TXLSWorkbook::BuildSheetObjects() {
    FFormulasCompiled = false;
    FSheets.ClearItems();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        AddSheetObject(*FManager.Worksheets().GetItems(i));
}

void TXLSWorkbook::BuildSheetList() {
    BuildSheetObjects();
    // The images are read once for the whole workbook and shared by the sheets; without BIFF data
    // the list is empty, and AfterLoad still runs.
    const std::vector<TXLSBiffBlip> blips = FBiff ? ReadBiffBlips(FBiff->DrawingGroup()) : std::vector<TXLSBiffBlip>();
    for (int i = 0; i < FSheets.Count(); ++i)
        FSheets.GetItems(i)->AfterLoad(blips);
}

// Drops the wrappers, the BIFF data and the compiled flag, and resets the options and the format
// command. The manager's model sheets are not touched here.
void TXLSWorkbook::ClearSheets() {
    FFormulasCompiled = false;
    FSheets.ClearItems();
    FOptions->Reset();
    FBiff.reset();
    FCmdFormat->Reset();
}

// A sheet written from the write-cell event keeps the area its writer set.
void TXLSWorkbook::RecalcDimensions() {
    for (int i = 0; i < FSheets.Count(); ++i)
        if (!FManager.IsDirectWriteSheet(i))
            FSheets.GetItems(i)->RecalcDimension();
}

// Gets the model ready to be written. With HideFormulasOnWrite the formula display is turned off
// in all views of the model itself, and it stays off after the write.
void TXLSWorkbook::PrepareWrite() {
    RecalcDimensions();
    if (!FOptions->HideFormulasOnWrite)
        return;
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        for (int v = 0; v < FManager.Worksheets().GetItems(i)->SheetViews().Count(); ++v)
            FManager.Worksheets().GetItems(i)->SheetViews().GetItems(v)->ShowFormulas = false;
}
