/*
 * Turns BIFF8 formula tokens, which come in postfix order, into formula text. The decoder walks
 * the token buffer once: operand tokens push their text with a precedence, and operator and
 * function tokens pop their operands and push the combined text, so one item must be left at the
 * end. A second cursor runs through the extra data in step with the array and area-list tokens.
 * Sheets and names are resolved through the context's callbacks, and malformed input raises. The
 * cell and array text helpers at the end depend only on their arguments, not on the decoder.
 */
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaText5.h"

#include <utility>
#include <vector>

namespace {

using namespace xlsformula;

// A range of sheets comes as "First:Last" (two names joined by a tab).
QString SheetPrefix(const TXLSFormulaContext& cx, int ixti) {
    // A missing callback counts as a deleted sheet. The 3-D handlers compare the result with this
    // same "#REF!" text, so the two must stay alike.
    QString name = cx.SheetName ? cx.SheetName(ixti) : QString();
    if (name.isEmpty())
        return QStringLiteral("#REF!");
    // Another workbook's sheets come after its "[n]", inside the quotes they need.
    QString book;
    // "[1]Data" splits into the book "[1]" and the sheet "Data"; without the split, the brackets
    // would take part in the quoting of the sheet name.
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
    // The book goes inside an opening quote: "[1]My data" first gives "'My data'!" and then
    // "'[1]My data'!".
    return prefix.startsWith(QLatin1Char('\'')) ? QString(QLatin1Char('\'') + book + prefix.mid(1))
                                                : QString(book + prefix);
}

// A cell of a reference token: row word and column word with its relative flags.
// Relative (shared formula) tokens hold offsets from the formula's cell.
QString CellText(const TXLSFormulaContext& cx, int row, uint16_t colWord, bool offsets) {
    const bool colRel = colWord & 0x4000, rowRel = colWord & 0x8000;
    int col = colWord & 0xFF;
    if (offsets) {
        // The low byte is a signed distance that wraps within 256 columns: from column 2, 0xFF is
        // -1 and gives column 1; from column 0 it gives 255. Rows wrap the same way within 65536.
        // A part without its relative flag is already a position and stays as it is.
        if (colRel)
            col = (cx.Col + int8_t(uint8_t(col))) & 0xFF;
        if (rowRel)
            row = (cx.Row + int16_t(uint16_t(row))) & 0xFFFF;
    }
    // The qualification is needed: an unqualified call would find only the four-argument overload
    // of this namespace.
    return xlsformula::CellText(row, uint16_t((colWord & 0xC000) | col));
}

// An area over all rows is written as columns ("A:C") and one over all 256 columns as rows
// ("1:3"); a whole sheet takes the column form because that test comes first. Offsets skip both
// tests, since there 0 and 0xFFFF are distances (0 and -1), not the first and last row.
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

// Text of an operand and the precedence of its outermost operator, by which the next operator
// decides whether it needs parentheses.
struct Item {
    QString Text;
    int Prec;
};

QString Parenthesized(const QString& text) { return QLatin1Char('(') + text + QLatin1Char(')'); }

// Texts of BIFF8 tokens: a stack of the texts of the operands so far, one
// decoder per token.
class TFormulaDecoder {
public:
    // The context is held by reference and must outlive the decoder.
    TFormulaDecoder(const QByteArray& tokens, const QByteArray& extra, const TXLSFormulaContext& cx)
        : C(tokens, 0x0006), X(extra, 0x0006), Cx(cx), Sep(cx.ListSeparator) {}

    // To be called once per object, as neither the cursors nor the stack are reset. An empty token
    // buffer raises too, because no expression is left on the stack.
    QString Run() {
        while (C.Left() > 0) {
            const uint8_t t = C.U8();
            // Binary operators are recognised by their raw byte, before the token class is folded.
            // A byte in the range without an operator entry goes on to the decoder table.
            if (const BinOp* op = (t >= TPtg::Add && t <= TPtg::Range) ? BinOpByToken(t) : nullptr) {
                Binary(t, *op);
                continue;
            }
            const Decoder decode = DecoderOf(TokenToRefClass(t));
            if (!decode)
                Bad(QStringLiteral("unknown token %1").arg(t, 2, 16, QLatin1Char('0')));
            (this->*decode)(t, TokenToRefClass(t));
        }
        if (Stack.size() != 1)
            Bad(QStringLiteral("tokens do not make one expression"));
        return Stack[0].Text;
    }

private:
    using Decoder = void (TFormulaDecoder::*)(uint8_t t, uint8_t base);
    static Decoder DecoderOf(uint8_t base);

    Item Pop() {
        if (Stack.empty())
            Bad(QStringLiteral("operator without operand"));
        Item it = std::move(Stack.back());
        Stack.pop_back();
        return it;
    }
    // Takes the pending spaces and clears them, so that they appear once, before the first text
    // pushed after their attribute.
    void Push(QString text, int prec) {
        Stack.push_back({Spaces + text, Spaces.isEmpty() ? prec : PrecAtom});
        Spaces.clear();
    }
    // The arguments are the top argc items, read from the deepest up to keep their order: A1 and 2
    // under ROUND give "ROUND(A1,2)", and argc 0 gives an empty pair of parentheses. The size
    // check must come first, as the unsigned subtraction below would wrap.
    void Call(const QString& name, int argc) {
        if (argc > int(Stack.size()))
            Bad(QStringLiteral("function without its arguments"));
        QString args;
        for (size_t i = Stack.size() - argc; i < Stack.size(); ++i) {
            if (i != Stack.size() - argc)
                args += Sep;
            // A union inside an argument list keeps its parentheses.
            args += Stack[i].Prec == PrecUnion ? Parenthesized(Stack[i].Text) : Stack[i].Text;
        }
        Stack.resize(Stack.size() - argc);
        Push(name + Parenthesized(args), PrecAtom);
    }

    // The right operand is on top. Operators group to the left, so equal precedence needs
    // parentheses only on the right: (1-2)-3 becomes "1-2-3", while 1-(2-3) keeps its pair.
    void Binary(uint8_t t, const BinOp& op) {
        Item r = Pop(), l = Pop();
        if (l.Prec < op.Prec)
            l.Text = Parenthesized(l.Text);
        if (r.Prec <= op.Prec)
            r.Text = Parenthesized(r.Text);
        const QString opText = t == TPtg::Union ? QString(Sep) : QString::fromLatin1(op.Text);
        // Spaces that come before an operator token belong between the left operand and the
        // operator, as in "A1 +B1". They are cleared before Push, which would otherwise put them
        // in front of the whole expression again.
        QString text = l.Text + Spaces + opText + r.Text;
        Spaces.clear();
        Push(text, op.Prec);
    }
    // These tokens only point to a formula stored elsewhere, so there is no expression here to
    // write.
    void Group(uint8_t, uint8_t) { Bad(QStringLiteral("formula of a shared, array or table group")); }
    void Unary(uint8_t t, uint8_t) {
        Item a = Pop();
        if (a.Prec < PrecUnary)
            a.Text = Parenthesized(a.Text);
        Push(QLatin1String(t == TPtg::Uplus ? "+" : "-") + a.Text, PrecUnary);
    }
    void Percent(uint8_t, uint8_t) {
        Item a = Pop();
        if (a.Prec < PrecPercent)
            a.Text = Parenthesized(a.Text);
        Push(a.Text + QLatin1Char('%'), PrecPercent);
    }
    // The result counts as an atom, so a later operator adds no second pair: 1, 2, add, paren, 3,
    // multiply gives "(1+2)*3".
    void Paren(uint8_t, uint8_t) { Push(Parenthesized(Pop().Text), PrecAtom); }
    // The empty text holds the argument's place, as in "IF(A1,,2)".
    void MissArg(uint8_t, uint8_t) { Push(QString(), PrecAtom); }
    void Str(uint8_t, uint8_t) {
        const int n = C.U8();
        const uint8_t options = C.U8();
        // These bits announce further fields that are not read here, so the start of the next
        // token would be lost.
        if (options & 0x0C)
            Bad(QStringLiteral("string token with runs"));
        Push(QuoteString(C.Chars(n, options & 0x01)), PrecAtom);
    }
    void Extend(uint8_t, uint8_t) { Bad(QStringLiteral("unsupported extended token")); }
    // Attributes that match no branch add no text; their data word is already consumed, which
    // keeps the cursor on the next token.
    void Attr(uint8_t, uint8_t) {
        const uint8_t kind = C.U8();
        const uint16_t data = C.U16();
        if (kind & TPtg::AttrChoose) {
            // The jump table has one 2-byte offset per choice and one more: 3 choices take 8
            // bytes.
            C.Skip(2 * (data + 1));
        } else if (kind & TPtg::AttrSum) {
            Push(QStringLiteral("SUM(") + Pop().Text + QLatin1Char(')'), PrecAtom);
        } else if (kind & TPtg::AttrSpace) {
            // The high byte is the count and the low byte the type: 0x0301 is 3 characters of type
            // 1. Other types are dropped, and attributes in a row add up.
            const int n = data >> 8;
            const int type = data & 0xFF;
            if (type == TPtg::SpaceBefore || type == TPtg::SpaceBeforeExpr)
                Spaces += QString(n, QLatin1Char(' '));
            else if (type == TPtg::LineBefore)
                Spaces += QString(n, QLatin1Char('\n'));
        }
    }
    void Err(uint8_t, uint8_t) { Push(ErrorCodeToText(C.U8()), PrecAtom); }
    void Bool(uint8_t, uint8_t) { Push(C.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), PrecAtom); }
    void Int(uint8_t, uint8_t) { Push(QString::number(C.U16()), PrecAtom); }
    void Num(uint8_t, uint8_t) { Push(NumberText(C.F64()), PrecAtom); }
    void Array(uint8_t, uint8_t) {
        // The token itself carries no values; they are next in the extra data. Rows are separated
        // by ';', so when that is also the list separator the columns take a backslash.
        C.Skip(7);
        Push(ArrayText(X, {Sep == u';' ? QChar(u'\\') : Sep, NumberText, "Formula"}), PrecAtom);
    }
    void Func(uint8_t, uint8_t) {
        const int id = C.U16();
        const TXLSFuncInfo* f = FindFunctionById(id);
        // This token stores no argument count, so only a function with a fixed count can be
        // decoded from it.
        if (!f || f->MinArgs != f->MaxArgs)
            Bad(QStringLiteral("unknown function %1").arg(id));
        Call(QLatin1String(f->Name), f->MinArgs);
    }
    void FuncVar(uint8_t, uint8_t) {
        const int argc = C.U8() & 0x7F;
        const int id = C.U16() & 0x7FFF;
        if (id == TPtg::FuncUserDefined) {
            // Add-in or newer function: its name is the first argument.
            if (argc < 1 || argc > int(Stack.size()))
                Bad(QStringLiteral("function without its name"));
            // The name lies deepest of the argc items. With _xlfn.CONCAT, A1 and B1 and argc 3, it
            // is removed and the call becomes "CONCAT(A1,B1)".
            QString name = Stack[Stack.size() - argc].Text;
            Stack.erase(Stack.end() - argc);
            if (name.startsWith(QStringLiteral("_xlfn.")))
                name = name.mid(6);
            Call(name, argc - 1);
            return;
        }
        const TXLSFuncInfo* f = FindFunctionById(id);
        if (!f)
            Bad(QStringLiteral("unknown function %1").arg(id));
        Call(QLatin1String(f->Name), argc);
    }
    void Name(uint8_t, uint8_t) {
        const int n = C.U16();
        C.Skip(2);
        const QString name = Cx.NameText ? Cx.NameText(n) : QString();
        // Unlike a sheet without a name, which becomes #REF!, a defined name without text raises.
        if (name.isEmpty())
            Bad(QStringLiteral("unknown name %1").arg(n));
        Push(name, PrecAtom);
    }
    void Ref(uint8_t, uint8_t base) {
        // The row is read in its own statement because the order in which call arguments are
        // evaluated is not fixed.
        const int row = C.U16();
        Push(CellText(Cx, row, C.U16(), base == TPtg::RefN || Cx.CellOffsets), PrecAtom);
    }
    void Area(uint8_t, uint8_t base) {
        const int r1 = C.U16(), r2 = C.U16();
        const uint16_t c1 = C.U16(), c2 = C.U16();
        Push(AreaText(Cx, r1, r2, c1, c2, base == TPtg::AreaN || Cx.CellOffsets), PrecAtom);
    }
    // Pushes nothing, as the subexpression's own tokens follow. Its list must still be skipped, a
    // count and then 8 bytes per area, or the next array constant would be read from the wrong
    // place.
    void MemArea(uint8_t, uint8_t) {
        C.Skip(6);
        // The area list of the subexpression's value.
        X.Skip(8 * X.U16());
    }
    // Also pushes nothing; only the token's fixed fields are passed over, and their size depends
    // on the token.
    void Mem(uint8_t, uint8_t base) { C.Skip(base == TPtg::MemErr || base == TPtg::MemNoMem ? 6 : 2); }
    void RefErr(uint8_t, uint8_t base) {
        C.Skip(base == TPtg::RefErr ? 4 : 8);
        Push(QStringLiteral("#REF!"), PrecAtom);
    }
    void NameX(uint8_t, uint8_t) {
        const int ixti = C.U16(), n = C.U16();
        C.Skip(2);
        const QString name = Cx.NameXText ? Cx.NameXText(ixti, n) : QString();
        if (name.isEmpty())
            Bad(QStringLiteral("unknown external name %1").arg(n));
        Push(name, PrecAtom);
    }
    // A reference to a deleted sheet is #REF! as a whole.
    void Ref3d(uint8_t, uint8_t) {
        // Row and column are taken as positions here, even when the context has CellOffsets set.
        const int ixti = C.U16(), row = C.U16();
        const uint16_t col = C.U16();
        const QString prefix = SheetPrefix(Cx, ixti);
        Push(prefix == QStringLiteral("#REF!") ? prefix : prefix + CellText(Cx, row, col, false), PrecAtom);
    }
    void Area3d(uint8_t, uint8_t) {
        const int ixti = C.U16(), r1 = C.U16(), r2 = C.U16();
        const uint16_t c1 = C.U16(), c2 = C.U16();
        const QString prefix = SheetPrefix(Cx, ixti);
        Push(prefix == QStringLiteral("#REF!") ? prefix : prefix + AreaText(Cx, r1, r2, c1, c2, false), PrecAtom);
    }
    // The reference error of a sheet reference, as LibreOffice reads it: the
    // token of a reference to a deleted sheet names no sheet of its own.
    void RefErr3d(uint8_t, uint8_t base) {
        C.Skip(base == TPtg::RefErr3d ? 6 : 10);
        Push(QStringLiteral("#REF!"), PrecAtom);
    }

    // C reads the tokens and X the extra data. X moves only for array constants and area lists, so
    // these must be handled in token order.
    TBiffCursor C, X;
    const TXLSFormulaContext& Cx;
    const QChar Sep;
    std::vector<Item> Stack;
    QString Spaces;  // from a space attribute, put before the next token's text
};

// Keyed by the reference-class form of a token, so one entry serves its value and array forms too.
// Binary operators are absent because Run handles them first; for a token not listed the result is
// null, and Run raises.
TFormulaDecoder::Decoder TFormulaDecoder::DecoderOf(uint8_t base) {
    using D = TFormulaDecoder;
    static constexpr std::pair<uint8_t, Decoder> Decoders[] = {
        {TPtg::Exp, &D::Group},
        {TPtg::Tbl, &D::Group},
        {TPtg::Uplus, &D::Unary},
        {TPtg::Uminus, &D::Unary},
        {TPtg::Percent, &D::Percent},
        {TPtg::Paren, &D::Paren},
        {TPtg::MissArg, &D::MissArg},
        {TPtg::Str, &D::Str},
        {TPtg::Extend, &D::Extend},
        {TPtg::Attr, &D::Attr},
        {TPtg::Err, &D::Err},
        {TPtg::Bool, &D::Bool},
        {TPtg::Int, &D::Int},
        {TPtg::Num, &D::Num},
        {TPtg::Array, &D::Array},
        {TPtg::Func, &D::Func},
        {TPtg::FuncVar, &D::FuncVar},
        {TPtg::Name, &D::Name},
        {TPtg::Ref, &D::Ref},
        {TPtg::RefN, &D::Ref},
        {TPtg::Area, &D::Area},
        {TPtg::AreaN, &D::Area},
        {TPtg::MemArea, &D::MemArea},
        {TPtg::MemErr, &D::Mem},
        {TPtg::MemNoMem, &D::Mem},
        {TPtg::MemFunc, &D::Mem},
        {TPtg::MemAreaN, &D::Mem},
        {TPtg::MemNoMemN, &D::Mem},
        {TPtg::RefErr, &D::RefErr},
        {TPtg::AreaErr, &D::RefErr},
        {TPtg::NameX, &D::NameX},
        {TPtg::Ref3d, &D::Ref3d},
        {TPtg::Area3d, &D::Area3d},
        {TPtg::RefErr3d, &D::RefErr3d},
        {TPtg::AreaErr3d, &D::RefErr3d},
    };
    for (const auto& [token, decode] : Decoders)
        if (token == base)
            return decode;
    return nullptr;
}

}  // namespace

QString DecodeFormula(const QByteArray& tokens, const QByteArray& extra, const TXLSFormulaContext& cx) {
    return TFormulaDecoder(tokens, extra, cx).Run();
}

namespace xlsformula {

// The row is 0-based, and a set flag means relative: row 4 with 0xC002 is "C5", with 0x4002 "C$5"
// and with 0x0002 "$C$5".
QString CellText(int row, uint16_t colWord) {
    const bool colRel = colWord & 0x4000, rowRel = colWord & 0x8000;
    return ColRowToRefStrAbs(colWord & 0xFF, row, !colRel, !rowRel);
}

// Reads one array constant row by row and leaves the cursor just behind it, ready for the next.
QString ArrayText(TBiffCursor& c, const TArrayTextForm& form) {
    const auto bad = [&](const QString& what) {
        return Exception(QStringLiteral("%1: %2").arg(QLatin1String(form.Context), what));
    };
    // Both counts are stored less one: bytes for 2 and 1 mean 3 columns and 2 rows, as in
    // "{1,2,3;4,5,6}".
    const int cols = c.U8() + 1;
    const int rows = c.U16() + 1;
    // Checked before any value is read: 256 by 256 still passes, 256 by 257 does not.
    if (qint64(cols) * rows > 65536)
        throw bad(QStringLiteral("array constant too large"));
    QString text = QStringLiteral("{");
    for (int r = 0; r < rows; ++r) {
        if (r)
            text += QLatin1Char(';');
        for (int k = 0; k < cols; ++k) {
            if (k)
                text += form.ValueSep;
            // Apart from strings, which carry their own length, a value fills 8 bytes after its
            // type. Hence the skip of 7 after a one-byte boolean or error, and of 8 for an empty
            // value, which leaves nothing between its separators.
            const uint8_t type = c.U8();
            switch (type) {
            case TPtg::ArrayEmpty: c.Skip(8); break;
            case TPtg::ArrayNumber: text += form.Number(c.F64()); break;
            case TPtg::ArrayString: text += QuoteString(c.Biff8String16()); break;
            case TPtg::ArrayBool:
                text += c.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                c.Skip(7);
                break;
            case TPtg::ArrayError:
                text += ErrorCodeToText(c.U8());
                c.Skip(7);
                break;
            default: throw bad(QStringLiteral("unknown array value type %1").arg(type));
            }
        }
    }
    return text + QLatin1Char('}');
}

}  // namespace xlsformula
