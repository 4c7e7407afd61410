/*
 * Rewrites the tokens of a compiled formula, and the extra data behind them, from the BIFF8 form
 * to that of Excel 5.0/95 (BIFF5) or back. TConverter passes over the tokens once, copying those
 * that are alike in both forms and rebuilding strings, names and references, whose operands
 * differ. As tokens change length, it notes where each one started before and after, and corrects
 * the jump offsets at the end. The pass also lists which tokens own extra data, so it has to
 * finish before ConvertExtra can interpret that data. Input that has no counterpart in the other
 * form raises through Fail.
 */
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <vector>

// A namespace of its own: the helpers' names are those of neighbours' file-local ones.
namespace biff5form {

// The two top bits of a column word in BIFF8 and of a row word in BIFF5: 0x8000 marks the row as
// relative, 0x4000 the column.
constexpr uint16_t RelativeFlags = 0xC000, RowRelative = 0x8000;

[[noreturn]] void Fail(const QString& what) { throw Exception(QStringLiteral("Formula: %1").arg(what)); }

// The operand bytes that both forms share: the size of a token's operands, -1
// for a token whose operands differ between the forms.
int SharedOperandSize(const QByteArray& in, int pos, uint8_t t) {
    // Just the Attr case looks at operand bytes and needs this check. For the other tokens the
    // size alone is returned, and Token tests that it fits.
    auto byteAt = [&](int i) {
        if (i >= in.size())
            Fail(QStringLiteral("token runs past the end"));
        return uint8_t(in[i]);
    };
    switch (TokenToRefClass(t)) {
    case TPtg::Exp:
    case TPtg::Tbl: return 4;
    case TPtg::Attr: {
        const uint8_t kind = byteAt(pos);
        const int data = byteAt(pos + 1) | (byteAt(pos + 2) << 8);
        // CHOOSE carries a table with one offset more than its count: a count of 3 gives 3 + 2 * 4
        // = 11 bytes.
        return (kind & TPtg::AttrChoose) ? 3 + 2 * (data + 1) : 3;
    }
    case TPtg::Err:
    case TPtg::Bool: return 1;
    case TPtg::Int:
    case TPtg::Func:
    case TPtg::MemFunc:
    case TPtg::MemAreaN:
    case TPtg::MemNoMemN: return 2;
    case TPtg::Num: return 8;
    // The values of the array are not here but in the extra data, which ConvertExtra handles.
    case TPtg::Array: return 7;
    case TPtg::FuncVar: return 3;
    case TPtg::MemArea:
    case TPtg::MemErr:
    case TPtg::MemNoMem: return 6;
    default:
        // Operators and the missing argument have no operands. The test relies on their token
        // values lying in one stretch from Add to MissArg.
        if (t >= TPtg::Add && t <= TPtg::MissArg)
            return 0;
        return -1;
    }
}

// One pass over the tokens of one form, writing those of the other.
class TConverter {
public:
    // Keeps references to the tokens and the context, so both must outlive the converter. An
    // object serves for one Run, since the position and the output are not reset.
    TConverter(bool toBiff5, const QByteArray& in, const TBiff5FormulaContext& cx) : FTo5(toBiff5), FIn(in), FCx(cx) {}

    QByteArray Run() {
        while (FPos < FIn.size()) {
            FStarts.push_back({FPos, int(FOut.size())});
            Token();
        }
        // The end counts as a token start as well, because a jump may lead just behind the last
        // token.
        FStarts.push_back({FPos, int(FOut.size())});
        // Has to wait for the whole pass: jumps lead forward, to tokens whose new place is unknown
        // when the jump is read.
        MoveJumps();
        return FOut;
    }
    // The array constants and area lists the tokens used, in the order of their tokens.
    std::vector<uint8_t> ExtraKinds;

private:
    // A jump offset noted during the pass; MoveJumps recomputes it once all token starts are
    // known.
    struct TJump {
        int OldBase;    // where the offset counts from in the tokens read
        int At;         // where the offset lies in the tokens written
        int NewBase;    // where it counts from there
        int OldOffset;  // as read
    };

    uint8_t U8() {
        if (FPos >= FIn.size())
            Fail(QStringLiteral("token runs past the end"));
        return uint8_t(FIn[FPos++]);
    }
    uint16_t U16() {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        const uint8_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    void Copy(int n) {
        if (n < 0 || FPos + n > FIn.size())
            Fail(QStringLiteral("token runs past the end"));
        FOut.append(FIn.constData() + FPos, n);
        FPos += n;
    }

    // Writes the token byte unchanged, operand class included, and then either copies the operands
    // or converts them by the kind of token.
    void Token() {
        const int start = FPos;
        const uint8_t t = U8();
        FOut.append(char(t));
        const int base = TokenToRefClass(t);
        const int shared = SharedOperandSize(FIn, FPos, t);
        if (shared >= 0) {
            // Attribute reads its operands from FIn without a check of its own, so this test has
            // to come before it.
            if (FPos + shared > FIn.size())
                Fail(QStringLiteral("token runs past the end"));
            // Must run before Copy: it takes FPos and the size of FOut as the places just behind
            // the token byte.
            if (base == TPtg::Attr)
                Attribute(start);
            Copy(shared);
            // Just these two kinds own a block of extra data, and the blocks lie in the order of
            // their tokens.
            if (base == TPtg::Array || base == TPtg::MemArea)
                ExtraKinds.push_back(uint8_t(base));
            return;
        }
        switch (base) {
        case TPtg::Str: String(); break;
        case TPtg::Name: Name(); break;
        case TPtg::Ref:
        case TPtg::RefErr: Cell(false); break;
        case TPtg::RefN: Cell(true); break;
        case TPtg::Area:
        case TPtg::AreaErr: Area(false); break;
        case TPtg::AreaN: Area(true); break;
        case TPtg::Ref3d:
        case TPtg::RefErr3d:
            // The sheet operands precede the address in both forms, so the order of the two calls
            // matters.
            SheetRef();
            Cell(false);
            break;
        case TPtg::Area3d:
        case TPtg::AreaErr3d:
            SheetRef();
            Area(false);
            break;
        case TPtg::NameX: Fail(QStringLiteral("names of other workbooks have no Excel 5.0/95 form here"));
        default: Fail(QStringLiteral("unknown token %1").arg(t, 2, 16, QLatin1Char('0')));
        }
    }

    // IF, CHOOSE and GOTO skip tokens by byte offsets, which follow the tokens skipped.
    void Attribute(int start) {
        // Looks at the operands without moving FPos. Copy then writes the old offsets, which
        // MoveJumps overwrites in place.
        const uint8_t kind = uint8_t(FIn[FPos]);
        const int data = uint8_t(FIn[FPos + 1]) | (uint8_t(FIn[FPos + 2]) << 8);
        const int newStart = int(FOut.size()) - 1;
        if (kind & TPtg::AttrChoose) {
            // The offsets of CHOOSE count from the start of their table, which lies 4 bytes into
            // the token: token byte, kind and the two bytes of the count.
            for (int i = 0; i <= data; ++i) {
                const int at = FPos + 3 + 2 * i;
                FJumps.push_back(
                    {start + 4, newStart + 4 + 2 * i, newStart + 4, uint8_t(FIn[at]) | (uint8_t(FIn[at + 1]) << 8)});
            }
        } else if (kind & (TPtg::AttrIf | TPtg::AttrGoto)) {
            // The offset is the word 2 bytes into the token and counts from the end of the 4-byte
            // token.
            FJumps.push_back({start + 4, newStart + 2, newStart + 4, data});
        }
    }

    void String() {
        // BIFF8 stores a length, a flag byte and characters of one or two bytes; BIFF5 a length
        // and bytes in the encoding of FCx.Text.
        if (FTo5) {
            const int n = U8();
            const bool wide = U8() & 1;
            QString text;
            for (int i = 0; i < n; ++i)
                text += wide ? QChar(U16()) : QChar(U8());
            const QByteArray bytes = FCx.Text->Bytes(text, QStringLiteral("A formula's text"));
            FOut.append(char(bytes.size()));
            FOut.append(bytes);
            return;
        }
        const int n = U8();
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes.append(char(U8()));
        PutString8(FOut, FCx.Text->Text(bytes));
    }

    void Name() {
        const int index = U16();
        // Without a Name callback the index is carried over as it is.
        Put16(FOut, uint16_t(FCx.Name ? FCx.Name(index) : index));
        // Behind the index lie 2 further bytes in BIFF8 and 12 in BIFF5. They are skipped and
        // zeros written for them, so the token grows from 5 to 15 bytes or shrinks back.
        FPos += FTo5 ? 2 : 12;
        if (FPos > FIn.size())
            Fail(QStringLiteral("token runs past the end"));
        FOut.append(QByteArray(FTo5 ? 12 : 2, '\0'));
    }

    void SheetRef() {
        // BIFF8 has a single index that the context resolves; BIFF5 spells out a signed
        // sheet-table number, 8 filler bytes and the first and last sheet, 14 bytes in all.
        if (FTo5) {
            const TBiff5SheetRef r = FCx.ToBiff5Sheet(U16());
            Put16(FOut, uint16_t(r.Ixals));
            FOut.append(QByteArray(8, '\0'));
            Put16(FOut, r.First);
            Put16(FOut, r.Last);
            return;
        }
        TBiff5SheetRef r;
        r.Ixals = int16_t(U16());
        FPos += 8;
        r.First = U16();
        r.Last = U16();
        Put16(FOut, uint16_t(FCx.ToBiff8Sheet(r)));
    }

    // The rows and columns of one address or area: BIFF8 keeps the relative
    // flags with the column, BIFF5 with the row.
    void Area(bool offsets) {
        // Both forms store the two rows before the two columns, so all four are read before
        // anything is written. For BIFF5 the flags move to the row: row 4 with column word 0xC002
        // becomes row word 0xC004 and column byte 2.
        uint16_t rows[2], cols[2];
        if (FTo5) {
            rows[0] = U16();
            rows[1] = U16();
            cols[0] = U16();
            cols[1] = U16();
            for (int i = 0; i < 2; ++i)
                Put16(FOut, Row5(rows[i], cols[i], offsets, i == 1));
            for (int i = 0; i < 2; ++i)
                FOut.append(char(cols[i] & 0xFF));
            return;
        }
        rows[0] = U16();
        rows[1] = U16();
        cols[0] = U8();
        cols[1] = U8();
        for (int i = 0; i < 2; ++i)
            Put16(FOut, Row8(rows[i], offsets, i == 1));
        // The column takes its flags from the row word with the same index, so each corner keeps
        // its own.
        for (int i = 0; i < 2; ++i)
            Put16(FOut, uint16_t(cols[i] | (rows[i] & RelativeFlags)));
    }

    // The same exchange of flags as in Area for a single address: 4 bytes in BIFF8, 3 in BIFF5.
    void Cell(bool offsets) {
        if (FTo5) {
            const uint16_t row = U16(), col = U16();
            Put16(FOut, Row5(row, col, offsets, false));
            FOut.append(char(col & 0xFF));
            return;
        }
        const uint16_t row = U16();
        const uint8_t col = U8();
        Put16(FOut, Row8(row, offsets, false));
        Put16(FOut, uint16_t(col | (row & RelativeFlags)));
    }

    // A BIFF5 row word: 14 bits of row (or of a signed offset), the relative flags above.
    static uint16_t Row5(uint16_t row, uint16_t colWord, bool offsets, bool lastOfArea) {
        const uint16_t flags = colWord & RelativeFlags;
        // A row is a signed offset just when the token allows offsets and the row is flagged
        // relative; otherwise it is a plain row number. Offset -1 keeps its low 14 bits, 0x3FFF,
        // and with both flags becomes 0xFFFF.
        if (offsets && (flags & RowRelative)) {
            const int off = int16_t(row);
            if (off < -8192 || off > 8191)
                Fail(QStringLiteral("a row offset beyond the 16,384 rows of an Excel 5.0/95 sheet"));
            return uint16_t((off & 0x3FFF) | flags);
        }
        int r = row;
        if (r > Biff5MaxRow) {
            // Just the last row of an area may be the bottom of the BIFF8 sheet: A1:A65536 becomes
            // A1:A16384, while a single cell in row 65,536 raises.
            if (!lastOfArea || r != BiffMaxRow)
                Fail(QStringLiteral("a reference beyond the 16,384 rows of an Excel 5.0/95 sheet"));
            r = Biff5MaxRow;  // whole columns
        }
        return uint16_t(r | flags);
    }

    static uint16_t Row8(uint16_t word, bool offsets, bool lastOfArea) {
        uint16_t row = word & 0x3FFF;
        // Bit 0x2000 is the sign of a 14-bit offset and has to be spread over the two bits the
        // flags occupied: 0x3FFF becomes 0xFFFF, which is -1. A plain last row at the bottom of
        // the BIFF5 sheet is stretched to the bottom of the BIFF8 one instead.
        if (offsets && (word & RowRelative)) {
            if (row & 0x2000)
                row |= 0xC000;  // a negative offset
        } else if (lastOfArea && row == Biff5MaxRow) {
            row = BiffMaxRow;  // whole columns
        }
        return row;
    }

    // Every offset counts from the same place before and after; a target one
    // byte before a token (GOTO counts so) keeps that byte.
    void MoveJumps() {
        // Finds where a token that began at old begins now, and gives false when no token began
        // there.
        auto newPos = [this](int old, int& out) {
            for (const auto& [from, to] : FStarts)
                if (from == old) {
                    out = to;
                    return true;
                }
            return false;
        };
        // Take an IF at byte 5 that skips a name token of 5 bytes on the way to BIFF5: base 9 and
        // offset 5 give target 14. The name now has 15 bytes, so that token starts at 24 and the
        // new offset is 24 - 9 = 15.
        for (const TJump& j : FJumps) {
            const int target = j.OldBase + j.OldOffset;
            int moved = 0;
            if (newPos(target, moved))
                moved -= j.NewBase;
            else if (newPos(target + 1, moved))
                moved -= j.NewBase + 1;
            else
                Fail(QStringLiteral("a jump into the middle of a token"));
            // The offset is stored as an unsigned word, so a backward jump can not be expressed.
            if (moved < 0 || moved > 0xFFFF)
                Fail(QStringLiteral("a jump out of the formula"));
            FOut[j.At] = char(moved & 0xFF);
            FOut[j.At + 1] = char(moved >> 8);
        }
    }

    bool FTo5;
    const QByteArray& FIn;
    const TBiff5FormulaContext& FCx;
    int FPos = 0;
    // Grows just at its end during the pass, so the positions noted in FStarts and FJumps stay
    // valid until MoveJumps uses them.
    QByteArray FOut;
    std::vector<std::pair<int, int>> FStarts;  // token start read -> token start written
    std::vector<TJump> FJumps;
};

// The array constants (and area lists of memory tokens) of the extra data.
int ConvertExtra(bool toBiff5, const std::vector<uint8_t>& kinds, const QByteArray& in, TBiffByteText& text,
                 QByteArray& out) {
    // Nothing in the data says what a block is, so kinds has to list the tokens in their order; a
    // wrong order would misread everything after it.
    TBiffCursor c(in, ridFORMULA);
    for (const uint8_t kind : kinds) {
        if (kind == TPtg::MemArea) {
            const int n = c.U16();
            Put16(out, uint16_t(n));
            for (int i = 0; i < n; ++i) {
                const int r1 = c.U16(), r2 = c.U16();
                const int c1 = toBiff5 ? c.U16() : c.U8(), c2 = toBiff5 ? c.U16() : c.U8();
                // Rows beyond the BIFF5 sheet are cut to its last row rather than refused, unlike
                // those in the tokens. The columns change between words and bytes.
                Put16(out, uint16_t(toBiff5 ? std::min(r1, Biff5MaxRow) : r1));
                Put16(out, uint16_t(toBiff5 ? std::min(r2, Biff5MaxRow) : r2));
                for (const int col : {c1, c2})
                    toBiff5 ? Put8(out, uint8_t(col)) : Put16(out, uint16_t(col));
            }
            continue;
        }
        // BIFF8 counts columns and rows less one, BIFF5 as they are (0 columns meaning 256).
        int cols = c.U8(), rows = c.U16();
        // Brings both forms to true counts: BIFF8 bytes for 2 and 4 mean 3 columns and 5 rows. A
        // full 256 columns is 255 in BIFF8 and 0 in BIFF5.
        if (toBiff5) {
            ++cols;
            ++rows;
        } else if (cols == 0) {
            cols = 256;
        }
        // Bounds the loop over the values and refuses a BIFF5 row count of 0, so that rows - 1 can
        // not wrap around below.
        if (cols < 1 || rows < 1 || qint64(cols) * rows > 65536)
            Fail(QStringLiteral("an array constant of %1 by %2 values").arg(rows).arg(cols));
        Put8(out, uint8_t(toBiff5 ? (cols == 256 ? 0 : cols) : cols - 1));
        Put16(out, uint16_t(toBiff5 ? rows : rows - 1));
        for (int v = 0; v < cols * rows; ++v) {
            const uint8_t type = c.U8();
            Put8(out, type);
            // Values other than texts take eight bytes in both forms and are copied unread.
            if (type != TPtg::ArrayString) {
                out.append(c.Bytes(8));
                continue;
            }
            if (toBiff5) {
                const QString s = c.Biff8String16();
                text.PutString8(out, s, QStringLiteral("A text of an array constant"));
            } else {
                PutString16(out, text.Text(c.Bytes(c.U8())));
            }
        }
    }
    // The number of bytes used, from which a caller can tell where the data behind the extra data
    // begins.
    return c.Pos();
}

}  // namespace biff5form

using biff5form::ConvertExtra;
using biff5form::TConverter;

// cx.Text must be set. extra and outExtra have to be different arrays, because outExtra is cleared
// before extra is read. If the extra data raises, outTokens has already been replaced.
void FormulaToBiff5(const QByteArray& tokens, const QByteArray& extra, const TBiff5FormulaContext& cx,
                    QByteArray& outTokens, QByteArray& outExtra) {
    TConverter converter(true, tokens, cx);
    outTokens = converter.Run();
    outExtra.clear();
    ConvertExtra(true, converter.ExtraKinds, extra, *cx.Text, outExtra);
}

// extraAndMore may hold further data behind the extra data. The result is the number of bytes that
// belonged to this formula, 0 when no token has extra data.
int FormulaToBiff8(const QByteArray& tokens, const QByteArray& extraAndMore, const TBiff5FormulaContext& cx,
                   QByteArray& outTokens, QByteArray& outExtra) {
    TConverter converter(false, tokens, cx);
    outTokens = converter.Run();
    outExtra.clear();
    return ConvertExtra(false, converter.ExtraKinds, extraAndMore, *cx.Text, outExtra);
}
