/*
 * Turns the text of a formula into BIFF formula tokens. CompileFormula runs Parser, a recursive
 * descent parser that builds a tree of Node; ToOffsets then rewrites the references if the context
 * asks for cell offsets, and Emit walks the tree, writing operands before operators and passing
 * down the class (reference, value or array) in which an operand is wanted. The values of array
 * constants go to a second buffer, in the order of their tokens. Text that cannot be compiled
 * raises Failed, which CompileFormula turns into false with both buffers empty.
 */
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaText5.h"
#include "spreadsheet/xls/XLSFormulaWorkbook5.h"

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

}  // namespace

namespace xlsformula {

[[noreturn]] void Bad(const QString& what) { throw Exception(QStringLiteral("Formula: %1").arg(what)); }

const BinOp* BinOpByToken(uint8_t t) {
    for (const BinOp& op : BinOps)
        if (op.Token == t)
            return &op;
    return nullptr;
}

// Fifteen digits are tried first, as they give 0.1 rather than 0.10000000000000001; if they do not
// read back as the same double, 17 digits do. The sum 0.1 + 0.2 thus comes out as
// 0.30000000000000004.
QString NumberText(double v) {
    QString s = QLocale::c().toString(v, 'g', 15);
    if (QLocale::c().toDouble(s) != v)
        s = QLocale::c().toString(v, 'g', 17);
    return s.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
}

QString QuoteString(QString s) {
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The column is counted from 0, and the letters have no zero digit, hence the c - 1 in both steps.
// For column 27, c is 28, which gives B, then 27 / 26 = 1, which gives A, so the text is AB.
QString ColumnText(int col) {
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

}  // namespace xlsformula

const TXLSFuncInfo* FindFunctionById(int id) {
    for (const TXLSFuncInfo& f : FuncTable)
        if (f.Id == id)
            return &f;
    return nullptr;
}

const TXLSFuncInfo* FindFunctionByName(const QString& name) {
    // Entries with an empty name are skipped here and can be found by id only.
    for (const TXLSFuncInfo& f : FuncTable)
        if (*f.Name && name.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {

using namespace xlsformula;

// One node of the parsed formula, owning its operands through Kids. Some fields change meaning
// with K: R1 is a row for references, 0 or 1 for Bool, the error number for Err and the name's
// index for Name and NameX, and Sheet holds the NameX reference number.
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
    // The values already in file form, row by row, ready for EmitOperand to append to extra.
    QByteArray ArrayData;
    int ArrayCols = 0, ArrayRows = 0;
};
using NodeP = std::unique_ptr<Node>;

struct Failed {};

// Reads one formula, with P as the only position in the text. The reading methods leave P just
// after what they took or throw Failed; RefAt and CellTableRefAt instead return null and put P
// back, so that the caller can try another reading. The context is held by reference and must
// outlive the parser.
class Parser {
public:
    Parser(const QString& text, int sheet, const TXLSFormulaContext& cx) : S(text), Sheet(sheet), Cx(cx) {}

    NodeP Parse() {
        SkipSpaces();
        if (Peek() == u'=')
            ++P;
        NodeP n = Expr(0, true);
        SkipSpaces();
        // Text left over is an error: in "1 2" the 2 is no operator, so Expr stops before it and
        // the parse fails here.
        if (P != S.size())
            throw Failed();
        return n;
    }

private:
    // Past the end this gives a null character, which is neither digit, letter nor operator, so
    // the scanning loops stop by themselves.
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
        // The two-character operators come first; otherwise "<=" would be taken as "<" and the "="
        // left over would fail as an operand.
        for (const char* two : {"<=", ">=", "<>"})
            if ((len = is(two))) {
                prec = PrecCompare;
                return two[0] == '<' ? (two[1] == '=' ? TPtg::LE : TPtg::NE) : TPtg::GE;
            }
        len = 1;
        // Within function arguments unionAllowed is false and the separator ends the argument;
        // inside parentheses it is true again, so SUM((A1,B1)) has one argument, a union.
        if (unionAllowed && c == Cx.ListSeparator) {
            prec = PrecUnion;
            return TPtg::Union;
        }
        // Union is matched above by the context's separator and intersection in Expr by a space,
        // so both are passed over here.
        for (const BinOp& op : BinOps)
            if (op.Token != TPtg::Isect && op.Token != TPtg::Union && std::strlen(op.Text) == 1 &&
                c == QLatin1Char(op.Text[0])) {
                prec = op.Prec;
                return op.Token;
            }
        return 0;
    }

    // Precedence climbing: it takes operators of at least minPrec and reads the right operand with
    // prec + 1, so that an equal operator is left to this loop. That makes 1-2-3 come out as
    // (1-2)-3.
    NodeP Expr(int minPrec, bool unionAllowed) {
        // Parentheses, arguments, signs and right operands each nest one more call, so the limit
        // keeps a long formula from exhausting the stack. A throw leaves Depth raised, which does
        // no harm as it ends the parse.
        if (++Depth > MaxDepth)
            throw Failed();
        NodeP left = Prefix(unionAllowed);
        for (;;) {
            const int save = P;
            SkipSpaces();
            int prec = 0, len = 0;
            uint8_t op = BinaryAt(prec, len, unionAllowed);
            // A space counts as an operator only if one was really skipped, the left side is a
            // reference and the next character can start one; len is 0 because the space is
            // already behind P.
            if (!op && P > save && P < S.size() && IsRefNode(*left) && StartsOperand()) {
                op = TPtg::Isect;  // intersection: a space between two references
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
               (n.K == Node::Binary && (n.Op == TPtg::Range || n.Op == TPtg::Isect || n.Op == TPtg::Union));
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
            n->Op = c == u'-' ? TPtg::Uminus : TPtg::Uplus;
            // The operand is read with its own postfix signs first, so in -5% the percent applies
            // to 5 and the minus to the result.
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
                // The spaces are given back, since Expr must see them to tell an intersection from
                // two operands that touch.
                P = save;
                return n;
            }
            ++P;
            NodeP p = Make(Node::Unary);
            p->Op = TPtg::Percent;
            p->Kids.push_back(std::move(n));
            n = std::move(p);
        }
    }

    double NumberAt() {
        const int start = P;
        while (Peek().isDigit() || Peek() == u'.')
            ++P;
        // E belongs to the number only if a digit, or a sign and a digit, follows. The 2 skipped
        // below are the E and the sign or first digit, so 1E5 and 1E+5 both work.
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
        // Works on copies of P and moves P only on success, so that a failed try costs the caller
        // nothing.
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
            // Letters count in base 26 from A = 1: AB gives 1, then 1 * 26 + 2 = 28, and the
            // decrement below makes it column 27, counted from 0.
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
        // In "$1" the column branch has already taken the '$' and no letter followed, so the mark
        // is moved over to the row.
        if (!letters && !colRel) {
            // "$1": the '$' was the row's.
            rowRel = false;
            colRel = true;
        }
        // The file holds 256 columns and 65536 rows. Text past that, such as XFD1, is no reference
        // and may still be read as a name; A0 gives row -1 and is refused too.
        if ((hasCol && col > 255) || (hasRow && (row < 0 || row > 65535)))
            return false;
        // Followed by an identifier character: a name, not a reference.
        if (q < S.size() && (S[q].isLetterOrNumber() || S[q] == u'_' || S[q] == u'.' || S[q] == u'('))
            return false;
        P = q;
        return true;
    }

    // The column word carries both relative flags, the row's included: B$1 gives 0x4001 and $B1
    // gives 0x8001.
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
            // Both ends must have the same shape, as in A1:B2, A:C or 1:3. Otherwise P returns to
            // the ':' and the first part has to stand as a cell by itself.
            if (CellPart(r2, c2, rr2, cr2, hr2, hc2) && hr1 == hr2 && hc1 == hc2) {
                NodeP n = Make(Node::Area);
                n->Sheet = sheet;
                // A column range covers rows 0 to 0xFFFF. Its rows are marked absolute, or
                // ToOffsets would shift them by the formula's row; row ranges do the same with the
                // columns.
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
        // A lone column or row, such as A or 1, is no reference; P goes back so that Primary can
        // read a name or a number.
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
            Put8(data, TPtg::ArrayString);
            Put16(data, uint16_t(s.size()));
            Put8(data, 0x01);  // UTF-16
            for (QChar ch : s)
                Put16(data, ch.unicode());
        } else if (c == u'#') {
            Put8(data, TPtg::ArrayError);
            Put8(data, CellErrorToErrorCode(TXc12CellError(ErrorAt())));
            // The code takes one byte and is filled up to eight, the size of a number, so that
            // errors, booleans and numbers have the same length after their type byte.
            data.append(7, '\0');
        } else if (c.isLetter()) {
            const int start = P;
            while (Peek().isLetter())
                ++P;
            const QString w = S.mid(start, P - start).toUpper();
            if (w != QStringLiteral("TRUE") && w != QStringLiteral("FALSE"))
                throw Failed();
            Put8(data, TPtg::ArrayBool);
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
            Put8(data, TPtg::ArrayNumber);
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
            // Rows end with ';' and columns with ',' whatever the list separator is; when that is
            // ';', a backslash also separates columns.
            const QChar c = Peek();
            if (c == u'}' || c == u';') {
                // The first row sets the width and later ones must match it: {1,2;3,4} gives 2
                // columns and 2 rows, while {1,2;3} fails.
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
        // EmitOperand stores the counts less one in a byte and a 16-bit word, so 256 and 65536 are
        // the largest that fit.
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
            // For a plain 1 RefAt finds a row without a column and returns null, so the text is
            // read again as a number.
            if (NodeP ref = RefAt(-1); ref && ref->K == Node::Area)
                return ref;
            P = start;
            NodeP n = Make(Node::Num);
            n->Value = NumberAt();
            return n;
        }
        if (c == u'[')
            return BracketAt();
        if (c == u'\'')
            return SheetRef(QuotedSheetName());
        if (c.isLetter() || c == u'_' || c == u'$' || c == u'\\') {
            const int start = P;
            // The reference reading goes first, as A1 would also pass as a word; CellPart refuses
            // it when more identifier characters follow.
            if (NodeP ref = RefAt(-1))
                return ref;
            while (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.' || Peek() == u'\\')
                ++P;
            const QString word = S.mid(start, P - start);
            if (word.isEmpty())
                throw Failed();
            if (Peek() == u'!')
                return SheetRef(word);
            if (Peek() == u'[')
                return TableRefAt(word);
            // The call is tested before the constants, so TRUE() becomes the function and TRUE the
            // boolean. Without a '(' the skipped spaces are given back for Expr.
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

    // At '[': a structured reference in a table's cell, "[n]Sheet!A1" (a sheet
    // of another workbook) or "[n]!Name" (a name of it).
    NodeP BracketAt() {
        // The table reading is tried first; it puts P back on failure, so the scan below starts at
        // the '[' again.
        if (NodeP n = CellTableRefAt())
            return n;
        const int start = P;
        while (P < S.size() && S[P] != u']')
            ++P;
        if (P >= S.size())
            throw Failed();
        ++P;
        // The brackets stay part of the name handed on: "[1]!Rate" looks up the book "[1]", and
        // "[1]Data!A1" the sheet "[1]Data".
        if (Peek() == u'!')
            return ExternNameAt(S.mid(start, P - start));
        while (Peek().isLetterOrNumber() || Peek() == u'_' || Peek() == u'.')
            ++P;
        return SheetRef(S.mid(start, P - start));
    }

    // The sheet name between single quotes at P ('' for a quote).
    QString QuotedSheetName() {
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
                return name;
            }
            name += S[P++];
        }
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
        // Both numbers are written as 16-bit fields by EmitOperand, and name indexes count from 1,
        // so values outside those ranges fail here instead of being cut off.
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
        // Without a lookup function the sheet counts as unknown and the formula fails. What
        // follows the '!' must be a cell or an area.
        const int sheet = Cx.SheetIndex ? Cx.SheetIndex(name) : -1;
        if (sheet < 0 || sheet > 0xFFFD)
            throw Failed();
        NodeP n = RefAt(sheet);
        if (!n)
            throw Failed();
        return n;
    }

    // A structured reference: absolute references to the cells it covers,
    // 3-D when the table is on another sheet.
    NodeP TableRefAt(const QString& name) {
        TXLSFormulaTable table;
        TXLSStructuredRef ref;
        if (!Cx.Table || !Cx.Table(name, table) || !ReadStructuredRef(S, P, ref))
            throw Failed();
        return TableRefNode(ref, table);
    }

    // "[Qty]", "[@Qty]", "[[#Totals],[Qty]]" in a cell of a table: a reference
    // to that table. Nothing when the text at P is not one ("[1]Sheet1!A1").
    NodeP CellTableRefAt() {
        TXLSFormulaTable table;
        TXLSStructuredRef ref;
        const int start = P;
        // A '!', quote, underscore, letter or digit right after the bracket shows that it was the
        // start of a sheet or book prefix, so P is put back for BracketAt to read it that way.
        if (!Cx.Table || !Cx.Table(QString(), table) || !ReadStructuredRef(S, P, ref) || Peek() == u'!' ||
            Peek() == u'\'' || Peek() == u'_' || Peek().isLetterOrNumber()) {
            P = start;
            return nullptr;
        }
        return TableRefNode(ref, table);
    }

    NodeP TableRefNode(const TXLSStructuredRef& ref, const TXLSFormulaTable& table) const {
        int r1, c1, r2, c2;
        if (!StructuredRefArea(ref, table, Cx.Row, r1, c1, r2, c2) || r2 > 0xFFFF || c2 > 0xFF)
            throw Failed();
        NodeP n = Make(r1 == r2 && c1 == c2 ? Node::Ref : Node::Area);
        // A table on the formula's own sheet gives -1, hence a plain reference without a sheet
        // number.
        n->Sheet = table.Sheet == Sheet ? -1 : table.Sheet;
        n->R1 = r1;
        n->R2 = r2;
        // With both relative flags off, ToOffsets leaves these references alone.
        n->C1 = ColWord(c1, false, false);
        n->C2 = ColWord(c2, false, false);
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
                // An empty place still counts as an argument: IF(A1,,2) has three, the second
                // being Missing. Empty parentheses were handled above and give none.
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
    int Sheet;
    int P = 0;
    int Depth = 0;
    static constexpr int MaxDepth = 200;
    const TXLSFormulaContext& Cx;
};

// Token classes: reference, value, array.
constexpr uint8_t ClsR = TPtg::ClassRef, ClsV = TPtg::ClassValue, ClsA = TPtg::ClassArray;

uint8_t ClassOf(char c) { return c == 'R' ? ClsR : c == 'A' ? ClsA : ClsV; }

// An operand token in a class.
uint8_t InClass(uint8_t ptg, uint8_t cls) { return uint8_t((ptg & 0x1F) | cls); }

// Built-in functions the emitter treats apart.
constexpr int FuncIf = 1, FuncSum = 4, FuncChoose = 100;

// The relative parts of the sheet's references as offsets from the cell: a
// row as 16 bits, a column as 8.
void ToOffsets(Node& n, int row, int col) {
    // References with a sheet number keep their absolute rows and columns.
    if ((n.K == Node::Ref || n.K == Node::Area) && n.Sheet < 0) {
        const auto corner = [&](int& r, uint16_t& c) {
            // The difference wraps within 16 bits: a reference to row 3 from a formula in row 5
            // becomes 0xFFFE, that is -2. Columns wrap in the low byte, and the flags in the high
            // byte are kept.
            if (c & 0x8000)
                r = (r - row) & 0xFFFF;
            if (c & 0x4000)
                c = uint16_t((c & 0xFF00) | (((c & 0xFF) - col) & 0xFF));
            // One relative part is enough to need the RefN or AreaN token; a fully absolute
            // reference keeps the plain one.
            n.Offsets = n.Offsets || (c & 0xC000);
        };
        corner(n.R1, n.C1);
        if (n.K == Node::Area)
            corner(n.R2, n.C2);
    }
    for (auto& k : n.Kids)
        ToOffsets(*k, row, col);
}

void Emit(const Node& n, uint8_t cls, QByteArray& t, QByteArray& extra);

void EmitConstant(const Node& n, QByteArray& t) {
    switch (n.K) {
    case Node::Num:
        // Whole numbers from 0 to 65535 take the 3-byte token, others such as 1.5 or 70000 the
        // 9-byte one. A minus sign in the text is a Unary node, not part of the number.
        if (n.Value >= 0 && n.Value <= 65535 && n.Value == std::floor(n.Value)) {
            Put8(t, TPtg::Int);
            Put16(t, uint16_t(n.Value));
        } else {
            Put8(t, TPtg::Num);
            PutF64(t, n.Value);
        }
        break;
    case Node::Str: {
        Put8(t, TPtg::Str);
        PutString8(t, n.Text);
        break;
    }
    case Node::Bool:
        Put8(t, TPtg::Bool);
        Put8(t, uint8_t(n.R1));
        break;
    case Node::Err:
        Put8(t, TPtg::Err);
        Put8(t, CellErrorToErrorCode(TXc12CellError(n.R1)));
        break;
    default: Put8(t, TPtg::MissArg); break;
    }
}

// References, names and array constants.
void EmitOperand(const Node& n, uint8_t cls, QByteArray& t, QByteArray& extra) {
    switch (n.K) {
    case Node::Ref:
        if (n.Sheet >= 0) {
            Put8(t, InClass(TPtg::Ref3d, cls));
            Put16(t, uint16_t(n.Sheet));
        } else {
            Put8(t, InClass(n.Offsets ? TPtg::RefN : TPtg::Ref, cls));
        }
        Put16(t, uint16_t(n.R1));
        Put16(t, n.C1);
        break;
    case Node::Area:
        Put8(t, InClass(n.Sheet >= 0 ? TPtg::Area3d : n.Offsets ? TPtg::AreaN : TPtg::Area, cls));
        if (n.Sheet >= 0)
            Put16(t, uint16_t(n.Sheet));
        Put16(t, uint16_t(n.R1));
        Put16(t, uint16_t(n.R2));
        Put16(t, n.C1);
        Put16(t, n.C2);
        break;
    case Node::Name:
        Put8(t, InClass(TPtg::Name, cls));
        Put16(t, uint16_t(n.R1));
        Put16(t, 0);
        break;
    case Node::NameX:
        Put8(t, InClass(TPtg::NameX, cls));
        Put16(t, uint16_t(n.Sheet));
        Put16(t, uint16_t(n.R1));
        Put16(t, 0);
        break;
    default:  // Node::Array
        // An array constant has no address, so where a reference is wanted it goes out in the
        // array class.
        Put8(t, InClass(TPtg::Array, cls == ClsR ? ClsA : cls));
        t.append(7, '\0');
        // The token itself holds only 7 unused bytes; size and values go to extra. Since arrays
        // are emitted in token order, the blocks there match the tokens one by one.
        Put8(extra, uint8_t(n.ArrayCols - 1));
        Put16(extra, uint16_t(n.ArrayRows - 1));
        extra += n.ArrayData;
        break;
    }
}

// Writes 4 bytes in all, a length that the jump distances in EmitFunc count on.
void PutAttr(QByteArray& t, uint8_t kind, int data) {
    Put8(t, TPtg::Attr);
    Put8(t, kind);
    Put16(t, uint16_t(data));
}

// A call of a built-in function: its arguments, each in the class the
// function takes it in, and its token; IF with its jumps, SUM of one
// argument as the sum attribute.
void EmitFunc(const Node& n, uint8_t cls, QByteArray& t, QByteArray& extra) {
    const uint8_t opCls = cls == ClsA ? ClsA : ClsV;
    const TXLSFuncInfo& f = *n.F;
    const int argc = int(n.Kids.size());
    const int nArgClasses = int(std::strlen(f.Args));
    auto argClass = [&](int i) {
        // IF and CHOOSE pass their branches through: these take the call's class.
        if ((f.Id == FuncIf || f.Id == FuncChoose) && i > 0)
            return cls;
        // The last class letter serves for the remaining arguments, so "R" covers all of SUM's and
        // "VR" gives SUBTOTAL one value and then references.
        const uint8_t a = ClassOf(f.Args[std::min(i, nArgClasses - 1)]);
        // Within an array call a value argument is asked for as an array, so that a range in it is
        // not cut down to one cell; arguments taken as references stay references.
        return cls == ClsA && a == ClsV ? ClsA : a;
    };
    // A function that can return a reference takes the class asked of it, one that returns an
    // array stays an array, and the rest give a value or, in an array call, an array.
    const uint8_t fCls = f.Ret == 'R' ? cls : f.Ret == 'A' ? ClsA : opCls;
    auto funcToken = [&](QByteArray& out) {
        // A fixed argument count is known from the id and is not stored; otherwise FuncVar carries
        // it in a byte. The jumps of IF rely on its token being the 4-byte FuncVar, as its counts
        // are 2 and 3.
        if (f.MinArgs == f.MaxArgs) {
            Put8(out, InClass(TPtg::Func, fCls));
            Put16(out, uint16_t(f.Id));
        } else {
            Put8(out, InClass(TPtg::FuncVar, fCls));
            Put8(out, uint8_t(argc));
            Put16(out, uint16_t(f.Id));
        }
    };
    if (f.Id == FuncIf) {
        // IF with its jumps: past the true branch when false, past the rest after a branch.
        QByteArray cond, yes, no;
        // The branches go to buffers of their own because the jumps need their sizes before they
        // are written. The order of these calls must stay that of the tokens, or array values in
        // extra would be mixed up.
        Emit(*n.Kids[0], ClsV, cond, extra);
        Emit(*n.Kids[1], argClass(1), yes, extra);
        if (argc > 2)
            Emit(*n.Kids[2], argClass(2), no, extra);
        t += cond;
        // A false condition jumps over the true branch and the 4-byte jump behind it: with a
        // 3-byte constant as the branch the distance is 7.
        PutAttr(t, TPtg::AttrIf, int(yes.size() + 4));
        t += yes;
        // Jumps past the rest store the distance less one. In IF(A1,1,2) the false branch has 3
        // bytes, the second jump 4 and the function token 4, so 3 + 4 + 4 - 1 = 10; the second
        // jump has only the function token to pass, so 3.
        PutAttr(t, TPtg::AttrGoto, int(argc > 2 ? no.size() + 4 + 4 - 1 : 4 - 1));
        if (argc > 2) {
            t += no;
            PutAttr(t, TPtg::AttrGoto, 4 - 1);
        }
        funcToken(t);
        return;
    }
    for (int i = 0; i < argc; ++i)
        Emit(*n.Kids[i], argClass(i), t, extra);
    // The sum attribute stands in for the function token and has no room for a count, so it serves
    // for a single argument only.
    if (f.Id == FuncSum && argc == 1 && n.Kids[0]->K != Node::Missing)
        PutAttr(t, TPtg::AttrSum, 0);
    else
        funcToken(t);
}

// Writes a node after its operands, so 1+2*3 comes out as 1, 2, 3, *, +. The class asked for goes
// on to operands and calls; constants have none and ignore it.
void Emit(const Node& n, uint8_t cls, QByteArray& t, QByteArray& extra) {
    const uint8_t opCls = cls == ClsA ? ClsA : ClsV;
    switch (n.K) {
    case Node::Num:
    case Node::Str:
    case Node::Bool:
    case Node::Err:
    case Node::Missing: EmitConstant(n, t); break;
    case Node::Ref:
    case Node::Area:
    case Node::Name:
    case Node::NameX:
    case Node::Array: EmitOperand(n, cls, t, extra); break;
    case Node::Paren:
        // The token changes no result, but it keeps the parentheses, so the formula can be shown
        // as it was typed. The class passes through unchanged.
        Emit(*n.Kids[0], cls, t, extra);
        Put8(t, TPtg::Paren);
        break;
    case Node::Unary:
        Emit(*n.Kids[0], opCls, t, extra);
        Put8(t, n.Op);
        break;
    case Node::Binary: {
        // Range, union and intersection work on addresses, so their operands are asked for as
        // references; as values they would be read from the cells first.
        const bool refOp = n.Op == TPtg::Isect || n.Op == TPtg::Union || n.Op == TPtg::Range;
        Emit(*n.Kids[0], refOp ? ClsR : opCls, t, extra);
        Emit(*n.Kids[1], refOp ? ClsR : opCls, t, extra);
        Put8(t, n.Op);
        break;
    }
    case Node::Func: EmitFunc(n, cls, t, extra); break;
    }
}

}  // namespace

// Gives true with the tokens and the array data, or false with both buffers empty. Only Failed is
// caught, so another exception, for instance one from a lookup of the context, goes on to the
// caller.
bool CompileFormula(const QString& text, int sheet, const TXLSFormulaContext& context, QByteArray& tokens,
                    QByteArray& extra) {
    tokens.clear();
    extra.clear();
    if (text.size() > 8192)
        return false;
    try {
        Parser p(text, sheet, context);
        NodeP root = p.Parse();
        if (context.CellOffsets)
            ToOffsets(*root, context.Row, context.Col);
        // A cell shows one value, so the root is asked for in the value class: =A1 yields the Ref
        // token in that class.
        Emit(*root, ClsV, tokens, extra);
    } catch (const Failed&) {
        tokens.clear();
        extra.clear();
        return false;
    }
    // The limit applies to the tokens alone; the array data in extra is not counted.
    if (tokens.size() > 1800) {
        tokens.clear();
        extra.clear();
        return false;
    }
    return true;
}
