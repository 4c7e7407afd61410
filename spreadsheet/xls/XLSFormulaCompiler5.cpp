#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Built-in functions: id, name, argument counts, return class, argument classes.
constexpr TXLSFuncInfo FuncTable[] = {
    {0, "COUNT", 0, 30, 'V', "R"},       {1, "IF", 2, 3, 'R', "VRR"},          {2, "ISNA", 1, 1, 'V', "V"},
    {3, "ISERROR", 1, 1, 'V', "V"},      {4, "SUM", 0, 30, 'V', "R"},          {5, "AVERAGE", 1, 30, 'V', "R"},
    {6, "MIN", 1, 30, 'V', "R"},         {7, "MAX", 1, 30, 'V', "R"},          {8, "ROW", 0, 1, 'V', "R"},
    {9, "COLUMN", 0, 1, 'V', "R"},       {10, "NA", 0, 0, 'V', "V"},           {11, "NPV", 2, 30, 'V', "VR"},
    {12, "STDEV", 1, 30, 'V', "R"},      {13, "DOLLAR", 1, 2, 'V', "V"},       {14, "FIXED", 1, 3, 'V', "V"},
    {15, "SIN", 1, 1, 'V', "V"},         {16, "COS", 1, 1, 'V', "V"},          {17, "TAN", 1, 1, 'V', "V"},
    {18, "ATAN", 1, 1, 'V', "V"},        {19, "PI", 0, 0, 'V', "V"},           {20, "SQRT", 1, 1, 'V', "V"},
    {21, "EXP", 1, 1, 'V', "V"},         {22, "LN", 1, 1, 'V', "V"},           {23, "LOG10", 1, 1, 'V', "V"},
    {24, "ABS", 1, 1, 'V', "V"},         {25, "INT", 1, 1, 'V', "V"},          {26, "SIGN", 1, 1, 'V', "V"},
    {27, "ROUND", 2, 2, 'V', "V"},       {28, "LOOKUP", 2, 3, 'V', "VR"},      {29, "INDEX", 2, 4, 'R', "RV"},
    {30, "REPT", 2, 2, 'V', "V"},        {31, "MID", 3, 3, 'V', "V"},          {32, "LEN", 1, 1, 'V', "V"},
    {33, "VALUE", 1, 1, 'V', "V"},       {34, "TRUE", 0, 0, 'V', "V"},         {35, "FALSE", 0, 0, 'V', "V"},
    {36, "AND", 1, 30, 'V', "R"},        {37, "OR", 1, 30, 'V', "R"},          {38, "NOT", 1, 1, 'V', "V"},
    {39, "MOD", 2, 2, 'V', "V"},         {40, "DCOUNT", 3, 3, 'V', "R"},       {41, "DSUM", 3, 3, 'V', "R"},
    {42, "DAVERAGE", 3, 3, 'V', "R"},    {43, "DMIN", 3, 3, 'V', "R"},         {44, "DMAX", 3, 3, 'V', "R"},
    {46, "VAR", 1, 30, 'V', "R"},        {48, "TEXT", 2, 2, 'V', "V"},         {56, "PV", 3, 5, 'V', "V"},
    {57, "FV", 3, 5, 'V', "V"},          {58, "NPER", 3, 5, 'V', "V"},         {59, "PMT", 3, 5, 'V', "V"},
    {60, "RATE", 3, 6, 'V', "V"},        {63, "RAND", 0, 0, 'V', "V"},         {64, "MATCH", 2, 3, 'V', "VR"},
    {65, "DATE", 3, 3, 'V', "V"},        {66, "TIME", 3, 3, 'V', "V"},         {67, "DAY", 1, 1, 'V', "V"},
    {68, "MONTH", 1, 1, 'V', "V"},       {69, "YEAR", 1, 1, 'V', "V"},         {70, "WEEKDAY", 1, 2, 'V', "V"},
    {71, "HOUR", 1, 1, 'V', "V"},        {72, "MINUTE", 1, 1, 'V', "V"},       {73, "SECOND", 1, 1, 'V', "V"},
    {74, "NOW", 0, 0, 'V', "V"},         {75, "AREAS", 1, 1, 'V', "R"},        {76, "ROWS", 1, 1, 'V', "R"},
    {77, "COLUMNS", 1, 1, 'V', "R"},     {78, "OFFSET", 3, 5, 'R', "RV"},      {82, "SEARCH", 2, 3, 'V', "V"},
    {83, "TRANSPOSE", 1, 1, 'A', "A"},   {86, "TYPE", 1, 1, 'V', "V"},         {97, "ATAN2", 2, 2, 'V', "V"},
    {98, "ASIN", 1, 1, 'V', "V"},        {99, "ACOS", 1, 1, 'V', "V"},         {100, "CHOOSE", 2, 30, 'R', "VR"},
    {101, "HLOOKUP", 3, 4, 'V', "VRRV"}, {102, "VLOOKUP", 3, 4, 'V', "VRRV"},  {105, "ISREF", 1, 1, 'V', "R"},
    {109, "LOG", 1, 2, 'V', "V"},        {111, "CHAR", 1, 1, 'V', "V"},        {112, "LOWER", 1, 1, 'V', "V"},
    {113, "UPPER", 1, 1, 'V', "V"},      {114, "PROPER", 1, 1, 'V', "V"},      {115, "LEFT", 1, 2, 'V', "V"},
    {116, "RIGHT", 1, 2, 'V', "V"},      {117, "EXACT", 2, 2, 'V', "V"},       {118, "TRIM", 1, 1, 'V', "V"},
    {119, "REPLACE", 4, 4, 'V', "V"},    {120, "SUBSTITUTE", 3, 4, 'V', "V"},  {121, "CODE", 1, 1, 'V', "V"},
    {124, "FIND", 2, 3, 'V', "V"},       {125, "CELL", 1, 2, 'V', "VR"},       {126, "ISERR", 1, 1, 'V', "V"},
    {127, "ISTEXT", 1, 1, 'V', "V"},     {128, "ISNUMBER", 1, 1, 'V', "V"},    {129, "ISBLANK", 1, 1, 'V', "V"},
    {130, "T", 1, 1, 'V', "R"},          {131, "N", 1, 1, 'V', "R"},           {140, "DATEVALUE", 1, 1, 'V', "V"},
    {141, "TIMEVALUE", 1, 1, 'V', "V"},  {148, "INDIRECT", 1, 2, 'R', "V"},    {162, "CLEAN", 1, 1, 'V', "V"},
    {169, "COUNTA", 0, 30, 'V', "R"},    {183, "PRODUCT", 0, 30, 'V', "R"},    {184, "FACT", 1, 1, 'V', "V"},
    {190, "ISNONTEXT", 1, 1, 'V', "V"},  {197, "TRUNC", 1, 2, 'V', "V"},       {198, "ISLOGICAL", 1, 1, 'V', "V"},
    {212, "ROUNDUP", 2, 2, 'V', "V"},    {213, "ROUNDDOWN", 2, 2, 'V', "V"},   {216, "RANK", 2, 3, 'V', "VR"},
    {219, "ADDRESS", 2, 5, 'V', "V"},    {220, "DAYS360", 2, 3, 'V', "V"},     {221, "TODAY", 0, 0, 'V', "V"},
    {227, "MEDIAN", 1, 30, 'V', "R"},    {228, "SUMPRODUCT", 1, 30, 'V', "A"}, {255, "", 1, 30, 'R', "R"},
    {285, "FLOOR", 2, 2, 'V', "V"},      {288, "CEILING", 2, 2, 'V', "V"},     {336, "CONCATENATE", 0, 30, 'V', "V"},
    {337, "POWER", 2, 2, 'V', "V"},      {342, "RADIANS", 1, 1, 'V', "V"},     {343, "DEGREES", 1, 1, 'V', "V"},
    {344, "SUBTOTAL", 2, 30, 'V', "VR"}, {345, "SUMIF", 2, 3, 'V', "RVR"},     {346, "COUNTIF", 2, 2, 'V', "RV"},
    {347, "COUNTBLANK", 1, 1, 'V', "R"}, {354, "ROMAN", 1, 2, 'V', "V"},
};

[[noreturn]] void Bad(const QString& what) { throw Exception(QStringLiteral("Formula: %1").arg(what)); }

// Precedence of decoded and parsed expressions, lowest first.
enum Prec {
    PrecCompare = 1,
    PrecConcat,
    PrecAdd,
    PrecMul,
    PrecPower,
    PrecPercent,
    PrecUnary,
    PrecUnion,
    PrecIsect,
    PrecRange,
    PrecAtom
};

struct BinOp {
    uint8_t Token;
    const char* Text;
    int Prec;
};
constexpr BinOp BinOps[] = {
    {0x03, "+", PrecAdd},     {0x04, "-", PrecAdd},      {0x05, "*", PrecMul},     {0x06, "/", PrecMul},
    {0x07, "^", PrecPower},   {0x08, "&", PrecConcat},   {0x09, "<", PrecCompare}, {0x0A, "<=", PrecCompare},
    {0x0B, "=", PrecCompare}, {0x0C, ">=", PrecCompare}, {0x0D, ">", PrecCompare}, {0x0E, "<>", PrecCompare},
    {0x0F, " ", PrecIsect},   {0x10, ",", PrecUnion},    {0x11, ":", PrecRange},
};

const BinOp* BinOpByToken(uint8_t t) {
    for (const BinOp& op : BinOps)
        if (op.Token == t)
            return &op;
    return nullptr;
}

QString NumberText(double v) {
    QString s = QLocale::c().toString(v, 'g', 15);
    if (QLocale::c().toDouble(s) != v)
        s = QLocale::c().toString(v, 'g', 17);
    return s.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
}

QString QuoteString(QString s) {
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString ColumnText(int col) {
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

bool PlainSheetName(const QString& name) {
    if (name.isEmpty() || name[0].isDigit())
        return false;
    for (QChar ch : name)
        if (!ch.isLetterOrNumber() && ch != u'_' && ch != u'.')
            return false;
    // A name that reads as a cell reference needs quotes.
    int col = 0, row = 0;
    return !RefStrToColRow(name, col, row);
}

}  // namespace

QString SheetRefPrefix(const QString& first, const QString& last) {
    const bool range = !last.isEmpty() && last != first;
    QString name = range ? first + QLatin1Char(':') + last : first;
    if (PlainSheetName(first) && (!range || PlainSheetName(last)))
        return name + QLatin1Char('!');
    return QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("'!");
}

namespace {

// A range of sheets comes as "First:Last" (two names joined by a tab).
QString SheetPrefix(const TXLSFormulaContext& cx, int ixti) {
    QString name = cx.SheetName ? cx.SheetName(ixti) : QString();
    if (name.isEmpty())
        return QStringLiteral("#REF!");
    // Another workbook's sheets come after its "[n]", inside the quotes they need.
    QString book;
    const qsizetype close = name.startsWith(QLatin1Char('[')) ? name.indexOf(QLatin1Char(']')) : -1;
    if (close > 0) {
        book = name.left(close + 1);
        name = name.mid(close + 1);
    }
    const qsizetype tab = name.indexOf(QLatin1Char('\t'));
    const QString prefix =
        tab > 0 ? SheetRefPrefix(name.left(tab), name.mid(tab + 1)) : SheetRefPrefix(name, QString());
    if (book.isEmpty())
        return prefix;
    return prefix.startsWith(QLatin1Char('\'')) ? QString(QLatin1Char('\'') + book + prefix.mid(1))
                                                : QString(book + prefix);
}

// A cell of a reference token: row word and column word with its relative flags.
// Relative (shared formula) tokens hold offsets from the formula's cell.
QString CellText(const TXLSFormulaContext& cx, int row, uint16_t colWord, bool offsets) {
    const bool colRel = colWord & 0x4000, rowRel = colWord & 0x8000;
    int col = colWord & 0xFF;
    if (offsets) {
        if (colRel)
            col = (cx.Col + int8_t(uint8_t(col))) & 0xFF;
        if (rowRel)
            row = (cx.Row + int16_t(uint16_t(row))) & 0xFFFF;
    }
    return (colRel ? QString() : QStringLiteral("$")) + ColumnText(col) + (rowRel ? QString() : QStringLiteral("$")) +
           QString::number(row + 1);
}

QString AreaText(const TXLSFormulaContext& cx, int r1, int r2, uint16_t c1, uint16_t c2, bool offsets) {
    const bool rowRel1 = c1 & 0x8000, rowRel2 = c2 & 0x8000, colRel1 = c1 & 0x4000, colRel2 = c2 & 0x4000;
    if (!offsets && r1 == 0 && r2 == 0xFFFF)
        return (colRel1 ? QString() : QStringLiteral("$")) + ColumnText(c1 & 0xFF) + QLatin1Char(':') +
               (colRel2 ? QString() : QStringLiteral("$")) + ColumnText(c2 & 0xFF);
    if (!offsets && (c1 & 0xFF) == 0 && (c2 & 0xFF) == 0xFF)
        return (rowRel1 ? QString() : QStringLiteral("$")) + QString::number(r1 + 1) + QLatin1Char(':') +
               (rowRel2 ? QString() : QStringLiteral("$")) + QString::number(r2 + 1);
    return CellText(cx, r1, c1, offsets) + QLatin1Char(':') + CellText(cx, r2, c2, offsets);
}

QString ArrayText(TBiffCursor& c, QChar sep) {
    const int cols = c.U8() + 1;
    const int rows = c.U16() + 1;
    if (qint64(cols) * rows > 65536)
        Bad(QStringLiteral("array constant too large"));
    QString text = QStringLiteral("{");
    for (int r = 0; r < rows; ++r) {
        if (r)
            text += QLatin1Char(';');
        for (int k = 0; k < cols; ++k) {
            if (k)
                text += sep == u';' ? QChar(u'\\') : sep;
            const uint8_t type = c.U8();
            switch (type) {
            case 0x00: c.Skip(8); break;
            case 0x01: text += NumberText(c.F64()); break;
            case 0x02: text += QuoteString(c.Biff8String16()); break;
            case 0x04:
                text += c.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                c.Skip(7);
                break;
            case 0x10:
                text += CellErrorToErrorText(ErrorCodeToCellError(c.U8()));
                c.Skip(7);
                break;
            default: Bad(QStringLiteral("unknown array value type %1").arg(type));
            }
        }
    }
    return text + QLatin1Char('}');
}

struct Item {
    QString Text;
    int Prec;
};

}  // namespace

const TXLSFuncInfo* FindFunctionById(int id) {
    for (const TXLSFuncInfo& f : FuncTable)
        if (f.Id == id)
            return &f;
    return nullptr;
}

const TXLSFuncInfo* FindFunctionByName(const QString& name) {
    for (const TXLSFuncInfo& f : FuncTable)
        if (*f.Name && name.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString DecodeFormula(const QByteArray& tokens, const QByteArray& extra, const TXLSFormulaContext& cx) {
    TBiffCursor c(tokens, 0x0006);
    TBiffCursor x(extra, 0x0006);
    std::vector<Item> stack;
    QString spaces;  // from a space attribute, put before the next token's text
    const QChar sep = cx.ListSeparator;
    auto pop = [&]() {
        if (stack.empty())
            Bad(QStringLiteral("operator without operand"));
        Item it = std::move(stack.back());
        stack.pop_back();
        return it;
    };
    auto push = [&](QString text, int prec) {
        stack.push_back({spaces + text, spaces.isEmpty() ? prec : PrecAtom});
        spaces.clear();
    };
    auto call = [&](const QString& name, int argc) {
        if (argc > int(stack.size()))
            Bad(QStringLiteral("function without its arguments"));
        QString args;
        for (size_t i = stack.size() - argc; i < stack.size(); ++i) {
            if (i != stack.size() - argc)
                args += sep;
            // A union inside an argument list keeps its parentheses.
            args += stack[i].Prec == PrecUnion ? QLatin1Char('(') + stack[i].Text + QLatin1Char(')') : stack[i].Text;
        }
        stack.resize(stack.size() - argc);
        push(name + QLatin1Char('(') + args + QLatin1Char(')'), PrecAtom);
    };
    while (c.Left() > 0) {
        const uint8_t t = c.U8();
        const int base = t >= 0x20 ? ((t & 0x1F) | 0x20) : t;
        if (const BinOp* op = (t >= 0x03 && t <= 0x11) ? BinOpByToken(t) : nullptr) {
            Item r = pop(), l = pop();
            if (l.Prec < op->Prec)
                l.Text = QLatin1Char('(') + l.Text + QLatin1Char(')');
            if (r.Prec <= op->Prec)
                r.Text = QLatin1Char('(') + r.Text + QLatin1Char(')');
            const QString opText = t == 0x10 ? QString(sep) : QString::fromLatin1(op->Text);
            QString text = l.Text + spaces + opText + r.Text;
            spaces.clear();
            push(text, op->Prec);
            continue;
        }
        switch (base) {
        case 0x01:
        case 0x02: Bad(QStringLiteral("formula of a shared, array or table group"));
        case 0x12:
        case 0x13: {
            Item a = pop();
            if (a.Prec < PrecUnary)
                a.Text = QLatin1Char('(') + a.Text + QLatin1Char(')');
            push(QLatin1String(t == 0x12 ? "+" : "-") + a.Text, PrecUnary);
            break;
        }
        case 0x14: {
            Item a = pop();
            if (a.Prec < PrecPercent)
                a.Text = QLatin1Char('(') + a.Text + QLatin1Char(')');
            push(a.Text + QLatin1Char('%'), PrecPercent);
            break;
        }
        case 0x15: {
            Item a = pop();
            push(QLatin1Char('(') + a.Text + QLatin1Char(')'), PrecAtom);
            break;
        }
        case 0x16: push(QString(), PrecAtom); break;
        case 0x17: {
            const int n = c.U8();
            const uint8_t options = c.U8();
            if (options & 0x0C)
                Bad(QStringLiteral("string token with runs"));
            push(QuoteString(c.Chars(n, options & 0x01)), PrecAtom);
            break;
        }
        case 0x18: Bad(QStringLiteral("unsupported extended token"));
        case 0x19: {
            const uint8_t kind = c.U8();
            const uint16_t data = c.U16();
            if (kind & 0x04) {
                c.Skip(2 * (data + 1));
            } else if (kind & 0x10) {
                Item a = pop();
                push(QStringLiteral("SUM(") + a.Text + QLatin1Char(')'), PrecAtom);
            } else if (kind & 0x40) {
                const int n = data >> 8;
                const int type = data & 0xFF;
                if (type == 0 || type == 6)
                    spaces += QString(n, QLatin1Char(' '));
                else if (type == 1)
                    spaces += QString(n, QLatin1Char('\n'));
            }
            break;
        }
        case 0x1C: push(CellErrorToErrorText(ErrorCodeToCellError(c.U8())), PrecAtom); break;
        case 0x1D: push(c.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), PrecAtom); break;
        case 0x1E: push(QString::number(c.U16()), PrecAtom); break;
        case 0x1F: push(NumberText(c.F64()), PrecAtom); break;
        case 0x20:
            c.Skip(7);
            push(ArrayText(x, sep), PrecAtom);
            break;
        case 0x21: {
            const int id = c.U16();
            const TXLSFuncInfo* f = FindFunctionById(id);
            if (!f || f->MinArgs != f->MaxArgs)
                Bad(QStringLiteral("unknown function %1").arg(id));
            call(QLatin1String(f->Name), f->MinArgs);
            break;
        }
        case 0x22: {
            const int argc = c.U8() & 0x7F;
            const int id = c.U16() & 0x7FFF;
            if (id == 255) {
                // Add-in or newer function: its name is the first argument.
                if (argc < 1 || argc > int(stack.size()))
                    Bad(QStringLiteral("function without its name"));
                QString name = stack[stack.size() - argc].Text;
                stack.erase(stack.end() - argc);
                if (name.startsWith(QStringLiteral("_xlfn.")))
                    name = name.mid(6);
                call(name, argc - 1);
                break;
            }
            const TXLSFuncInfo* f = FindFunctionById(id);
            if (!f)
                Bad(QStringLiteral("unknown function %1").arg(id));
            call(QLatin1String(f->Name), argc);
            break;
        }
        case 0x23: {
            const int n = c.U16();
            c.Skip(2);
            const QString name = cx.NameText ? cx.NameText(n) : QString();
            if (name.isEmpty())
                Bad(QStringLiteral("unknown name %1").arg(n));
            push(name, PrecAtom);
            break;
        }
        case 0x24:
        case 0x2C: {
            const int row = c.U16();
            push(CellText(cx, row, c.U16(), base == 0x2C || cx.CellOffsets), PrecAtom);
            break;
        }
        case 0x25:
        case 0x2D: {
            const int r1 = c.U16(), r2 = c.U16();
            const uint16_t c1 = c.U16(), c2 = c.U16();
            push(AreaText(cx, r1, r2, c1, c2, base == 0x2D || cx.CellOffsets), PrecAtom);
            break;
        }
        case 0x26: {
            c.Skip(6);
            // The area list of the subexpression's value.
            x.Skip(8 * x.U16());
            break;
        }
        case 0x27:
        case 0x28: c.Skip(6); break;
        case 0x29:
        case 0x2E:
        case 0x2F: c.Skip(2); break;
        case 0x2A:
            c.Skip(4);
            push(QStringLiteral("#REF!"), PrecAtom);
            break;
        case 0x2B:
            c.Skip(8);
            push(QStringLiteral("#REF!"), PrecAtom);
            break;
        case 0x39: {
            const int ixti = c.U16(), n = c.U16();
            c.Skip(2);
            const QString name = cx.NameXText ? cx.NameXText(ixti, n) : QString();
            if (name.isEmpty())
                Bad(QStringLiteral("unknown external name %1").arg(n));
            push(name, PrecAtom);
            break;
        }
        // A reference to a deleted sheet is #REF! as a whole.
        case 0x3A: {
            const int ixti = c.U16(), row = c.U16();
            const uint16_t col = c.U16();
            const QString prefix = SheetPrefix(cx, ixti);
            push(prefix == QStringLiteral("#REF!") ? prefix : prefix + CellText(cx, row, col, false), PrecAtom);
            break;
        }
        case 0x3B: {
            const int ixti = c.U16(), r1 = c.U16(), r2 = c.U16();
            const uint16_t c1 = c.U16(), c2 = c.U16();
            const QString prefix = SheetPrefix(cx, ixti);
            push(prefix == QStringLiteral("#REF!") ? prefix : prefix + AreaText(cx, r1, r2, c1, c2, false), PrecAtom);
            break;
        }
        case 0x3C:
        case 0x3D:
            // The reference error of a sheet reference, as LibreOffice reads it:
            // the token of a reference to a deleted sheet names no sheet of its own.
            c.Skip(base == 0x3C ? 6 : 10);
            push(QStringLiteral("#REF!"), PrecAtom);
            break;
        default: Bad(QStringLiteral("unknown token %1").arg(t, 2, 16, QLatin1Char('0')));
        }
    }
    if (stack.size() != 1)
        Bad(QStringLiteral("tokens do not make one expression"));
    return stack[0].Text;
}

namespace {

struct Node {
    enum Kind { Num, Str, Bool, Err, Ref, Area, Name, NameX, Func, Unary, Binary, Paren, Missing, Array } K;
    double Value = 0;
    QString Text;
    int Sheet = -1;  // 3-D references
    int R1 = 0, R2 = 0;
    uint16_t C1 = 0, C2 = 0;  // column words with their relative flags
    bool Offsets = false;     // relative parts hold offsets from the formula's cell
    uint8_t Op = 0;
    const TXLSFuncInfo* F = nullptr;
    std::vector<std::unique_ptr<Node>> Kids;
    QByteArray ArrayData;
    int ArrayCols = 0, ArrayRows = 0;
};
using NodeP = std::unique_ptr<Node>;

struct Failed {};

class Parser {
public:
    Parser(const QString& text, const TXLSFormulaContext& cx) : S(text), Cx(cx) {}

    NodeP Parse() {
        SkipSpaces();
        if (Peek() == u'=')
            ++P;
        NodeP n = Expr(0, true);
        SkipSpaces();
        if (P != S.size())
            throw Failed();
        return n;
    }

private:
    QChar Peek(int k = 0) const { return P + k < S.size() ? S[P + k] : QChar(); }
    void SkipSpaces() {
        while (P < S.size() && (S[P] == u' ' || S[P] == u'\n' || S[P] == u'\r' || S[P] == u'\t'))
            ++P;
    }
    static NodeP Make(Node::Kind k) {
        NodeP n = std::make_unique<Node>();
        n->K = k;
        return n;
    }

    // Binary operator at P: its token, precedence and length; 0 for none.
    uint8_t BinaryAt(int& prec, int& len, bool unionAllowed) {
        const QChar c = Peek();
        auto is = [&](const char* s) {
            const int n = int(std::strlen(s));
            return S.mid(P, n) == QLatin1String(s) ? n : 0;
        };
        for (const char* two : {"<=", ">=", "<>"})
            if ((len = is(two))) {
                prec = PrecCompare;
                return two[0] == '<' ? (two[1] == '=' ? 0x0A : 0x0E) : 0x0C;
            }
        len = 1;
        if (unionAllowed && c == Cx.ListSeparator) {
            prec = PrecUnion;
            return 0x10;
        }
        for (const BinOp& op : BinOps)
            if (op.Token != 0x0F && op.Token != 0x10 && std::strlen(op.Text) == 1 && c == QLatin1Char(op.Text[0])) {
                prec = op.Prec;
                return op.Token;
            }
        return 0;
    }

    NodeP Expr(int minPrec, bool unionAllowed) {
        if (++Depth > MaxDepth)
            throw Failed();
        NodeP left = Prefix(unionAllowed);
        for (;;) {
            const int save = P;
            SkipSpaces();
            int prec = 0, len = 0;
            uint8_t op = BinaryAt(prec, len, unionAllowed);
            if (!op && P > save && P < S.size() && IsRefNode(*left) && StartsOperand()) {
                op = 0x0F;  // intersection: a space between two references
                prec = PrecIsect;
                len = 0;
            }
            if (!op || prec < minPrec) {
                P = save;
                --Depth;
                return left;
            }
            P += len;
            NodeP right = Expr(prec + 1, unionAllowed);
            NodeP n = Make(Node::Binary);
            n->Op = op;
            n->Kids.push_back(std::move(left));
            n->Kids.push_back(std::move(right));
            left = std::move(n);
        }
    }

    static bool IsRefNode(const Node& n) {
        return n.K == Node::Ref || n.K == Node::Area ||
               (n.K == Node::Binary && (n.Op == 0x11 || n.Op == 0x0F || n.Op == 0x10));
    }
    bool StartsOperand() const {
        const QChar c = Peek();
        return c.isLetter() || c == u'$' || c == u'\'' || c == u'(';
    }

    NodeP Prefix(bool unionAllowed) {
        SkipSpaces();
        const QChar c = Peek();
        if (c == u'-' || c == u'+') {
            ++P;
            NodeP n = Make(Node::Unary);
            n->Op = c == u'-' ? 0x13 : 0x12;
            n->Kids.push_back(Expr(PrecUnary, unionAllowed));
            return Postfix(std::move(n));
        }
        return Postfix(Primary());
    }

    NodeP Postfix(NodeP n) {
        for (;;) {
            const int save = P;
            SkipSpaces();
            if (Peek() != u'%') {
                P = save;
                return n;
            }
            ++P;
            NodeP p = Make(Node::Unary);
            p->Op = 0x14;
            p->Kids.push_back(std::move(n));
            n = std::move(p);
        }
    }

    double NumberAt() {
        const int start = P;
        while (Peek().isDigit() || Peek() == u'.')
            ++P;
        if ((Peek() == u'E' || Peek() == u'e') &&
            (Peek(1).isDigit() || ((Peek(1) == u'+' || Peek(1) == u'-') && Peek(2).isDigit()))) {
            P += 2;
            while (Peek().isDigit())
                ++P;
        }
        bool ok = false;
        const double v = QLocale::c().toDouble(S.mid(start, P - start), &ok);
        if (!ok || !std::isfinite(v))
            throw Failed();
        return v;
    }

    QString StringAt() {
        ++P;
        QString s;
        for (;;) {
            if (P >= S.size())
                throw Failed();
            if (S[P] == u'"') {
                if (Peek(1) == u'"') {
                    s += QLatin1Char('"');
                    P += 2;
                    continue;
                }
                ++P;
                return s;
            }
            s += S[P++];
        }
    }

    int ErrorAt() {
        for (int e = 1; e <= 7; ++e) {
            const QString t = CellErrorToErrorText(e);
            if (S.mid(P, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                P += int(t.size());
                return e;
            }
        }
        throw Failed();
    }

    // A cell or column or row part at P: "$A$1", "$A", "$1".
    bool CellPart(int& row, int& col, bool& rowRel, bool& colRel, bool& hasRow, bool& hasCol) {
        int q = P;
        colRel = rowRel = true;
        hasRow = hasCol = false;
        col = row = 0;
        if (q < S.size() && S[q] == u'$') {
            colRel = false;
            ++q;
        }
        int letters = 0;
        while (q < S.size() && S[q].isLetter() && S[q].unicode() < 128 && letters < 4) {
            col = col * 26 + (S[q].toUpper().unicode() - 'A' + 1);
            ++q;
            ++letters;
        }
        if (letters) {
            hasCol = true;
            --col;
        }
        int q2 = q;
        bool rAbs = false;
        if (q2 < S.size() && S[q2] == u'$') {
            rAbs = true;
            ++q2;
        }
        int digits = 0;
        qint64 r = 0;
        while (q2 < S.size() && S[q2].isDigit() && digits < 8) {
            r = r * 10 + S[q2].digitValue();
            ++q2;
            ++digits;
        }
        if (digits) {
            hasRow = true;
            rowRel = !rAbs;
            row = int(r - 1);
            q = q2;
        } else if (!letters) {
            return false;
        } else if (rAbs) {
            return false;
        }
        if (!letters && !colRel) {
            // "$1": the '$' was the row's.
            rowRel = false;
            colRel = true;
        }
        if ((hasCol && col > 255) || (hasRow && (row < 0 || row > 65535)))
            return false;
        // Followed by an identifier character: a name, not a reference.
        if (q < S.size() && (S[q].isLetterOrNumber() || S[q] == u'_' || S[q] == u'.' || S[q] == u'('))
            return false;
        P = q;
        return true;
    }

    static uint16_t ColWord(int col, bool colRel, bool rowRel) {
        return uint16_t(col | (colRel ? 0x4000 : 0) | (rowRel ? 0x8000 : 0));
    }

    // A reference at P (after any sheet prefix): cell, area, column or row range.
    NodeP RefAt(int sheet) {
        const int start = P;
        int r1, c1, r2, c2;
        bool rr1, cr1, hr1, hc1, rr2, cr2, hr2, hc2;
        if (!CellPart(r1, c1, rr1, cr1, hr1, hc1)) {
            P = start;
            return nullptr;
        }
        if (Peek() == u':') {
            const int mid = P;
            ++P;
            if (CellPart(r2, c2, rr2, cr2, hr2, hc2) && hr1 == hr2 && hc1 == hc2) {
                NodeP n = Make(Node::Area);
                n->Sheet = sheet;
                if (!hr1) {  // columns
                    r1 = 0;
                    r2 = 0xFFFF;
                    rr1 = rr2 = false;
                }
                if (!hc1) {  // rows
                    c1 = 0;
                    c2 = 0xFF;
                    cr1 = cr2 = false;
                }
                n->R1 = r1;
                n->R2 = r2;
                n->C1 = ColWord(c1, cr1, rr1);
                n->C2 = ColWord(c2, cr2, rr2);
                return n;
            }
            P = mid;
        }
        if (!hr1 || !hc1) {
            P = start;
            return nullptr;
        }
        NodeP n = Make(Node::Ref);
        n->Sheet = sheet;
        n->R1 = r1;
        n->C1 = ColWord(c1, cr1, rr1);
        return n;
    }

    void ArrayValue(QByteArray& data) {
        SkipSpaces();
        const QChar c = Peek();
        if (c == u'"') {
            const QString s = StringAt();
            if (s.size() > 255)
                throw Failed();
            Put8(data, 0x02);
            Put16(data, uint16_t(s.size()));
            Put8(data, 0x01);
            for (QChar ch : s)
                Put16(data, ch.unicode());
        } else if (c == u'#') {
            Put8(data, 0x10);
            Put8(data, CellErrorToErrorCode(TXc12CellError(ErrorAt())));
            data.append(7, '\0');
        } else if (c.isLetter()) {
            const int start = P;
            while (Peek().isLetter())
                ++P;
            const QString w = S.mid(start, P - start).toUpper();
            if (w != QStringLiteral("TRUE") && w != QStringLiteral("FALSE"))
                throw Failed();
            Put8(data, 0x04);
            Put8(data, w == QStringLiteral("TRUE"));
            data.append(7, '\0');
        } else {
            bool neg = false;
            if (c == u'-' || c == u'+') {
                neg = c == u'-';
                ++P;
            }
            if (!Peek().isDigit() && Peek() != u'.')
                throw Failed();
            double v = NumberAt();
            Put8(data, 0x01);
            PutF64(data, neg ? -v : v);
        }
        SkipSpaces();
    }

    NodeP ArrayAt() {
        ++P;
        NodeP n = Make(Node::Array);
        int cols = 0, rows = 1, inRow = 0;
        for (;;) {
            ArrayValue(n->ArrayData);
            ++inRow;
            const QChar c = Peek();
            if (c == u'}' || c == u';') {
                if (rows == 1)
                    cols = inRow;
                else if (inRow != cols)
                    throw Failed();
                inRow = 0;
                ++P;
                if (c == u'}')
                    break;
                ++rows;
            } else if (c == u',' || (c == u'\\' && Cx.ListSeparator == u';')) {
                ++P;
            } else {
                throw Failed();
            }
        }
        if (cols > 256 || rows > 65536)
            throw Failed();
        n->ArrayCols = cols;
        n->ArrayRows = rows;
        return n;
    }

    NodeP Primary() {
        SkipSpaces();
        const QChar c = Peek();
        if (c.isNull())
            throw Failed();
        if (c == u'(') {
            ++P;
            NodeP n = Make(Node::Paren);
            n->Kids.push_back(Expr(0, true));
            SkipSpaces();
            if (Peek() != u')')
                throw Failed();
            ++P;
            return n;
        }
        if (c == u'{')
            return ArrayAt();
        if (c == u'"') {
            NodeP n = Make(Node::Str);
            n->Text = StringAt();
            if (n->Text.size() > 255)
                throw Failed();
            return n;
        }
        if (c == u'#') {
            NodeP n = Make(Node::Err);
            n->R1 = ErrorAt();
            return n;
        }
        if (c.isDigit() || (c == u'.' && Peek(1).isDigit())) {
            // "1:3" is a row range.
            const int start = P;
            if (NodeP ref = RefAt(-1); ref && ref->K == Node::Area)
                return ref;
            P = start;
            NodeP n = Make(Node::Num);
            n->Value = NumberAt();
            return n;
        }
        if (c == u'[') {
            // "[n]Sheet!A1": a sheet of another workbook; "[n]!Name": a name of it.
            const int start = P;
            while (P < S.size() && S[P] != u']')
                ++P;
            if (P >= S.size())
                throw Failed();
            ++P;
            if (Peek() == u'!')
                return ExternNameAt(S.mid(start, P - start));
            while (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.')
                ++P;
            return SheetRef(S.mid(start, P - start));
        }
        if (c == u'\'') {
            ++P;
            QString name;
            for (;;) {
                if (P >= S.size())
                    throw Failed();
                if (S[P] == u'\'') {
                    if (Peek(1) == u'\'') {
                        name += QLatin1Char('\'');
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                name += S[P++];
            }
            return SheetRef(name);
        }
        if (c.isLetter() || c == u'_' || c == u'$' || c == u'\\') {
            const int start = P;
            if (NodeP ref = RefAt(-1))
                return ref;
            while (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.' || Peek() == u'\\')
                ++P;
            const QString word = S.mid(start, P - start);
            if (word.isEmpty())
                throw Failed();
            if (Peek() == u'!')
                return SheetRef(word);
            int save = P;
            SkipSpaces();
            if (Peek() == u'(')
                return FuncAt(word);
            P = save;
            if (word.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 ||
                word.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0) {
                NodeP n = Make(Node::Bool);
                n->R1 = word.size() == 4;
                return n;
            }
            const int index = Cx.NameIndex ? Cx.NameIndex(word) : 0;
            if (index <= 0)
                throw Failed();
            NodeP n = Make(Node::Name);
            n->R1 = index;
            return n;
        }
        throw Failed();
    }

    NodeP ExternNameAt(const QString& book) {
        ++P;  // '!'
        const int start = P;
        while (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.' || Peek() == u'\\')
            ++P;
        const QString name = S.mid(start, P - start);
        const int save = P;
        SkipSpaces();
        if (Peek() == u'(')
            throw Failed();  // a function of the other workbook
        P = save;
        int ref = -1, index = 0;
        if (name.isEmpty() || !Cx.NameXRef || !Cx.NameXRef(book, name, ref, index) || ref < 0 || ref > 0xFFFF ||
            index < 1 || index > 0xFFFF)
            throw Failed();
        NodeP n = Make(Node::NameX);
        n->Sheet = ref;
        n->R1 = index;
        return n;
    }

    NodeP SheetRef(const QString& name) {
        if (Peek() != u'!')
            throw Failed();
        ++P;
        const int sheet = Cx.SheetIndex ? Cx.SheetIndex(name) : -1;
        if (sheet < 0 || sheet > 0xFFFD)
            throw Failed();
        NodeP n = RefAt(sheet);
        if (!n)
            throw Failed();
        return n;
    }

    NodeP FuncAt(const QString& name) {
        const TXLSFuncInfo* f = FindFunctionByName(name);
        if (!f)
            throw Failed();
        ++P;  // '('
        NodeP n = Make(Node::Func);
        n->F = f;
        SkipSpaces();
        if (Peek() == u')') {
            ++P;
        } else {
            for (;;) {
                SkipSpaces();
                if (Peek() == Cx.ListSeparator || Peek() == u')')
                    n->Kids.push_back(Make(Node::Missing));
                else
                    n->Kids.push_back(Expr(0, false));
                SkipSpaces();
                if (Peek() == u')') {
                    ++P;
                    break;
                }
                if (Peek() != Cx.ListSeparator)
                    throw Failed();
                ++P;
            }
        }
        const int argc = int(n->Kids.size());
        if (argc < f->MinArgs || argc > f->MaxArgs)
            throw Failed();
        return n;
    }

    QString S;
    int P = 0;
    int Depth = 0;
    static constexpr int MaxDepth = 200;
    const TXLSFormulaContext& Cx;
};

// Token class bits: reference, value, array.
constexpr uint8_t ClsR = 0x20, ClsV = 0x40, ClsA = 0x60;

uint8_t ClassOf(char c) { return c == 'R' ? ClsR : c == 'A' ? ClsA : ClsV; }

// The relative parts of the sheet's references as offsets from the cell: a
// row as 16 bits, a column as 8.
void ToOffsets(Node& n, int row, int col) {
    if ((n.K == Node::Ref || n.K == Node::Area) && n.Sheet < 0) {
        const auto corner = [&](int& r, uint16_t& c) {
            if (c & 0x8000)
                r = (r - row) & 0xFFFF;
            if (c & 0x4000)
                c = uint16_t((c & 0xFF00) | (((c & 0xFF) - col) & 0xFF));
            n.Offsets = n.Offsets || (c & 0xC000);
        };
        corner(n.R1, n.C1);
        if (n.K == Node::Area)
            corner(n.R2, n.C2);
    }
    for (auto& k : n.Kids)
        ToOffsets(*k, row, col);
}

void Emit(const Node& n, uint8_t cls, QByteArray& t, QByteArray& extra) {
    const uint8_t opCls = cls == ClsA ? ClsA : ClsV;
    switch (n.K) {
    case Node::Num: {
        const double v = n.Value;
        if (v >= 0 && v <= 65535 && v == std::floor(v)) {
            Put8(t, 0x1E);
            Put16(t, uint16_t(v));
        } else {
            Put8(t, 0x1F);
            PutF64(t, v);
        }
        break;
    }
    case Node::Str: {
        bool wide = false;
        for (QChar ch : n.Text)
            wide = wide || ch.unicode() > 0xFF;
        Put8(t, 0x17);
        Put8(t, uint8_t(n.Text.size()));
        Put8(t, wide ? 1 : 0);
        for (QChar ch : n.Text) {
            if (wide)
                Put16(t, ch.unicode());
            else
                Put8(t, uint8_t(ch.unicode()));
        }
        break;
    }
    case Node::Bool:
        Put8(t, 0x1D);
        Put8(t, uint8_t(n.R1));
        break;
    case Node::Err:
        Put8(t, 0x1C);
        Put8(t, CellErrorToErrorCode(TXc12CellError(n.R1)));
        break;
    case Node::Missing: Put8(t, 0x16); break;
    case Node::Ref:
        if (n.Sheet >= 0) {
            Put8(t, uint8_t(0x1A | cls));
            Put16(t, uint16_t(n.Sheet));
        } else {
            Put8(t, uint8_t((n.Offsets ? 0x0C : 0x04) | cls));
        }
        Put16(t, uint16_t(n.R1));
        Put16(t, n.C1);
        break;
    case Node::Area:
        Put8(t, uint8_t((n.Sheet >= 0 ? 0x1B : n.Offsets ? 0x0D : 0x05) | cls));
        if (n.Sheet >= 0)
            Put16(t, uint16_t(n.Sheet));
        Put16(t, uint16_t(n.R1));
        Put16(t, uint16_t(n.R2));
        Put16(t, n.C1);
        Put16(t, n.C2);
        break;
    case Node::Name:
        Put8(t, uint8_t(0x03 | cls));
        Put16(t, uint16_t(n.R1));
        Put16(t, 0);
        break;
    case Node::NameX:
        Put8(t, uint8_t(0x19 | cls));
        Put16(t, uint16_t(n.Sheet));
        Put16(t, uint16_t(n.R1));
        Put16(t, 0);
        break;
    case Node::Array:
        Put8(t, uint8_t(0x00 | (cls == ClsR ? ClsA : cls)));
        t.append(7, '\0');
        Put8(extra, uint8_t(n.ArrayCols - 1));
        Put16(extra, uint16_t(n.ArrayRows - 1));
        extra += n.ArrayData;
        break;
    case Node::Paren:
        Emit(*n.Kids[0], cls, t, extra);
        Put8(t, 0x15);
        break;
    case Node::Unary:
        Emit(*n.Kids[0], opCls, t, extra);
        Put8(t, n.Op);
        break;
    case Node::Binary: {
        const bool refOp = n.Op == 0x0F || n.Op == 0x10 || n.Op == 0x11;
        Emit(*n.Kids[0], refOp ? ClsR : opCls, t, extra);
        Emit(*n.Kids[1], refOp ? ClsR : opCls, t, extra);
        Put8(t, n.Op);
        break;
    }
    case Node::Func: {
        const TXLSFuncInfo& f = *n.F;
        const int argc = int(n.Kids.size());
        const int nArgClasses = int(std::strlen(f.Args));
        auto argClass = [&](int i) {
            // IF and CHOOSE pass their branches through: these take the call's class.
            if ((f.Id == 1 || f.Id == 100) && i > 0)
                return cls;
            const uint8_t a = ClassOf(f.Args[std::min(i, nArgClasses - 1)]);
            return cls == ClsA && a == ClsV ? ClsA : a;
        };
        const uint8_t fCls = f.Ret == 'R' ? cls : f.Ret == 'A' ? ClsA : opCls;
        const bool fixed = f.MinArgs == f.MaxArgs;
        auto funcToken = [&](QByteArray& out) {
            if (fixed) {
                Put8(out, uint8_t(0x01 | fCls));
                Put16(out, uint16_t(f.Id));
            } else {
                Put8(out, uint8_t(0x02 | fCls));
                Put8(out, uint8_t(argc));
                Put16(out, uint16_t(f.Id));
            }
        };
        if (f.Id == 1) {
            // IF with its jumps: past the true branch when false, past the rest after a branch.
            QByteArray cond, yes, no;
            Emit(*n.Kids[0], ClsV, cond, extra);
            Emit(*n.Kids[1], argClass(1), yes, extra);
            if (argc > 2)
                Emit(*n.Kids[2], argClass(2), no, extra);
            t += cond;
            Put8(t, 0x19);
            Put8(t, 0x02);
            Put16(t, uint16_t(yes.size() + 4));
            t += yes;
            Put8(t, 0x19);
            Put8(t, 0x08);
            Put16(t, uint16_t(argc > 2 ? no.size() + 4 + 4 - 1 : 4 - 1));
            if (argc > 2) {
                t += no;
                Put8(t, 0x19);
                Put8(t, 0x08);
                Put16(t, 4 - 1);
            }
            funcToken(t);
            break;
        }
        for (int i = 0; i < argc; ++i)
            Emit(*n.Kids[i], argClass(i), t, extra);
        if (f.Id == 4 && argc == 1 && n.Kids[0]->K != Node::Missing) {
            // SUM of one argument: the sum attribute.
            Put8(t, 0x19);
            Put8(t, 0x10);
            Put16(t, 0);
            break;
        }
        funcToken(t);
        break;
    }
    }
}

}  // namespace

bool CompileFormula(const QString& text, [[maybe_unused]] int sheet, const TXLSFormulaContext& context,
                    QByteArray& tokens, QByteArray& extra) {
    tokens.clear();
    extra.clear();
    if (text.size() > 8192)
        return false;
    try {
        Parser p(text, context);
        NodeP root = p.Parse();
        if (context.CellOffsets)
            ToOffsets(*root, context.Row, context.Col);
        Emit(*root, ClsV, tokens, extra);
    } catch (const Failed&) {
        tokens.clear();
        extra.clear();
        return false;
    }
    if (tokens.size() > 1800) {
        tokens.clear();
        extra.clear();
        return false;
    }
    return true;
}

QString RewriteSheetRefs(const QString& text, const std::function<bool(QString&, QString&)>& sheets) {
    static const char* const Errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                         "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};
    auto nameChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'; };
    auto refChar = [](QChar ch) {
        return ch.isLetterOrNumber() || ch == u'$' || ch == u':' || ch == u'_' || ch == u'.';
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool external = false;  // the sheet after "[book]" is another workbook's
    while (i < n) {
        const QChar ch = text[i];
        if (ch == u'"') {
            qsizetype j = i + 1;
            while (j < n && (text[j] != u'"' || (j + 1 < n && text[j + 1] == u'"')))
                j += text[j] == u'"' ? 2 : 1;
            out += text.mid(i, j + 1 - i);
            i = j + 1;
            external = false;
            continue;
        }
        if (ch == u'#') {
            qsizetype len = 1;
            for (const char* e : Errors)
                if (text.mid(i, qsizetype(std::strlen(e))).compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
                    len = qsizetype(std::strlen(e));
            out += text.mid(i, len);
            i += len;
            external = false;
            continue;
        }
        if (ch == u'[') {
            // A book index, or a structured reference with nested brackets.
            qsizetype j = i, depth = 0;
            for (; j < n; ++j) {
                if (text[j] == u'[')
                    ++depth;
                else if (text[j] == u']' && --depth == 0)
                    break;
            }
            out += text.mid(i, j + 1 - i);
            i = j + 1;
            external = true;
            continue;
        }
        const qsizetype start = i;
        QString name;
        qsizetype bang = -1;
        if (ch == u'\'') {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        name += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                name += text[j];
            }
            if (j + 1 < n && text[j + 1] == u'!')
                bang = j + 1;
            else {
                out += text.mid(i, j + 1 - i);
                i = j + 1;
                external = false;
                continue;
            }
        } else if (nameChar(ch)) {
            qsizetype j = i;
            while (j < n && (nameChar(text[j]) || text[j] == u':'))
                ++j;
            if (j < n && text[j] == u'!') {
                name = text.mid(i, j - i);
                bang = j;
            } else {
                out += text.mid(i, j - i);
                i = j;
                external = false;
                continue;
            }
        } else {
            out += ch;
            ++i;
            external = false;
            continue;
        }
        qsizetype end = bang + 1;
        while (end < n && refChar(text[end])) {
            if (text[end] == u':') {
                // "B!A1:C!A1": the part after the colon has a sheet of its own.
                qsizetype j = end + 1;
                while (j < n && nameChar(text[j]))
                    ++j;
                if ((j < n && text[j] == u'!') || (end + 1 < n && text[end + 1] == u'\''))
                    break;
            }
            ++end;
        }
        i = end;
        if (external) {
            external = false;
            out += text.mid(start, end - start);
            continue;
        }
        const qsizetype colon = name.indexOf(u':');
        const QString first = colon < 0 ? name : name.left(colon);
        const QString last = colon < 0 ? QString() : name.mid(colon + 1);
        QString f = first, l = last;
        if (!sheets(f, l))
            out += QStringLiteral("#REF!");
        else if (f == first && l == last)
            out += text.mid(start, end - start);
        else
            out += SheetRefPrefix(f, l) + text.mid(bang + 1, end - bang - 1);
    }
    return out;
}
