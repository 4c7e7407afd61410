#include "spreadsheet/excel/XLSSheetData5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/excel/XLSCompanion5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace {

constexpr int MaxSheetName = 31;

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

// The general number text: at most 15 significant digits without trailing
// zeros; below 0.00001 or from 1E15 on an exponent without "+" or leading
// zeros (1E20, 1.5E-7).
//
// The shortest text that reads back as the value is found first: when it has
// no more digits than the rounding keeps, they are the digits the rounding
// gives (the value lies far closer to it than half a unit of the last kept
// digit), so only longer values take the exact, slower rounding.
bool ShortGeneralNumber(double value, double mag, QString& out) {
    if (mag < std::numeric_limits<double>::min())
        return false;  // subnormal: too few bits for the bound
    char s[32];
    const auto r = std::to_chars(s, s + sizeof s, mag, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    char digits[20];
    int k = 0;
    const char* p = s;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') {
            if (k == 17)
                return false;
            digits[k++] = *p;
        }
    if (p == r.ptr || k > 15)
        return false;
    // The exponent: "e", a sign, two or three digits (not NUL-terminated).
    int exp = 0;
    const char* ep = p + 1;
    const bool negative = ep < r.ptr && *ep == '-';
    if (ep < r.ptr && (*ep == '-' || *ep == '+'))
        ++ep;
    if (std::from_chars(ep, r.ptr, exp).ptr != r.ptr)
        return false;
    if (negative)
        exp = -exp;
    char buf[48];
    int n = 0;
    if (value < 0)
        buf[n++] = '-';
    if (mag < 1e-5 || mag >= 1e15) {
        buf[n++] = digits[0];
        if (k > 1) {
            buf[n++] = '.';
            for (int i = 1; i < k; ++i)
                buf[n++] = digits[i];
        }
        buf[n++] = 'E';
        const auto e = std::to_chars(buf + n, buf + sizeof buf, exp);
        out = QString::fromLatin1(buf, int(e.ptr - buf));
        return true;
    }
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    const int decimals = std::max(0, k - 1 - exp);
    if (decimals > std::max(0, 15 - intDigits))
        return false;
    if (exp < 0) {
        buf[n++] = '0';
        buf[n++] = '.';
        for (int i = 0; i < -exp - 1; ++i)
            buf[n++] = '0';
        for (int i = 0; i < k; ++i)
            buf[n++] = digits[i];
    } else {
        for (int i = 0; i <= exp; ++i)
            buf[n++] = i < k ? digits[i] : '0';
        if (k > exp + 1) {
            buf[n++] = '.';
            for (int i = exp + 1; i < k; ++i)
                buf[n++] = digits[i];
        }
    }
    out = QString::fromLatin1(buf, n);
    return true;
}

// The text of a value with few decimals, as ShortGeneralNumber gives it: a
// decimal of at most 15 significant digits that reads back as the value is
// the only one in its rounding interval, so it is the shortest text. Found
// as n / 10^d for the first d whose quotient is the value (the division
// rounds correctly); false for a value that has none within the decimals
// the general form keeps.
bool FewDecimals(double value, double mag, QString& out) {
    static constexpr double Powers[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    const int most = std::min(22, std::max(0, 15 - intDigits));
    int64_t n = 0;
    int d = 1;
    for (;; ++d) {
        if (d > most)
            return false;
        const double product = mag * Powers[d];
        const double scaled = std::nearbyint(product);
        if (scaled >= 1e15)
            return false;  // more than 15 significant digits
        // The product of a solution lies within 0.2 of its integer: others
        // are passed without the division.
        if (std::fabs(product - scaled) < 0.25 && scaled / Powers[d] == mag) {
            n = static_cast<int64_t>(scaled);
            break;
        }
    }
    while (n % 10 == 0 && d > 0) {
        n /= 10;
        --d;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    const int k = int(r.ptr - digits);
    const int whole = std::max(0, k - d);  // digits before the point
    const int size = (value < 0 ? 1 : 0) + (whole ? whole : 1) + 1 + d;
    QString text(size, Qt::Uninitialized);
    char16_t* t = reinterpret_cast<char16_t*>(text.data());
    if (value < 0)
        *t++ = u'-';
    if (!whole)
        *t++ = u'0';
    for (int i = 0; i < whole; ++i)
        *t++ = char16_t(digits[i]);
    *t++ = u'.';
    for (int i = k - d; i < 0; ++i)
        *t++ = u'0';
    for (int i = whole; i < k; ++i)
        *t++ = char16_t(digits[i]);
    out = std::move(text);
    return true;
}

QString GeneralNumber(double value) {
    if (!std::isfinite(value))
        return CellErrorToErrorText(errNum);
    if (value == 0)
        return QStringLiteral("0");
    const double mag = std::fabs(value);
    // An integral value below 1E15 has at most 15 digits: its text is the integer.
    if (mag < 1e15 && value == std::trunc(value)) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
        return QString::fromLatin1(digits, int(r.ptr - digits));
    }
    QString shortText;
    if (mag >= 1e-5 && mag < 1e15 && FewDecimals(value, mag, shortText))
        return shortText;
    char buf[400];
    if (ShortGeneralNumber(value, mag, shortText))
        return shortText;
    auto trim = [](std::string t) {
        if (t.find('.') != std::string::npos) {
            while (!t.empty() && t.back() == '0')
                t.pop_back();
            if (!t.empty() && t.back() == '.')
                t.pop_back();
        }
        return t;
    };
    if (mag < 1e-5 || mag >= 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        std::string t(buf, r.ptr);
        const size_t e = t.find('e');
        const int exp = std::atoi(t.c_str() + e + 1);
        return QString::fromLatin1(trim(t.substr(0, e)) + "E" + std::to_string(exp));
    }
    const int intDigits = int(std::floor(std::log10(mag))) + 1;
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(0, 15 - intDigits));
    return QString::fromLatin1(trim(std::string(buf, r.ptr)));
}

QString BooleanText(bool v) { return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// A cell formula held as text (normal or array).
struct TTextFormula {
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
        if (TXLSCellMMU::GetCellType(item) < xctFloatFormula || cells.IsFormulaCompiled(item))
            continue;
        cells.LoadFormula(item);
        const TXLSFormulaHelper& h = cells.FormulaHelper();
        if (h.Form == xcftNormal || h.Form == xcftArray)
            found.push_back({cells.CurrentCol(), cells.CurrentRow(), h.Formula});
    }
    return found;
}

}  // namespace

QString XLSGeneralNumber(double value) { return GeneralNumber(value); }

QString XLSBooleanText(bool value) { return BooleanText(value); }

TXLSWorksheet::TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& sheet) : FWorkbook(workbook), FSheet(sheet) {
    TXc12DataStyleSheet& styles = workbook.Manager().StyleSheet();
    const TXLSStyleContext context{&styles.XFs(), &styles.XFEditor()};
    FRows = std::make_unique<TXLSRows>(FSheet.Cells(), context);
    FColumns = std::make_unique<TXLSColumns>(FSheet.Columns(), context, this);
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
    if (FSheet.PageSetup().PaperSize == 0)
        FSheet.PageSetup().PaperSize = workbook.Manager().DefaultPaperSize;
}

TXLSWorksheet::~TXLSWorksheet() = default;

TXc12Manager& TXLSWorksheet::Manager() { return FWorkbook.Manager(); }

TXLSCell& TXLSWorksheet::Cell(int col, int row) {
    if (col < 0 || row < 0 || col > XLSMaxCol || row > XLSMaxRow)
        throw Exception(
            QStringLiteral("Column %1, row %2 is not on sheet \"%3\"").arg(col + 1).arg(row + 1).arg(Name()));
    FCell->Position(col, row);
    return *FCell;
}

TXLSRange& TXLSWorksheet::Range(int col1, int row1, int col2, int row2) { return FRange->Area(col1, row1, col2, row2); }

namespace {

// The workbook layer's object the class factory made for a model list.
template <class T, class M>
T& FactoryMade(M& made, const char* what) {
    if (auto* p = dynamic_cast<T*>(&made))
        return *p;
    throw Exception(QStringLiteral("The %1 of this workbook were not made by the workbook's class factory")
                        .arg(QLatin1String(what)));
}

}  // namespace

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

bool TXLSWorksheet::InsertPicture(const TXLSPicture& picture) { return FWorkbook.InsertPicture(picture, Index()); }

TCellAreas* TXLSWorksheet::SelectedCellAreas() { return FSelectedAreas.get(); }

void TXLSWorksheet::SetName(const QString& value) {
    const QString name = value.left(MaxSheetName);
    if (FWorkbook.Manager().Worksheets().Find(name) >= 0) {
        FWorkbook.Warning(3003, QStringLiteral("There is allready a sheet with name \"%1\"").arg(name));
        return;
    }
    const QString old = FSheet.Name;
    FSheet.Name = name;
    if (TBIFF5* biff = FWorkbook.Biff(); biff && FSheet.Index < biff->SheetCount())
        biff->GetSheet(FSheet.Index).AssignName(name);
    FWorkbook.SheetRenamed(old, name);
}

QString TXLSWorksheet::AsString(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return {};
    if (FWorkbook.ShowFormulas && TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
        return AsFormula(col, row);
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctBoolean: return BooleanText(TXLSCellMMU::GetBoolean(item));
    case xctBooleanFormula: return BooleanText(TXLSCellMMU::GetFormulaBoolean(item));
    case xctError: return CellErrorToErrorText(TXLSCellMMU::GetError(item));
    case xctErrorFormula: return CellErrorToErrorText(TXLSCellMMU::GetFormulaError(item));
    case xctString: return FSheet.Cells().GetSSTText(item);
    case xctStringFormula: return TXLSCellMMU::GetFormulaString(item);
    case xctFloat: return GeneralNumber(TXLSCellMMU::GetFloat(item));
    case xctFloatFormula: return GeneralNumber(TXLSCellMMU::GetFormulaFloat(item));
    default: return {};
    }
}

QString TXLSWorksheet::AsFmtString(int col, int row) {
    TXLSCellItem item;
    if (!FSheet.Cells().FindCell(col, row, item))
        return {};
    if (FWorkbook.ShowFormulas && TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
        return AsFormula(col, row);
    switch (TXLSCellMMU::GetCellType(item)) {
    case xctFloat: return FormatNumber(TXLSCellMMU::GetFloat(item), TXLSCellMMU::GetXFIndex(item));
    case xctFloatFormula: return FormatNumber(TXLSCellMMU::GetFormulaFloat(item), TXLSCellMMU::GetXFIndex(item));
    default: return AsString(col, row);
    }
}

QVariant TXLSWorksheet::AsVariant(int col, int row) {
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
    default: return AsString(col, row);
    }
}

QString TXLSWorksheet::FormatNumber(double value, int xf) {
    TXc12XFs& xfs = FWorkbook.Manager().StyleSheet().XFs();
    return FormatCellNumber(FWorkbook.Manager(), xf >= 0 && xf < xfs.Count() ? xfs.GetItems(xf) : nullptr, value);
}

// Dates and times of the built-in ids 14, 20 and 22 are shown in one fixed,
// locale-free form; every other format goes through its code.
QString FormatCellNumber(const TXc12Manager& m, const TXc12XF* xf, double value) {
    const TXc12NumberFormat* nf = xf ? xf->GetNumberFormat() : nullptr;
    if (!nf)
        return GeneralNumber(value);
    switch (nf->Index) {
    case 14: return m.FormatValue(value, QStringLiteral("yyyy-mm-dd"));
    case 20: return m.FormatValue(value, QStringLiteral("hh:mm:ss"));
    case 22:
        if (std::isfinite(value) && value == std::floor(value))
            return m.FormatValue(value, QStringLiteral("yyyy-mm-dd"));
        return m.FormatValue(value, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    default: break;
    }
    const QString code = nf->GetFormatCode();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return GeneralNumber(value);
    return m.FormatValue(value, code);
}

int TXLSWorksheet::DefaultCellStyle(int col, int row) {
    // A position outside the sheet is left to the cell store to refuse.
    if (col >= 0 && col <= XLSMaxCol) {
        const TXLSColumn& column = FColumns->Items(col);
        if (!column.XF()->IsDefault())
            return column.XFIndex();
    }
    if (const uint8_t* rec = FSheet.Cells().GetRowRecord(row)) {
        const int xf = ReadRowRecord(rec).Style;
        if (xf != 0)
            return xf;
    }
    return 0;
}

void TXLSWorksheet::SetAsString(int col, int row, const QString& value) {
    FSheet.Cells().SetString(col, row, value, DefaultCellStyle(col, row));
}

void TXLSWorksheet::SetAsFloat(int col, int row, double value) {
    FSheet.Cells().SetFloat(col, row, value, DefaultCellStyle(col, row));
}

void TXLSWorksheet::SetAsError(int col, int row, TXc12CellError value) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
    int xf = DefaultCellStyle(col, row);
    if (cells.FindCell(col, row, item)) {
        if (TXLSCellMMU::GetCellType(item) >= xctFloatFormula)
            throw Exception(QStringLiteral("Cell %1 of sheet \"%2\" holds a formula; its result is not set by hand")
                                .arg(ColRowToRefStr(col, row), Name()));
        const int old = TXLSCellMMU::GetXFIndex(item);
        if (old != 0)
            xf = old;
        // The old cell goes first: it gives back its style and string uses.
        cells.DeleteCell(col, row);
    }
    cells.SetError(col, row, xf, int(value));
}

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

QString TXLSWorksheet::AsFormula(int col, int row) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
    if (!cells.FindCell(col, row, item) || TXLSCellMMU::GetCellType(item) < xctFloatFormula)
        throw Exception(QStringLiteral("Cell is missing/is of wrong type"));
    cells.LoadFormula(item);
    const TXLSFormulaHelper& h = cells.FormulaHelper();
    if (h.Form != xcftNormal && h.Form != xcftArray) {
        // A member of an array or data-table area shows its anchor's formula.
        TXLSCellItem anchor;
        const int ac = h.AnchorCol, ar = h.AnchorRow;
        if (h.Form == xcftDataTable || (ac == col && ar == row) || !cells.FindCell(ac, ar, anchor))
            return QString();
        return AsFormula(ac, ar);
    }
    if (!h.HasPtgs()) {
        const QString text = h.Formula;
        return text.startsWith(u'=') ? text.mid(1) : text;
    }
    const QByteArray held(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
    try {
        return FWorkbook.DecodeHeld(held, Index());
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The formula of cell %1 of sheet \"%2\" can not be shown: %3")
                            .arg(ColRowToRefStr(col, row), Name(), e.Message()));
    }
}

void TXLSWorksheet::SetAsFormula(int col, int row, const QString& formula) {
    TXLSCellMMU& cells = FSheet.Cells();
    TXLSCellItem item;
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
    h.Clear();
    h.Col = col;
    h.Row = row;
    h.Style = xf;
    h.Formula = formula.startsWith(u'=') ? formula.mid(1) : formula;
    h.SetStringResult(QString());
    cells.StoreFormula();
    if (old >= 0)
        FWorkbook.Manager().StyleSheet().XFEditor().ReleaseXFIndex(old);
    if (sst >= 0)
        FWorkbook.Manager().SST().Release(sst);
}

void TXLSWorksheet::CompileFormulas() {
    TXLSCellMMU& cells = FSheet.Cells();
    for (const TTextFormula& p : TextFormulas(cells)) {
        if (p.Text.isEmpty())
            continue;
        QByteArray tokens, extra;
        if (!CompileFormula(p.Text, Index(), FWorkbook.FormulaContext(Index(), p.Col, p.Row), tokens, extra))
            continue;
        const QByteArray held = NameFormulaHeld(tokens, extra);
        TXLSCellItem item;
        if (cells.FindCell(p.Col, p.Row, item))
            cells.SetCompiledFormula(p.Col, p.Row, item, reinterpret_cast<const uint8_t*>(held.constData()),
                                     int(held.size()));
    }
}

qint64 TXLSWorksheet::CalcDimensions() {
    qint64 count = 0;
    int c1 = std::numeric_limits<int>::max(), r1 = c1;
    int c2 = -2147483646, r2 = -2147483646;
    TXLSCellMMU& cells = FSheet.Cells();
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        bool any = false;
        cells.ResetColumnCursor();
        while (cells.NextInRow()) {
            if (TXLSCellMMU::GetCellType(cells.CurrentCell()) == xctBlank)
                continue;
            any = true;
            ++count;
            c1 = std::min(c1, cells.CurrentCol());
            c2 = std::max(c2, cells.CurrentCol());
        }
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

TXLSWorkbook::TXLSWorkbook(TXc12Manager& manager)
    : FManager(manager), FOptions(std::make_unique<TXLSOptionsDialog>(manager.Workbook())),
      FWorkbookData(std::make_unique<TXLSWorkbookData>(manager.Workbook())),
      FCmdFormat(std::make_unique<TXLSCmdFormat>(manager.StyleSheet())) {}

bool TXLSWorkbook::InsertPicture(const TXLSPicture&, int) { return false; }

TXLSWorkbook::~TXLSWorkbook() = default;

void TXLSWorkbook::Warning(int code, const QString& text) {
    if (OnWarning)
        OnWarning(code, text);
}

TXLSWorksheet& TXLSWorkbook::Items(int index) const {
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FSheets[size_t(index)];
}

TXLSWorksheet* TXLSWorkbook::Find(const QString& name) const {
    for (const auto& s : FSheets)
        if (SameAsciiCase(s->Name(), name))
            return s.get();
    return nullptr;
}

QString TXLSWorkbook::UniqueSheetName() const {
    const int count = FManager.Worksheets().Count();
    for (int i = 0; i <= 1000; ++i) {
        const QString name = QStringLiteral("Sheet") + QString::number(i + count);
        if (!Find(name))
            return name;
    }
    throw Exception(QStringLiteral("Can not create unique worksheet name"));
}

TXLSWorksheet& TXLSWorkbook::Add() {
    TXc12DataWorksheet* ws = FManager.Worksheets().Add(-1);
    const QString name = UniqueSheetName();
    ws->Name = name;
    FSheets.push_back(std::make_unique<TXLSWorksheet>(*this, *ws));
    if (FBiff)
        FBiff->InsertSheet(GetCount() - 1).AssignName(name);
    return *FSheets.back();
}

void TXLSWorkbook::Insert(int index, int count) {
    if (index < 0 || count <= 0)
        return;
    if (index > GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    AdjustSheetRefs(index, count);
    for (int i = 0; i < count; ++i) {
        TXc12DataWorksheet* ws = FManager.Worksheets().Insert(index + i);
        const QString name = UniqueSheetName();
        ws->Name = name;
        FSheets.insert(FSheets.begin() + index + i, std::make_unique<TXLSWorksheet>(*this, *ws));
        if (FBiff)
            FBiff->InsertSheet(index + i).AssignName(name);
    }
}

void TXLSWorkbook::Delete(int index, int count) {
    if (index < 0 || index >= GetCount() || count <= 0)
        return;
    count = std::min(count, GetCount() - index);
    QStringList oldNames;
    for (const auto& s : FSheets)
        oldNames << s->Name();
    for (int i = 0; i < count; ++i) {
        FSheets.erase(FSheets.begin() + index);
        FManager.Worksheets().Delete(index);
        if (FBiff)
            FBiff->DeleteSheet(index);
    }
    AdjustSheetRefs(index, -count);
    RewriteTextRefs(oldNames, index, count);
}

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
        int nf = TXLSFormulaHandler::ShiftSheet(f, index, -count),
            nl = TXLSFormulaHandler::ShiftSheet(l, index, -count);
        if (nf < 0 && nl < 0)
            return false;
        // A range of sheets loses the deleted sheets at either end.
        if (nf < 0)
            nf = index;
        if (nl < 0)
            nl = index - 1;
        first = Items(nf).Name();
        if (!last.isEmpty())
            last = nl == nf ? QString() : Items(nl).Name();
        return true;
    };
    RewriteItemRefs(sheets);
    RewriteFormulaTexts(sheets);
}

void TXLSWorkbook::RewriteFormulaTexts(const std::function<bool(QString& first, QString& last)>& sheets) {
    for (const auto& ws : FSheets) {
        TXLSCellMMU& cells = ws->ModelSheet().Cells();
        for (const TTextFormula& f : TextFormulas(cells)) {
            const QString text = RewriteSheetRefs(f.Text, sheets);
            if (text == f.Text)
                continue;
            TXLSCellItem item;
            if (!cells.FindCell(f.Col, f.Row, item))
                continue;
            cells.LoadFormula(item);
            TXLSFormulaHelper& h = cells.FormulaHelper();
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
        if (n && !n->Free && n->Compiled.isEmpty() && !n->GetContent().isEmpty())
            n->SetContent(RewriteSheetRefs(n->GetContent(), sheets));
    }
}

void TXLSWorkbook::RewriteItemRefs(const std::function<bool(QString& first, QString& last)>& sheets) {
    for (int s = 0; s < FManager.Worksheets().Count(); ++s) {
        TXc12DataWorksheet& ws = *FManager.Worksheets().GetItems(s);
        for (int i = 0; i < ws.DataValidations().Count(); ++i) {
            TXc12DataValidation& v = *ws.DataValidations().GetItems(i);
            v.Formula1 = RewriteSheetRefs(v.Formula1, sheets);
            v.Formula2 = RewriteSheetRefs(v.Formula2, sheets);
        }
        for (int i = 0; i < ws.ConditionalFormats().Count(); ++i) {
            TXc12CfRules& rules = ws.ConditionalFormats().GetItems(i)->CfRules;
            for (int k = 0; k < rules.Count(); ++k) {
                TXc12CfRule& r = *rules.GetItems(k);
                for (int f = 0; f < r.FormulaCount(); ++f) {
                    const QString text = RewriteSheetRefs(r.GetFormulas(f), sheets);
                    if (text != r.GetFormulas(f))
                        r.SetFormulas(f, text);
                }
            }
        }
    }
}

void TXLSWorkbook::SheetRenamed(const QString& oldName, const QString& newName) {
    if (oldName == newName)
        return;
    const auto sheets = [&](QString& first, QString& last) {
        if (SameAsciiCase(first, oldName))
            first = newName;
        if (SameAsciiCase(last, oldName))
            last = newName;
        return true;
    };
    RewriteItemRefs(sheets);
    RewriteFormulaTexts(sheets);
}

const TXLSFormulaHandler* TXLSWorkbook::KeptRefs() const {
    if (FBiff)
        return &FBiff->Formulas();
    return FHeldRefs.get();
}

void TXLSWorkbook::HoldKeptRefs() {
    FHeldRefs = FBiff ? std::make_unique<TXLSFormulaHandler>(std::move(FBiff->Formulas())) : nullptr;
}

int TXLSWorkbook::AddExternalBook(const QString& path, const QStringList& sheetNames) {
    if (path.isEmpty())
        throw Exception(QStringLiteral("An external workbook link needs a file name"));
    TXc12ExternalLink& link = *FManager.XLinks().Add();
    link.ExternalBook = true;
    link.Path = path;
    link.SheetNames = sheetNames;
    return FManager.XLinks().Count();
}

// "[n]" and the sheet names of a held reference into external link n; the
// reference names the link's sheets by position.
static QString ExternSheetText(const TXc12DataXLinks& links, const TXLSExternBook& book, const TXLSExternSheet& e) {
    if (book.Link < 0 || book.Link >= links.Count())
        throw Exception(QStringLiteral("references to other workbooks than the external links have no text here"));
    const TXc12ExternalLink& link = *links.GetItems(book.Link);
    auto name = [&](int i) {
        if (i < 0 || i >= link.SheetNames.size())
            throw Exception(QStringLiteral("reference to sheet %1 of external link %2, which has %3 sheets")
                                .arg(i + 1)
                                .arg(book.Link + 1)
                                .arg(link.SheetNames.size()));
        return link.SheetNames.at(i);
    };
    const QString first = name(e.First), last = name(e.Last);
    const QString prefix = QStringLiteral("[%1]").arg(book.Link + 1);
    return e.First == e.Last ? QString(prefix + first) : QString(prefix + first + QLatin1Char('\t') + last);
}

// The external link (from 0) that "[n]" or "[file]" (the file's name with or
// without its folder) at the start of text names, and the rest of the text;
// -1 when it names no link to a workbook.
static int FindExternBook(const TXc12DataXLinks& links, const QString& text, QString& rest) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (!text.startsWith(QLatin1Char('[')) || close < 2)
        return -1;
    const QString book = text.mid(1, close - 1);
    rest = text.mid(close + 1);
    bool number = false;
    const int n = book.toInt(&number);
    int link = -1;
    if (number) {
        if (n >= 1 && n <= links.Count())
            link = n - 1;
    } else {
        for (int i = 0; i < links.Count() && link < 0; ++i) {
            const QString path = QString(links.GetItems(i)->Path).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (path.compare(book, Qt::CaseInsensitive) == 0 ||
                path.section(QLatin1Char('/'), -1).compare(book, Qt::CaseInsensitive) == 0)
                link = i;
        }
    }
    return link >= 0 && links.GetItems(link)->IsBook() ? link : -1;
}

// External link n and its sheet of a reference text "[n]Sheet" or "[file]Sheet";
// false when there is none.
static bool FindExternSheet(const TXc12DataXLinks& links, const QString& text, int& link, int& sheet) {
    QString name;
    link = FindExternBook(links, text, name);
    if (link < 0)
        return false;
    const QStringList& sheets = links.GetItems(link)->SheetNames;
    for (int i = 0; i < sheets.size(); ++i)
        if (SameAsciiCase(sheets.at(i), name)) {
            sheet = i;
            return true;
        }
    return false;
}

TXLSFormulaContext TXLSWorkbook::FormulaContext(int sheet, int col, int row) {
    TXLSFormulaContext cx;
    cx.Col = col;
    cx.Row = row;
    cx.SheetName = [this](int ref) -> QString {
        const TXc12DataWorksheets& sheets = FManager.Worksheets();
        auto name = [&](int i) { return i >= 0 && i < sheets.Count() ? sheets.GetItems(i)->Name : QString(); };
        if (ref < TXLSFormulaHandler::KeptRefBase)
            return name(ref);
        const size_t k = size_t(ref - TXLSFormulaHandler::KeptRefBase);
        const TXLSFormulaHandler* kept = KeptRefs();
        if (!kept || k >= kept->Sheets.size())
            throw Exception(QStringLiteral("reference %1 is not kept").arg(ref));
        const TXLSExternSheet& e = kept->Sheets[k];
        if (e.Book >= 0) {
            if (size_t(e.Book) >= kept->Books.size())
                throw Exception(QStringLiteral("reference %1 names a workbook that is not kept").arg(ref));
            return ExternSheetText(FManager.XLinks(), kept->Books[size_t(e.Book)], e);
        }
        if (e.First >= 0xFFFE || e.Last >= 0xFFFE)
            return QString();
        const QString first = name(e.First), last = name(e.Last);
        if (first.isEmpty() || last.isEmpty())
            return QString();
        return e.First == e.Last ? first : first + QLatin1Char('\t') + last;
    };
    cx.SheetIndex = [this](const QString& name) {
        int link = -1, at = -1;
        if (FBiff && FindExternSheet(FManager.XLinks(), name, link, at))
            return FBiff->ExternSheetRef(link, at, at);
        return FManager.Worksheets().Find(name);
    };
    cx.NameText = [this](int n) {
        TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
        if (n < 1 || n > names.Count())
            return QString();
        TXc12DefinedName* d = names.GetItems(n - 1);
        return d && !d->Free ? d->GetName() : QString();
    };
    cx.NameIndex = [this, sheet](const QString& name) {
        const int i = FManager.Workbook().DefinedNames().Find(name, sheet);
        return i < 0 ? 0 : i + 1;
    };
    cx.NameXText = [this](int ref, int index) -> QString {
        const TXLSFormulaHandler* kept = KeptRefs();
        const size_t k = size_t(ref - TXLSFormulaHandler::KeptRefBase);
        if (ref < TXLSFormulaHandler::KeptRefBase || !kept || k >= kept->Sheets.size() || kept->Sheets[k].Book < 0 ||
            size_t(kept->Sheets[k].Book) >= kept->Books.size())
            throw Exception(QStringLiteral("names of other workbooks have no text here"));
        const TXLSExternBook& book = kept->Books[size_t(kept->Sheets[k].Book)];
        const TXc12DataXLinks& links = FManager.XLinks();
        // A reference made since the file was read: the records come from the link's names.
        const bool built = book.SupBook.isEmpty() && book.Link >= 0 && book.Link < links.Count();
        const std::vector<TXc12XDefinedName>* names = built ? &links.GetItems(book.Link)->DefinedNames : nullptr;
        const QString name = !built                                         ? ExternNameText(book, index)
                             : index >= 1 && size_t(index) <= names->size() ? names->at(size_t(index) - 1).Name
                                                                            : QString();
        if (name.isEmpty())
            throw Exception(QStringLiteral("external name %1 is not kept").arg(index));
        // A name of a linked workbook, or an add-in function.
        if (book.Link >= 0 && book.Link < FManager.XLinks().Count())
            return QStringLiteral("[%1]!").arg(book.Link + 1) + name;
        return name;
    };
    cx.NameXRef = [this](const QString& bookText, const QString& name, int& ref, int& index) {
        QString rest;
        const int link = FBiff ? FindExternBook(FManager.XLinks(), bookText, rest) : -1;
        if (link < 0 || !rest.isEmpty())
            return false;
        // The EXTERNNAME records written are the kept ones while the link is
        // as they were read, else one per name of the link, in its order.
        const TXc12ExternalLink& l = *FManager.XLinks().GetItems(link);
        QStringList names;
        const std::vector<TXLSExternBook>& books = FBiff->Formulas().Books;
        const auto kept = std::find_if(books.begin(), books.end(), [&](const TXLSExternBook& b) {
            return b.Link == link && !b.SupBook.isEmpty() && b.LinkPath == l.Path && b.LinkSheets == l.SheetNames;
        });
        if (kept != books.end()) {
            try {
                for (const auto& [id, body] : kept->Records)
                    if (id == 0x0023 || id == 0x0223)
                        names << ExternNameText(*kept, int(names.size()) + 1);
            } catch (const Exception&) {
                return false;
            }
        } else {
            for (const TXc12XDefinedName& d : l.DefinedNames)
                names << d.Name;
        }
        index = 0;
        for (qsizetype i = 0; i < names.size() && !index; ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                index = int(i) + 1;
        if (index == 0 || index > 0xFFFF)
            return false;
        // A workbook-level reference into the other workbook's SUPBOOK.
        ref = FBiff->ExternSheetRef(link, 0xFFFE, 0xFFFE);
        return true;
    };
    return cx;
}

QString TXLSWorkbook::DecodeHeld(const QByteArray& held, int sheet) {
    QByteArray tokens, extra;
    if (!SplitNameFormula(held, tokens, extra))
        throw Exception(QStringLiteral("the stored tokens are damaged"));
    return DecodeFormula(tokens, extra, FormulaContext(sheet));
}

void TXLSWorkbook::CompileFormulas() {
    RecalcDimensions();
    for (auto& s : FSheets)
        s->CompileFormulas();
    FFormulasCompiled = true;
}

TXLSWorksheet& TXLSWorkbook::Replace(int index, const QString& newName) {
    const QString name = newName.isEmpty() ? Items(index).Name() : newName.left(MaxSheetName);
    FSheets.erase(FSheets.begin() + index);
    FManager.Worksheets().Delete(index);
    TXc12DataWorksheet* ws = FManager.Worksheets().Insert(index);
    ws->Name = name;
    FSheets.insert(FSheets.begin() + index, std::make_unique<TXLSWorksheet>(*this, *ws));
    if (FBiff)
        FBiff->ReplaceSheet(index).AssignName(name);
    return *FSheets[size_t(index)];
}

void TXLSWorkbook::AdjustSheetRefs(int index, int delta) {
    if (delta == 0)
        return;
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        TXLSCellMMU& cells = sheets.GetItems(s)->Cells();
        if (!cells.BeginIterate(0))
            continue;
        while (cells.Next()) {
            const TXLSCellItem item = cells.CurrentCell();
            if (TXLSCellMMU::GetCellType(item) < xctFloatFormula || !cells.IsFormulaCompiled(item))
                continue;
            const uint8_t* tokens = nullptr;
            const int n = cells.GetCurrentFormulaPtgs(tokens);
            QByteArray held(reinterpret_cast<const char*>(tokens), n);
            if (TXLSFormulaHandler::AdjustHeld(held, index, delta) && held.size() == n)
                std::memcpy(const_cast<uint8_t*>(tokens), held.constData(), size_t(n));
        }
    }
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i) {
        TXc12DefinedName* n = names.GetItems(i);
        if (!n || n->Free)
            continue;
        if (n->LocalSheetId >= 0) {
            const int local = TXLSFormulaHandler::ShiftSheet(n->LocalSheetId, index, delta);
            if (local < 0) {
                n->Clear();
                n->Free = true;
                continue;
            }
            n->LocalSheetId = local;
        }
        if (!n->Compiled.isEmpty())
            TXLSFormulaHandler::AdjustHeld(n->Compiled, index, delta);
    }
    if (FBiff) {
        FBiff->Formulas().AdjustSheetRefs(index, delta);
        FBiff->AdjustKeptSheetRefs(index, delta);
    } else if (FHeldRefs) {
        FHeldRefs->AdjustSheetRefs(index, delta);
    }
}

void TXLSWorkbook::BuildSheetList() {
    FFormulasCompiled = false;
    FSheets.clear();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        FSheets.push_back(std::make_unique<TXLSWorksheet>(*this, *FManager.Worksheets().GetItems(i)));
}

void TXLSWorkbook::ClearSheets() {
    FFormulasCompiled = false;
    FSheets.clear();
    FOptions->Reset();
    FBiff.reset();
    FCmdFormat->Reset();
}

// A sheet written from the write-cell event keeps the area its writer set.
void TXLSWorkbook::RecalcDimensions() {
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (!FManager.IsDirectWriteSheet(int(i)))
            FSheets[i]->RecalcDimension();
}

void TXLSWorkbook::PrepareWrite() {
    RecalcDimensions();
    if (!FOptions->HideFormulasOnWrite)
        return;
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        for (int v = 0; v < FManager.Worksheets().GetItems(i)->SheetViews().Count(); ++v)
            FManager.Worksheets().GetItems(i)->SheetViews().GetItems(v)->ShowFormulas = false;
}
