/*
 * Turns structured table references into cell areas and numbered workbook links into file names.
 * ReadStructuredRef parses the bracketed text into row parts and column names without looking at a
 * table. StructuredRefArea then resolves these against a TXLSFormulaTable, which the function made
 * by WorkbookTables can fill from the model. ExpandLinkIndex stands apart and works on the text of
 * a reference with a leading "[n]".
 */
#include "spreadsheet/xls/XLSFormulaWorkbook5.h"

#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/model/Xc12DataWorksheetParts.h"
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/model/Xc12Manager.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The row parts by their written names.
constexpr std::array<std::pair<const char*, unsigned>, 5> TableRowParts{{
    {"#All", TXLSStructuredRef::All},
    {"#Data", TXLSStructuredRef::Data},
    {"#Headers", TXLSStructuredRef::Headers},
    {"#Totals", TXLSStructuredRef::Totals},
    {"#This Row", TXLSStructuredRef::ThisRow},
}};

// 0 stands for an unknown name, which the callers treat as a failed parse.
unsigned TableRowPart(const QString& item) {
    for (const auto& [name, part] : TableRowParts)
        if (item.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return part;
    return 0;
}

// Text up to the next unescaped ']' ('x escapes the special characters
// [ ] # and '), pos left on that ']'; false at the end of the text or at an
// unescaped '['.
bool TableItemText(const QString& s, int& pos, QString& out) {
    out.clear();
    while (pos < s.size()) {
        const QChar c = s[pos];
        if (c == u']')
            return true;
        if (c == u'[')
            return false;
        // The escaped character is taken literally, so "Cost'[USD']]" gives "Cost[USD]" and stops
        // at the last bracket.
        if (c == u'\'' && pos + 1 < s.size())
            ++pos;
        out += s[pos++];
    }
    return false;
}

// One "[...]" item at pos: a row part or a column name.
bool TableItem(const QString& s, int& pos, TXLSStructuredRef& ref, QString& column) {
    if (pos >= s.size() || s[pos] != u'[')
        return false;
    ++pos;
    QString text;
    if (!TableItemText(s, pos, text))
        return false;
    ++pos;
    column.clear();
    // A row part is added to ref.Rows and leaves column empty, which is how the callers tell it
    // from a column name.
    if (text.startsWith(u'#')) {
        const unsigned part = TableRowPart(text);
        ref.Rows |= part;
        return part != 0;
    }
    column = text;
    return !column.isEmpty();
}

void SkipTableSpaces(const QString& s, int& pos) {
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
}

// Items in "[[...],[...]]" after the outer '[': row parts, then one column or a
// range of columns "[a]:[b]"; pos left on the outer ']'.
bool TableItemList(const QString& s, int& pos, TXLSStructuredRef& ref) {
    for (;;) {
        SkipTableSpaces(s, pos);
        if (pos < s.size() && s[pos] == u'@') {
            ref.Rows |= TXLSStructuredRef::ThisRow;
            ++pos;
        }
        QString column;
        if (!TableItem(s, pos, ref, column))
            return false;
        if (!column.isEmpty()) {
            // A second column after a comma is refused, since the result holds one unbroken run of
            // columns; neighbours are joined with ':' instead.
            if (!ref.FirstColumn.isEmpty())
                return false;
            ref.FirstColumn = column;
            if (pos < s.size() && s[pos] == u':') {
                ++pos;
                // A row part after the colon leaves LastColumn empty, so "[Qty]:[#Data]" fails
                // here.
                if (!TableItem(s, pos, ref, ref.LastColumn) || ref.LastColumn.isEmpty())
                    return false;
            }
        }
        SkipTableSpaces(s, pos);
        if (pos < s.size() && s[pos] == u',') {
            ++pos;
            continue;
        }
        return pos < s.size() && s[pos] == u']';
    }
}

int TableColumnIndex(const TXLSFormulaTable& table, const QString& name) {
    for (qsizetype i = 0; i < table.Columns.size(); ++i)
        if (table.Columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

}  // namespace

// pos moves only on success. ref is cleared once the '[' is seen and may be partly filled after a
// failure, so use it only when the result is true.
bool ReadStructuredRef(const QString& text, int& pos, TXLSStructuredRef& ref) {
    int p = pos;
    if (p >= text.size() || text[p] != u'[')
        return false;
    ++p;
    ref.Rows = 0;
    ref.FirstColumn.clear();
    ref.LastColumn.clear();
    SkipTableSpaces(text, p);
    // "[@[Unit Price]]" counts as a list too: the '@' is left for TableItemList to read.
    const bool list =
        p < text.size() && (text[p] == u'[' || (text[p] == u'@' && p + 1 < text.size() && text[p + 1] == u'['));
    if (list) {
        if (!TableItemList(text, p, ref))
            return false;
    } else {
        if (p < text.size() && text[p] == u'@') {
            ref.Rows |= TXLSStructuredRef::ThisRow;
            ++p;
        }
        QString item;
        if (!TableItemText(text, p, item))
            return false;
        if (item.startsWith(u'#')) {
            const unsigned part = TableRowPart(item);
            // '@' already names the row, so "[@#Data]" is refused.
            if (!part || (ref.Rows & TXLSStructuredRef::ThisRow))
                return false;
            ref.Rows |= part;
        } else {
            // The item may be empty: "[]" sets nothing, which StructuredRefArea reads as the data
            // rows of all columns, and "[@]" means the current row of all columns.
            ref.FirstColumn = item;
        }
    }
    pos = p + 1;
    return true;
}

// row is the row of the formula's cell and matters only for ThisRow. The outputs may be partly set
// when the result is false.
bool StructuredRefArea(const TXLSStructuredRef& ref, const TXLSFormulaTable& table, int row, int& r1, int& c1, int& r2,
                       int& c2) {
    const int dataFirst = table.Row1 + table.HeaderRows, dataLast = table.Row2 - table.TotalsRows;
    const unsigned rows = ref.Rows ? ref.Rows : unsigned(TXLSStructuredRef::Data);
    if (rows & TXLSStructuredRef::ThisRow) {
        // ThisRow can't be combined with other parts, and the formula has to stand level with a
        // data row.
        if (rows != TXLSStructuredRef::ThisRow || row < dataFirst || row > dataLast)
            return false;
        r1 = r2 = row;
    } else if (rows & TXLSStructuredRef::All) {
        r1 = table.Row1;
        r2 = table.Row2;
    } else {
        // Headers, data and totals may be joined where they touch.
        using R = TXLSStructuredRef;
        // Headers with totals but no data would be two separate areas, which one rectangle can't
        // hold. A part the table doesn't have fails as well.
        if (rows == (R::Headers | R::Totals) || ((rows & R::Headers) && table.HeaderRows <= 0) ||
            ((rows & R::Totals) && table.TotalsRows <= 0))
            return false;
        // For a table in rows 5 to 20 with one header and one totals row, the data is 6 to 19,
        // headers with data 5 to 19, and totals alone 20 to 20.
        r1 = rows & R::Headers ? table.Row1 : rows & R::Data ? dataFirst : dataLast + 1;
        r2 = rows & R::Totals ? table.Row2 : rows & R::Data ? dataLast : table.Row1 + table.HeaderRows - 1;
        // A table with no data rows gets here with r1 past r2 when just its data is asked for.
        if (r1 > r2)
            return false;
    }
    c1 = table.Col1;
    c2 = table.Col2;
    if (!ref.FirstColumn.isEmpty()) {
        const int first = TableColumnIndex(table, ref.FirstColumn);
        const int last = ref.LastColumn.isEmpty() ? first : TableColumnIndex(table, ref.LastColumn);
        if (first < 0 || last < 0)
            return false;
        // The columns may be named in either order: with Col1 at 3, indexes 2 and 0 give columns 3
        // to 5.
        c1 = table.Col1 + std::min(first, last);
        c2 = table.Col1 + std::max(first, last);
    }
    return true;
}

namespace {

// The names are copied in table order, since StructuredRefArea uses a name's position as its
// offset from Col1.
void TakeTable(const TXc12Table& t, int sheet, TXLSFormulaTable& table) {
    table.Sheet = sheet;
    table.Row1 = t.Ref.Row1;
    table.Row2 = t.Ref.Row2;
    table.Col1 = t.Ref.Col1;
    table.Col2 = t.Ref.Col2;
    table.HeaderRows = t.HeaderRowCount;
    table.TotalsRows = t.TotalsRowCount;
    table.Columns.clear();
    for (int c = 0; c < t.Columns.Count(); ++c)
        table.Columns << t.Columns.GetItems(c)->Name;
}

}  // namespace

// The returned function holds a reference to manager, so it must not be called after manager is
// gone. A named table is looked up through the manager and brings its own sheet index; sheet, col
// and row serve only the case without a name.
std::function<bool(const QString&, TXLSFormulaTable&)> WorkbookTables(TXc12Manager& manager, int sheet, int col,
                                                                      int row) {
    return [&manager, sheet, col, row](const QString& name, TXLSFormulaTable& table) {
        if (!name.isEmpty()) {
            TXc12Tables* tables = nullptr;
            int s = -1;
            const int i = manager.FindTable(name, &tables, &s);
            if (i < 0)
                return false;
            TakeTable(*tables->GetItems(i), s, table);
            return true;
        }
        // No name: the table that holds the formula's cell.
        if (sheet < 0 || sheet >= manager.Worksheets().Count())
            return false;
        TXc12Tables& tables = manager.Worksheets().GetItems(sheet)->Tables();
        for (int i = 0; i < tables.Count(); ++i) {
            const TXc12Table& t = *tables.GetItems(i);
            // The bounds are inclusive and span the whole table, so a cell in a header or totals
            // row also finds it.
            if (t.Ref.Row1 <= row && row <= t.Ref.Row2 && t.Ref.Col1 <= col && col <= t.Ref.Col2) {
                TakeTable(t, sheet, table);
                return true;
            }
        }
        return false;
    };
}

// With a second link whose path ends in "/Costs.xlsx", "[2]Sheet1!A1" becomes
// "[Costs.xlsx]Sheet1!A1". Text that doesn't fit this form comes back unchanged.
QString ExpandLinkIndex(const QString& text, const TXc12DataXLinks& links) {
    const qsizetype close = text.indexOf(u']');
    if (!text.startsWith(u'[') || close < 2)
        return text;
    int n = 0;
    for (qsizetype i = 1; i < close; ++i) {
        // A character that isn't a digit means the brackets already hold a name. The limit is
        // tested before each multiplication, so n stays far below the int range.
        if (text[i] < u'0' || text[i] > u'9' || n > 100000)
            return text;
        n = n * 10 + (text[i].unicode() - u'0');
    }
    if (n < 1 || n > links.Count())
        return text;
    // Links are numbered from 1 in the text and from 0 in the list.
    const QString& path = links.GetItems(n - 1)->Path;
    // Either kind of slash may end the folder part. With neither the result is -1, and the whole
    // path is taken as the file name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString file = path.mid(slash + 1);
    return file.isEmpty() ? text : u'[' + file + text.mid(close);
}
