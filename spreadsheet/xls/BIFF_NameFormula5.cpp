/*
 * Turns name formulas from tokens into text and back, and rewrites references inside tokens. The
 * rewriting walks step from token to token by OperandSize and edit in place, so the tokens keep
 * their length. NameFormulaText runs the tokens over a stack of strings, and CompileNameFormula
 * parses a smaller language of constants, arrays and references joined by commas. Array values lie
 * in separate extra data that carries no link back to its tokens, so it must be read and written
 * in the order of the tokens that use it.
 */
#include "spreadsheet/xls/BIFF_NameFormula5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaText5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <QLocale>

#include <cmath>
#include <vector>

namespace {
// Both limits also serve as bit masks in SharedTokensToCell, so they have to stay of the form 2^n
// - 1.
constexpr int MaxRow = 65535;
constexpr int MaxCol = 255;

[[noreturn]] void BadName(const QString& what) { throw Exception(QStringLiteral("Name formula: %1").arg(what)); }

// Operand tokens exist in a reference, a value and an array class; folding them to the reference
// class lets one case label serve all three.
int BaseToken(uint8_t t) { return TokenToRefClass(t); }

// Size of the operand bytes after token t at tokens[pos] (pos is after the token byte).
int OperandSize(const QByteArray& tokens, int pos, uint8_t t) {
    // The lengths of strings and CHOOSE tables are read from the tokens themselves, before a
    // caller can check the whole operand, so each of these reads checks its own position.
    auto byteAt = [&](int i) {
        if (i >= tokens.size())
            BadName(QStringLiteral("token runs past the end"));
        return uint8_t(tokens[i]);
    };
    switch (BaseToken(t)) {
    case TPtg::Exp:
    case TPtg::Tbl: return 4;
    // A count byte, an option byte and the characters, two bytes each when option bit 0 is set: 5
    // characters take 7 bytes, or 12 when wide.
    case TPtg::Str: return 2 + byteAt(pos) * ((byteAt(pos + 1) & 1) ? 2 : 1);
    case TPtg::Attr: {
        const uint8_t type = byteAt(pos);
        const int data = byteAt(pos + 1) | (byteAt(pos + 2) << 8);
        // CHOOSE adds a table of data + 1 16-bit offsets to the three fixed bytes: data 3 gives 3
        // + 2 * 4 = 11.
        return (type & TPtg::AttrChoose) ? 3 + 2 * (data + 1) : 3;
    }
    case TPtg::Err:
    case TPtg::Bool: return 1;
    case TPtg::Int: return 2;
    case TPtg::Num: return 8;
    case TPtg::Array: return 7;
    case TPtg::Func: return 2;
    case TPtg::FuncVar: return 3;
    case TPtg::Name: return 4;
    case TPtg::Ref:
    case TPtg::RefErr:
    case TPtg::RefN: return 4;
    case TPtg::Area:
    case TPtg::AreaErr:
    case TPtg::AreaN: return 8;
    case TPtg::MemArea:
    case TPtg::MemErr:
    case TPtg::MemNoMem: return 6;
    case TPtg::MemFunc:
    case TPtg::MemAreaN:
    case TPtg::MemNoMemN: return 2;
    case TPtg::NameX:
    case TPtg::Ref3d:
    case TPtg::RefErr3d: return 6;
    case TPtg::Area3d:
    case TPtg::AreaErr3d: return 10;
    default:
        // Operators, parentheses and the missing argument have no operand. For any other value the
        // width is unknown and the bytes after it could not be told apart, hence the exception.
        if (t >= TPtg::Add && t <= TPtg::MissArg)
            return 0;
        BadName(QStringLiteral("unknown token %1").arg(t, 2, 16, QLatin1Char('0')));
    }
}

// Numbers of an array constant: all 17 digits, as names have always shown them.
QString ArrayNumberText(double v) {
    // With 17 digits a double survives the way to text and back, at the price of 0.1 showing as
    // 0.10000000000000001.
    return QLocale::c()
        .toString(v, 'g', 17)
        .replace(QStringLiteral("e+"), QStringLiteral("E+"))
        .replace(QStringLiteral("e-"), QStringLiteral("E-"));
}

// Text of an array constant from the extra data; moves the cursor past it.
QString NameArrayText(TBiffCursor& c) {
    return xlsformula::ArrayText(c, {QLatin1Char(','), ArrayNumberText, "Name formula"});
}

// In a column word the low byte is the column, 0x4000 marks a relative column and 0x8000 a
// relative row. Rows 0 to 65535 with words 0x0000 and 0x4002 give $A:C. An area that covers the
// whole sheet meets both tests and falls through to the ordinary form.
QString NameAreaText(int r1, int r2, uint16_t c1, uint16_t c2) {
    const bool wholeCols = r1 == 0 && r2 == MaxRow, wholeRows = (c1 & 0xFF) == 0 && (c2 & 0xFF) == MaxCol;
    if (wholeCols && !wholeRows)
        return ((c1 & 0x4000) ? QString() : QStringLiteral("$")) + xlsformula::ColumnText(c1 & 0xFF) +
               QLatin1Char(':') + ((c2 & 0x4000) ? QString() : QStringLiteral("$")) + xlsformula::ColumnText(c2 & 0xFF);
    if (wholeRows && !wholeCols)
        return ((c1 & 0x8000) ? QString() : QStringLiteral("$")) + QString::number(r1 + 1) + QLatin1Char(':') +
               ((c2 & 0x8000) ? QString() : QStringLiteral("$")) + QString::number(r2 + 1);
    // The words are compared with their flags, so two corners on the same cell with different $
    // marks stay written as a range.
    if (r1 == r2 && c1 == c2)
        return xlsformula::CellText(r1, c1);
    return ColRowsToRefStrAbs(c1 & 0xFF, r1, c2 & 0xFF, r2, !(c1 & 0x4000), !(c1 & 0x8000), !(c2 & 0x4000),
                              !(c2 & 0x8000));
}

// Other names than plain ones go in apostrophes, with inner ones doubled: Q1's data becomes 'Q1''s
// data'. An empty name gives just the two apostrophes.
QString QuotedSheet(const QString& name) {
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'.'))
            plain = false;
    if (plain)
        return name;
    QString q = name;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
}  // namespace

// Packs both parts into one array that SplitNameFormula can take apart. 0xFF means the rest is all
// tokens; 0xFE is followed by the 16-bit size of the extra data, which lies at the end.
QByteArray NameFormulaHeld(const QByteArray& tokens, const QByteArray& extra) {
    QByteArray held;
    if (extra.isEmpty()) {
        held.append(char(0xFF));
    } else {
        held.append(char(0xFE));
        Put16(held, uint16_t(extra.size()));
    }
    return held + tokens + extra;
}

// On false, tokens and extra are left untouched, as they are assigned after the checks have
// passed.
bool SplitNameFormula(const QByteArray& held, QByteArray& tokens, QByteArray& extra) {
    if (held.isEmpty())
        return false;
    if (uint8_t(held[0]) == 0xFF) {
        tokens = held.mid(1);
        extra.clear();
        return true;
    }
    if (uint8_t(held[0]) == 0xFE && held.size() >= 3) {
        const int n = uint8_t(held[1]) | (uint8_t(held[2]) << 8);
        // Without this test the token length below could go negative. A held array of 10 bytes
        // with n = 2 has 5 bytes of tokens from offset 3 and 2 bytes of extra data.
        if (n > held.size() - 3)
            return false;
        tokens = held.mid(3, held.size() - 3 - n);
        extra = held.right(n);
        return true;
    }
    return false;
}

// Name formulas have no place for external names, so a NameX token raises here before remap sees
// it.
int WalkNameTokens(QByteArray& tokens, const QByteArray& extraAndMore, const std::function<int(int)>& remap) {
    return WalkFormulaTokens(tokens, extraAndMore, [&remap](int ixti, bool nameX) -> int {
        if (nameX)
            BadName(QStringLiteral("reference to another workbook"));
        return remap(ixti);
    });
}

// Changes tokens in place as it goes: when it raises, the tokens before the bad one are already
// remapped, so a caller that needs the old ones passes a copy, as ChangeKeptFormula does. The
// result is the position reached in extraAndMore, which may hold further data behind the formula's
// own.
int WalkFormulaTokens(QByteArray& tokens, const QByteArray& extraAndMore, const std::function<int(int, bool)>& remap,
                      const std::function<int(int)>& names) {
    TBiffCursor extra(extraAndMore, 0x0018);
    int pos = 0;
    while (pos < tokens.size()) {
        const uint8_t t = uint8_t(tokens[pos++]);
        const int size = OperandSize(tokens, pos, t);
        // Has to come before the branches below, which index the operand bytes directly.
        if (pos + size > tokens.size())
            BadName(QStringLiteral("token runs past the end"));
        const int base = BaseToken(t);
        if (base == TPtg::Array) {
            // The text is thrown away; the call is made to move extra past this array, so that the
            // next token finds its own data.
            NameArrayText(extra);
        } else if (base == TPtg::MemArea) {
            // A count of areas and 8 bytes for each: 3 areas take 2 + 24 bytes.
            const int n = extra.U16();
            extra.Skip(8 * n);
        } else if (base == TPtg::Name && names) {
            // The index is in the first two of the four operand bytes; the other two stay as they
            // are.
            const int to = names(uint8_t(tokens[pos]) | (uint8_t(tokens[pos + 1]) << 8));
            tokens[pos] = char(to & 0xFF);
            tokens[pos + 1] = char((to >> 8) & 0xFF);
        } else if (base >= TPtg::NameX && base <= TPtg::AreaErr3d) {
            const int ixti = uint8_t(tokens[pos]) | (uint8_t(tokens[pos + 1]) << 8);
            int to = remap(ixti, base == TPtg::NameX);
            if (to < 0) {
                // A negative answer means the sheet is gone. The distance is added to t, not base,
                // which keeps the token's class, and the error form has the same operand size, so
                // nothing behind it moves.
                if (base == TPtg::Ref3d || base == TPtg::Area3d)
                    tokens[pos - 1] = char(t + (TPtg::RefErr3d - TPtg::Ref3d));  // the #REF! form of the token
                to = 0;
            }
            tokens[pos] = char(to & 0xFF);
            tokens[pos + 1] = char(to >> 8);
        }
        pos += size;
    }
    return extra.Pos();
}

// Turns the tokens of a shared formula into those of the cell at row and col. Offsets wrap at the
// sheet's edges: row offset 0xFFFF (-1) gives row 9 from row 10 and row 65535 from row 0; column
// offset 0xFE (-2) gives column 255 from column 1.
void SharedTokensToCell(QByteArray& tokens, int row, int col) {
    auto get16 = [&](int at) { return uint16_t(uint8_t(tokens[at]) | (uint8_t(tokens[at + 1]) << 8)); };
    auto put16 = [&](int at, uint16_t v) {
        tokens[at] = char(v & 0xFF);
        tokens[at + 1] = char(v >> 8);
    };
    // One cell address: a relative row is a 16-bit offset, a relative column an 8-bit one.
    auto place = [&](int rowAt, int colAt) {
        // The column word holds the relative flags of both parts, so it is needed even to place
        // the row. The flags themselves are kept, which leaves the address relative in the cell's
        // own formula.
        const uint16_t colWord = get16(colAt);
        if (colWord & 0x8000)
            put16(rowAt, uint16_t((row + int16_t(get16(rowAt))) & MaxRow));
        if (colWord & 0x4000)
            put16(colAt, uint16_t((colWord & 0xC000) | ((col + int8_t(colWord & 0xFF)) & MaxCol)));
    };
    int pos = 0;
    while (pos < tokens.size()) {
        const uint8_t t = uint8_t(tokens[pos++]);
        const int size = OperandSize(tokens, pos, t);
        if (pos + size > tokens.size())
            BadName(QStringLiteral("token runs past the end"));
        switch (BaseToken(t)) {
        case TPtg::RefN:  // a cell relative to the formula's cell
            // Subtracting the distance keeps the token's class. RefN and Ref have operands of
            // equal size, as have AreaN and Area, so size still holds for the step to the next
            // token.
            tokens[pos - 1] = char(t - (TPtg::RefN - TPtg::Ref));
            place(pos, pos + 2);
            break;
        case TPtg::AreaN:
            tokens[pos - 1] = char(t - (TPtg::AreaN - TPtg::Area));
            // An area stores both rows first and then both columns, so each corner's row and
            // column are 4 bytes apart. The 3-D forms below are the same, shifted by the 2 bytes
            // of the sheet reference.
            place(pos, pos + 4);
            place(pos + 2, pos + 6);
            break;
        case TPtg::Ref3d: place(pos + 2, pos + 4); break;
        case TPtg::Area3d:
            place(pos + 2, pos + 6);
            place(pos + 4, pos + 8);
            break;
        default: break;
        }
        pos += size;
    }
}

namespace {

// The text of an operand token (reference class and up) of a name formula on
// stack; false for one that has no text here (functions, names, shared parts).
bool NameOperandText(TBiffCursor& c, TBiffCursor& x, int base, const std::function<QString(int)>& sheetName,
                     std::vector<QString>& stack) {
    auto sheet = [&](int ixti) { return QuotedSheet(sheetName(ixti)) + QLatin1Char('!'); };
    switch (base) {
    case TPtg::Array:
        // The 7 bytes in the token hold nothing that is shown; the values come from x, the extra
        // data.
        c.Skip(7);
        stack.push_back(NameArrayText(x));
        break;
    case TPtg::Ref: {
        // Read in a statement of its own, because C++ does not fix the order in which the
        // arguments of one call are evaluated and the row comes first in the bytes.
        const int r = c.U16();
        stack.push_back(xlsformula::CellText(r, c.U16()));
        break;
    }
    case TPtg::Area: {
        const int r1 = c.U16(), r2 = c.U16();
        const uint16_t c1 = c.U16(), c2 = c.U16();
        stack.push_back(NameAreaText(r1, r2, c1, c2));
        break;
    }
    case TPtg::MemArea:
        // The memory tokens push no text, since the tokens of the expression they stand for follow
        // and supply it. MemArea still has to use up its areas in x, or a later array would be
        // read from the wrong place.
        c.Skip(6);
        x.Skip(8 * x.U16());
        break;
    case TPtg::MemErr:
    case TPtg::MemNoMem: c.Skip(6); break;
    case TPtg::MemFunc: c.Skip(2); break;
    case TPtg::RefErr:
    case TPtg::AreaErr:
    case TPtg::RefErr3d:
    case TPtg::AreaErr3d:
        c.Skip(base == TPtg::RefErr ? 4 : base == TPtg::RefErr3d ? 6 : base == TPtg::AreaErr ? 8 : 10);
        stack.push_back(QStringLiteral("#REF!"));
        break;
    case TPtg::Ref3d: {
        const int ixti = c.U16(), r = c.U16();
        stack.push_back(sheet(ixti) + xlsformula::CellText(r, c.U16()));
        break;
    }
    case TPtg::Area3d: {
        const int ixti = c.U16(), r1 = c.U16(), r2 = c.U16();
        const uint16_t c1 = c.U16(), c2 = c.U16();
        stack.push_back(sheet(ixti) + NameAreaText(r1, r2, c1, c2));
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace

QString NameHeldText(const QByteArray& held, const std::function<QString(int)>& sheetName) {
    QByteArray tokens, extra;
    if (!SplitNameFormula(held, tokens, extra))
        return QString();
    // Set when sheetName has no name for a sheet. The formula would otherwise read ''!$A$1, so the
    // whole text is dropped instead.
    bool unnamed = false;
    const QString text = NameFormulaText(tokens, extra, [&](int sheet) {
        QString name = sheetName(sheet);
        unnamed = unnamed || name.isEmpty();
        return name;
    });
    return unnamed ? QString() : text;
}

// Tokens come in postfix order: operands push their text, operators pop and push the combined
// text, and one string must be left at the end. An empty result stands for a formula that cannot
// be shown, be it damaged or built from functions or names.
QString NameFormulaText(const QByteArray& tokens, const QByteArray& extra,
                        const std::function<QString(int)>& sheetName) {
    try {
        TBiffCursor c(tokens, 0x0018), x(extra, 0x0018);
        std::vector<QString> stack;
        auto pop = [&]() {
            if (stack.empty())
                BadName(QStringLiteral("operand missing"));
            QString s = stack.back();
            stack.pop_back();
            return s;
        };
        // Indexed by t - TPtg::Add, so the order must be that of the token values from Add to
        // Range.
        static const char* const binary[] = {
            "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
        while (c.Left() > 0) {
            const uint8_t t = c.U8();
            const int base = BaseToken(t);
            if (t >= TPtg::Add && t <= TPtg::Range) {
                // The right operand was pushed last and comes off first: 1, 2, minus gives 1-2. No
                // parentheses are added for precedence, as the formula has Paren tokens where they
                // were written.
                const QString b = pop(), a = pop();
                stack.push_back(a + QLatin1String(binary[t - TPtg::Add]) + b);
                continue;
            }
            switch (base) {
            case TPtg::Uplus: stack.push_back(QLatin1Char('+') + pop()); break;
            case TPtg::Uminus: stack.push_back(QLatin1Char('-') + pop()); break;
            case TPtg::Percent: stack.push_back(pop() + QLatin1Char('%')); break;
            case TPtg::Paren: stack.push_back(QLatin1Char('(') + pop() + QLatin1Char(')')); break;
            // An empty text still takes a place on the stack, so operators after it find the right
            // number of operands.
            case TPtg::MissArg: stack.push_back(QString()); break;
            case TPtg::Str: {
                const int n = c.U8();
                const uint8_t opt = c.U8();
                QString s = c.Chars(n, opt & 1);
                stack.push_back(QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                QLatin1Char('"'));
                break;
            }
            case TPtg::Attr: {
                const uint8_t type = c.U8();
                c.U16();
                // Spacing and the volatile mark change nothing in the text and are passed over.
                // The other attributes belong to functions and jumps, which have no text here.
                if (type != TPtg::AttrSpace && type != TPtg::AttrSemi)
                    return QString();
                break;
            }
            case TPtg::Err: stack.push_back(ErrorCodeToText(c.U8())); break;
            case TPtg::Bool: stack.push_back(c.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
            case TPtg::Int: stack.push_back(QString::number(c.U16())); break;
            case TPtg::Num: stack.push_back(QLocale::c().toString(c.F64(), 'g', 17)); break;
            default:
                if (!NameOperandText(c, x, base, sheetName, stack))
                    return QString();
            }
        }
        if (stack.size() != 1)
            return QString();
        return stack.front();
    } catch (const Exception&) {
        return QString();
    }
}

namespace {
// Parser of the texts CompileNameFormula takes.
class TNameTextParser {
public:
    TNameTextParser(const QString& text, const std::function<int(const QString&)>& sheetIndex, int defaultSheet)
        : FText(text), FSheetIndex(sheetIndex), FDefaultSheet(defaultSheet) {}

    // Reads an optional =, then items separated by commas. Text left over makes it fail: in =1+2
    // the 1 is read as an item and +2 remains. The tokens must be empty at the start, because the
    // wrapper below counts and encloses all of them.
    bool Parse(QByteArray& tokens, QByteArray& extra) {
        int items = 0;
        Skip();
        if (At() == u'=')
            ++FPos;
        do {
            Skip();
            if (!Item(tokens, extra))
                return false;
            // Postfix again: the operator follows the second and each later item, so A,B,C becomes
            // A B Union C Union.
            if (++items > 1)
                Put8(tokens, TPtg::Union);
            Skip();
        } while (Take(u','));
        if (items > 1) {
            // A list of areas as the others write it: inside a ptgMemFunc of its size.
            QByteArray wrapped;
            Put8(wrapped, TPtg::MemFunc);
            // The size leaves out the wrapper's own 3 bytes. Two Area3d items give 11 + 11 + 1 =
            // 23, and 26 bytes with the wrapper.
            Put16(wrapped, uint16_t(tokens.size()));
            tokens.prepend(wrapped);
        }
        return FPos == FText.size() && tokens.size() < 1800;
    }

private:
    // Past the end this is the null character, which is no letter, digit or mark, so callers can
    // test it without checking the position.
    QChar At() const { return FPos < FText.size() ? FText.at(FPos) : QChar(); }
    bool Take(char16_t ch) {
        if (At() != ch)
            return false;
        ++FPos;
        return true;
    }
    void Skip() {
        while (At() == u' ')
            ++FPos;
    }

    bool Item(QByteArray& t, QByteArray& x) {
        if (At() == u'{')
            return Array(t, x);
        QByteArray value;
        // Constants are tried first. Where the text may still be a reference, a failed Constant
        // leaves FPos at the start of the item, and Reference begins from there.
        if (Constant(value)) {
            t.append(value);
            return true;
        }
        return Reference(t);
    }

    // A number, text, boolean or error as a token (or, with array, as an array value).
    bool Constant(QByteArray& out, bool array = false) {
        const int start = FPos;
        if (At() == u'"') {
            QString s;
            ++FPos;
            for (;;) {
                if (FPos >= FText.size())
                    return false;
                // A quote ends the text unless a second one follows, which stands for one quote
                // inside it: "a""b" is a"b.
                if (Take(u'"')) {
                    if (!Take(u'"'))
                        break;
                    s += QLatin1Char('"');
                } else {
                    s += FText.at(FPos++);
                }
            }
            if (array) {
                Put8(out, TPtg::ArrayString);
                PutString16(out, s);
                return true;
            }
            // The length of a Str token is a single byte. Texts in arrays were handled above and
            // do not have this limit.
            if (s.size() > 255)
                return false;
            Put8(out, TPtg::Str);
            PutString8(out, s);
            return true;
        }
        // The character after the word is checked too, so that a longer word such as TRUEST is not
        // cut short and taken for a boolean.
        for (const char* word : {"TRUE", "FALSE"})
            if (FText.mid(FPos, int(strlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0 &&
                !(FPos + int(strlen(word)) < FText.size() && FText.at(FPos + int(strlen(word))).isLetterOrNumber())) {
                FPos += int(strlen(word));
                const bool v = word[0] == 'T';
                if (array) {
                    Put8(out, TPtg::ArrayBool);
                    Put8(out, v);
                    // Pads the value to 9 bytes (type, value, 7 zeros), the size a number takes in
                    // an array with its type and 8-byte double.
                    out.append(QByteArray(7, '\0'));
                } else {
                    Put8(out, TPtg::Bool);
                    Put8(out, v);
                }
                return true;
            }
        if (At() == u'#') {
            // #REF! is passed over on purpose: Constant then fails without moving, and Reference
            // writes it as a 3-D error token with a sheet.
            for (int e = errNull; e <= errNA; ++e) {
                const QString name = CellErrorToErrorText(e);
                if (name.startsWith(QLatin1Char('#')) && FText.mid(FPos, int(name.size())) == name &&
                    name != QLatin1String("#REF!")) {
                    FPos += int(name.size());
                    const uint8_t code = CellErrorToErrorCode(TXc12CellError(e));
                    if (array) {
                        Put8(out, TPtg::ArrayError);
                        Put8(out, code);
                        out.append(QByteArray(7, '\0'));
                    } else {
                        Put8(out, TPtg::Err);
                        Put8(out, code);
                    }
                    return true;
                }
            }
            return false;
        }
        // Scans ahead with end and leaves FPos alone. A sign inside the number counts only right
        // after an E, so 1E-5 is one number while 1-5 stops after the 1.
        int end = FPos;
        if (end < FText.size() && (FText.at(end) == u'-' || FText.at(end) == u'+'))
            ++end;
        const int digits = end;
        while (end < FText.size() &&
               (FText.at(end).isDigit() || FText.at(end) == u'.' || FText.at(end) == u'E' || FText.at(end) == u'e' ||
                ((FText.at(end) == u'-' || FText.at(end) == u'+') && end > digits &&
                 (FText.at(end - 1) == u'E' || FText.at(end - 1) == u'e'))))
            ++end;
        if (end == digits)
            return false;
        // A row range such as 1:3 is a reference, not a number.
        if (end < FText.size() && (FText.at(end) == u':' || FText.at(end) == u'!' || FText.at(end).isLetter()))
            return false;
        // The scan also accepts cell addresses in column E: E5 gets this far, fails to convert and
        // is then read as a reference.
        bool ok = false;
        const double v = QLocale::c().toDouble(FText.mid(FPos, end - FPos), &ok);
        if (!ok || !std::isfinite(v)) {
            FPos = start;
            return false;
        }
        FPos = end;
        if (array) {
            Put8(out, TPtg::ArrayNumber);
            PutF64(out, v);
        } else if (v >= 0 && v <= 65535 && v == std::floor(v) && FText.at(start) != u'-') {
            // The short form is for whole numbers from 0 to 65535; 65536, 0.5 and anything with a
            // minus sign, even -0, become an 8-byte Num.
            Put8(out, TPtg::Int);
            Put16(out, uint16_t(v));
        } else {
            Put8(out, TPtg::Num);
            PutF64(out, v);
        }
        return true;
    }

    // Values are gathered row by row, with commas between columns and semicolons between rows.
    // {1,2;3,4} writes 1 as a byte and 1 as a 16-bit number (columns and rows less one) to x, then
    // the four values.
    bool Array(QByteArray& t, QByteArray& x) {
        ++FPos;
        std::vector<QByteArray> values;
        int rows = 1, cols = 0, col = 0;
        for (;;) {
            Skip();
            QByteArray v;
            if (!Constant(v, true))
                return false;
            values.push_back(v);
            ++col;
            Skip();
            if (Take(u',')) {
                continue;
            }
            // cols is 0 until the first row ends; from then on each row must have as many values.
            if (cols && col != cols)
                return false;
            cols = col;
            col = 0;
            if (Take(u';')) {
                ++rows;
                continue;
            }
            if (Take(u'}'))
                break;
            return false;
        }
        // The counts are stored less one in 8 and 16 bits, so 256 columns and 65536 rows are the
        // most that fit.
        if (cols > 256 || rows > 65536)
            return false;
        Put8(t, PtgArray(TPtg::Array));
        t.append(QByteArray(7, '\0'));
        Put8(x, uint8_t(cols - 1));
        Put16(x, uint16_t(rows - 1));
        for (const QByteArray& v : values)
            x.append(v);
        return true;
    }

    // Reads an optional sheet and then #REF!, a cell, an area, or whole columns or rows. The
    // tokens written are 3-D ones, with FDefaultSheet for a reference that names no sheet.
    bool Reference(QByteArray& t) {
        int sheet = FDefaultSheet;
        const int start = FPos;
        QString name;
        if (Take(u'\'')) {
            for (;;) {
                if (FPos >= FText.size())
                    return false;
                if (Take(u'\'')) {
                    if (!Take(u'\''))
                        break;
                    name += QLatin1Char('\'');
                } else {
                    name += FText.at(FPos++);
                }
            }
            if (!Take(u'!'))
                return false;
            sheet = FSheetIndex(name);
        } else {
            // An exclamation mark behind the next comma belongs to a later item: in A1,Data!B1 the
            // first item has no sheet. The test for # keeps the mark that ends #REF! from being
            // taken for a sheet separator.
            const int bang = FText.indexOf(QLatin1Char('!'), FPos);
            const int comma = FText.indexOf(QLatin1Char(','), FPos);
            if (bang > 0 && (comma < 0 || bang < comma) && !FText.mid(FPos, bang - FPos).startsWith(QLatin1Char('#'))) {
                sheet = FSheetIndex(FText.mid(FPos, bang - FPos));
                FPos = bang + 1;
            }
        }
        // Covers a name FSheetIndex does not find and also a negative default sheet, which makes
        // the sheet name compulsory.
        if (sheet < 0) {
            FPos = start;
            return false;
        }
        if (FText.mid(FPos, 5) == QLatin1String("#REF!")) {
            FPos += 5;
            Put8(t, TPtg::AreaErr3d);
            Put16(t, uint16_t(sheet));
            t.append(QByteArray(8, '\0'));
            return true;
        }
        int r1, c1, r2, c2;
        bool ra1, ca1, ra2, ca2;
        bool range = CellArea(r1, c1, r2, c2, ra1, ca1, ra2, ca2);
        if (!range) {
            if (!Part(r1, c1, ra1, ca1))
                return false;
            // A single cell is handled as an area with equal corners until the tokens are written.
            r2 = r1, c2 = c1, ra2 = ra1, ca2 = ca1;
            range = Take(u':');
            if (range && !Part(r2, c2, ra2, ca2))
                return false;
        }
        // A whole column has no row, a whole row no column.
        if ((r1 < 0) != (r2 < 0) || (c1 < 0) != (c2 < 0))
            return false;
        // The missing part becomes the full extent, marked absolute. $A:C gets rows 0 to 65535 and
        // column words 0x0000 and 0x4002, which NameAreaText shows as $A:C again.
        if (r1 < 0)
            r1 = 0, r2 = MaxRow, ra1 = ra2 = true;
        if (c1 < 0)
            c1 = 0, c2 = MaxCol, ca1 = ca2 = true;
        // The flags mark relative parts, the reverse of the $ signs: B$3 gives 1 | 0x4000 =
        // 0x4001.
        auto colWord = [](int c, bool rowAbs, bool colAbs) {
            return uint16_t(c | (rowAbs ? 0 : 0x8000) | (colAbs ? 0 : 0x4000));
        };
        if (!range) {
            Put8(t, TPtg::Ref3d);
            Put16(t, uint16_t(sheet));
            Put16(t, uint16_t(r1));
            Put16(t, colWord(c1, ra1, ca1));
        } else {
            // Corners are put in ascending order, rows and columns separately, and each $ mark
            // moves with its number: C$5:A1 is stored as A1:C$5.
            if (r1 > r2)
                std::swap(r1, r2), std::swap(ra1, ra2);
            if (c1 > c2)
                std::swap(c1, c2), std::swap(ca1, ca2);
            Put8(t, TPtg::Area3d);
            Put16(t, uint16_t(sheet));
            Put16(t, uint16_t(r1));
            Put16(t, uint16_t(r2));
            Put16(t, colWord(c1, ra1, ca1));
            Put16(t, colWord(c2, ra2, ca2));
        }
        return true;
    }

    // An area of two cells with their '$' marks ($B$2:D$9); whole columns and
    // rows and other spellings are read part by part.
    bool CellArea(int& row1, int& col1, int& row2, int& col2, bool& rowAbs1, bool& colAbs1, bool& rowAbs2,
                  bool& colAbs2) {
        // Takes the longest run of characters an area can have. FPos moves on success alone, so
        // after a failure Part starts again at the same place.
        int end = FPos;
        while (end < FText.size() && FText.at(end).unicode() < 128 &&
               (FText.at(end).isLetterOrNumber() || FText.at(end) == u'$' || FText.at(end) == u':'))
            ++end;
        if (!AreaStrToColRowsAbs(FText.mid(FPos, end - FPos), col1, row1, col2, row2, colAbs1, rowAbs1, colAbs2,
                                 rowAbs2) ||
            col1 > MaxCol || col2 > MaxCol || row1 > MaxRow || row2 > MaxRow)
            return false;
        FPos = end;
        return true;
    }

    // One end of a reference: $A$1, $A or $1 (row or column -1 when absent).
    bool Part(int& row, int& col, bool& rowAbs, bool& colAbs) {
        row = col = -1;
        colAbs = Take(u'$');
        int c = 0, letters = 0;
        while (At().isLetter() && At().unicode() < 128 && letters < 4) {
            // Letters are digits of base 26 counted from 1: IV is 9 * 26 + 22 = 256, column 255,
            // the last one allowed; IW is refused.
            c = c * 26 + (At().toUpper().unicode() - u'A' + 1);
            ++FPos, ++letters;
        }
        if (letters) {
            if (c - 1 > MaxCol)
                return false;
            col = c - 1;
            rowAbs = Take(u'$');
        } else {
            // Without letters the $ read at the start belonged to the row, as in $1, so the mark
            // is handed over.
            rowAbs = colAbs;
            colAbs = false;
        }
        int r = 0, digits = 0;
        // Seven digits are more than any valid row needs and keep r far from overflowing an int.
        while (At().isDigit() && digits < 7) {
            r = r * 10 + At().digitValue();
            ++FPos, ++digits;
        }
        if (digits) {
            if (r < 1 || r - 1 > MaxRow)
                return false;
            row = r - 1;
        } else if (letters && rowAbs) {
            // A $ after the letters promises a row, so A$ alone is refused.
            return false;
        }
        return letters || digits;
    }

    // Text and callback are held by reference and must outlive the parser; the arguments of
    // CompileNameFormula do.
    const QString& FText;
    const std::function<int(const QString&)>& FSheetIndex;
    int FDefaultSheet;
    int FPos = 0;
};
}  // namespace

bool CompileNameFormula(const QString& text, const std::function<int(const QString&)>& sheetIndex, int defaultSheet,
                        QByteArray& tokens, QByteArray& extra) {
    // The parser appends to both arrays, so they must start empty. After a false result they may
    // hold the part that was read.
    tokens.clear();
    extra.clear();
    TNameTextParser p(text, sheetIndex, defaultSheet);
    return p.Parse(tokens, extra);
}
