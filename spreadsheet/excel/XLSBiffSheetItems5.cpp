/*
 * Converts a worksheet's data validations and conditional formats between BIFF record bodies and
 * the Xc12 model, in both directions. The Take functions decode records, add to the model what
 * decodes completely, and pass KeepOnly a flag list that leaves out the records taken; a
 * validation or a whole CONDFMT group that does not decode keeps its records. The Build functions
 * encode the model's items and hand the finished list to SetBuilt in one call, or throw a message
 * naming the sheet and area. Both directions resolve relative references from the first cell of
 * the first area and rely on paired operator tables and the same byte layouts, so a change on one
 * side needs its mirror on the other.
 */
#include "spreadsheet/excel/XLSBiffSheetItems5.h"

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "spreadsheet/model/Xc12DataStyleSheet.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/package/xpgPSmlEnums.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Sheet5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <cmath>
#include <vector>

namespace {

// A bounded reader of one record body; Fail() once anything ran past its end.
class TReader {
public:
    // The reader keeps a reference to the body, not a copy, so the byte array must outlive it.
    explicit TReader(const QByteArray& b) : FB(b) {}
    // Once a read has failed this is false for every later read, so callers can read several
    // fields in a row and test Ok() once at the end; the failed reads give 0 or empty values.
    bool Has(int n) const { return FOk && FAt + n <= FB.size(); }
    int U16() {
        if (!Has(2))
            return Fail(), 0;
        FAt += 2;
        return BodyU16(FB, FAt - 2);
    }
    uint32_t U32() {
        if (!Has(4))
            return Fail(), 0;
        FAt += 4;
        return BodyU32(FB, FAt - 4);
    }
    QByteArray Bytes(int n) {
        // The sign test is needed on its own, because a negative count would pass the bounds check
        // in Has().
        if (n < 0 || !Has(n))
            return Fail(), QByteArray();
        FAt += n;
        return FB.mid(FAt - n, n);
    }
    // A string with a 16-bit count and an option byte (no runs).
    QString String16() {
        // The count is in characters, so a wide string takes twice as many bytes. A failed count
        // read gives 0 and the Has(1) below then fails too.
        const int n = U16();
        if (!Has(1))
            return Fail(), QString();
        const uint8_t opt = uint8_t(FB[FAt++]);
        // These bits announce extra data around the characters, which this reader does not parse;
        // going on would misplace all the fields that follow.
        if (opt & 0x0C)
            return Fail(), QString();
        QString s;
        if (opt & 1) {
            const QByteArray raw = Bytes(2 * n);
            // The length comes from the bytes actually read, so a failed Bytes() gives an empty
            // string and not a read past the buffer.
            s = FromUtf16LEValue(raw.constData(), raw.size() / 2);
        } else {
            s = QString::fromLatin1(Bytes(n));
        }
        // An empty text is written as one NUL.
        return s == QString(QChar(0)) ? QString() : s;
    }
    void Fail() { FOk = false; }
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FAt == FB.size(); }
    int Pos() const { return FAt; }

private:
    const QByteArray& FB;
    int FAt = 0;
    bool FOk = true;
};

// An empty text is written as one NUL.
void PutText16(QByteArray& b, const QString& s) { PutString16(b, s.isEmpty() ? QString(QChar(0)) : s); }

// A list of areas: count, then first row, last row, first column, last column.
bool ReadAreas(TReader& r, TCellAreas& into) {
    const int n = r.U16();
    for (int i = 0; i < n && r.Ok(); ++i) {
        const int r1 = r.U16(), r2 = r.U16(), c1 = r.U16(), c2 = r.U16();
        // Inverted areas and columns beyond the grid are refused. Areas added before the bad one
        // stay in the list, so a caller that gets false has to discard it.
        if (!r.Ok() || r1 > r2 || c1 > c2 || c2 > BiffMaxCol)
            return false;
        // The file stores both rows before both columns, while AddArea takes column and row of one
        // corner and then of the other.
        into.AddArea(c1, r1, c2, r2);
    }
    // A list with a count of 0 is refused as well, since the callers need a first cell as the base
    // of their formulas.
    return r.Ok() && into.Count() > 0;
}

// Writes the layout ReadAreas expects. Coordinates are cut to 16 bits here, so CheckInGrid has to
// pass first, as it does in both callers.
void PutAreas(QByteArray& b, const TCellAreas& areas) {
    Put16(b, uint16_t(areas.Count()));
    for (int i = 0; i < areas.Count(); ++i) {
        const TCellArea* a = areas.GetItems(i);
        for (int v : {a->Row1(), a->Row2(), a->Col1(), a->Col2()})
            Put16(b, uint16_t(v));
    }
}

// The cell relative references of an area list's formulas start from.
void FirstCell(const TCellAreas& areas, int& col, int& row) {
    // Without any area the base falls back to column 0, row 0.
    col = row = 0;
    if (areas.Count() > 0) {
        col = areas.GetItems(0)->Col1();
        row = areas.GetItems(0)->Row1();
    }
}

// Gives an empty string when the areas can be written, else the end of a sentence that the Build
// functions put into their own message.
QString CheckInGrid(const TCellAreas& areas) {
    for (int i = 0; i < areas.Count(); ++i) {
        const TCellArea* a = areas.GetItems(i);
        if (a->Col1() < 0 || a->Row1() < 0 || a->Col2() > BiffMaxCol || a->Row2() > BiffMaxRow)
            return QStringLiteral("lies outside an .xls sheet");
    }
    return areas.Count() == 0 ? QStringLiteral("has no area") : QString();
}

// A list of values in one string token: "a,b,c" with NUL separators.
bool ListTokenText(const QByteArray& tokens, QString& text) {
    if (tokens.size() < 3 || uint8_t(tokens[0]) != TPtg::Str)
        return false;
    const int n = uint8_t(tokens[1]);
    const bool wide = uint8_t(tokens[2]) & 1;
    // The string has to be the whole formula. Five narrow characters such as a, NUL, b, NUL, c
    // need exactly 3 + 5 = 8 bytes, the same text wide 3 + 10 = 13; any other size means more
    // tokens follow or the data is cut short.
    if (tokens.size() != 3 + n * (wide ? 2 : 1))
        return false;
    QString s = wide ? FromUtf16LEValue(tokens.constData() + 3, n) : QString::fromLatin1(tokens.constData() + 3, n);
    s.replace(QChar(0), QLatin1Char(','));
    text = QLatin1Char('"') + s + QLatin1Char('"');
    return true;
}

// The reverse of ListTokenText. The argument must carry its two quotes, as they are cut off
// unseen; ValidationBody checks for them before it calls this.
QByteArray ListToken(const QString& quoted) {
    QString s = quoted.mid(1, quoted.size() - 2);
    s.replace(QLatin1Char(','), QChar(0));
    // The token holds its character count in a single byte, so 255 is the most it can express.
    if (s.size() > 255)
        throw Exception(QStringLiteral("its list of values is longer than 255 characters"));
    QByteArray t;
    Put8(t, TPtg::Str);
    PutString8(t, s);
    return t;
}

// A formula that is one reference (or name) holds it in the reference class,
// as validation lists and rule formulas do in files.
QByteArray AsReference(QByteArray tokens) {
    if (tokens.isEmpty())
        return tokens;
    const uint8_t ptg = uint8_t(tokens[0]);
    // The low five bits tell the kind of token and the bits above them its class, so one table
    // entry covers all the classes of a token.
    const uint8_t base = ptg & 0x1F;
    // Pairs of token kind and full token length, the leading token byte included.
    static const int sizes[][2] = {{0x03, 5}, {0x04, 5}, {0x05, 9}, {0x19, 7}, {0x1A, 7}, {0x1B, 11}};
    // Tokens below 0x20 carry no class and are left alone.
    if (ptg < 0x20)
        return tokens;
    // The length must match exactly, which proves that the token is the whole formula; references
    // inside a longer expression keep their class. For example, 0x44 in a formula of 5 bytes has
    // base 0x04 and becomes 0x24.
    for (const auto& [b, size] : sizes)
        if (base == b && tokens.size() == size) {
            tokens[0] = char(0x20 | base);
            break;
        }
    return tokens;
}

// Validation operators: the file's between, not between, equal, not equal,
// greater, less, greater or equal, less or equal, and the model's order.
const uint8_t DvFileToModel[8] = {0, 1, 2, 3, 6, 4, 7, 5};
// The inverse of DvFileToModel: file value 4 (greater) becomes 6 in the model, and entry 6 here
// gives 4 again. Change the two tables together.
const uint8_t DvModelToFile[8] = {0, 1, 2, 3, 5, 7, 4, 6};

bool ValidationFromBody(const QByteArray& body, TXc12DataValidation& v, const TXLSBiffFormulas& formulas) {
    TReader r(body);
    const uint32_t flags = r.U32();
    // The flag word packs the type in bits 0 to 3, the error style in 4 to 6, the input mode in 10
    // to 17 and the operator in 20 to 23, with single switches between them. ValidationBody
    // assembles the same layout.
    v.Type = uint8_t(flags & 0x0F);
    v.ErrorStyle = uint8_t((flags >> 4) & 7);
    const bool literalList = flags & 0x80;
    v.AllowBlank = flags & 0x100;
    v.ShowDropDown = flags & 0x200;
    v.ImeMode = uint8_t((flags >> 10) & 0xFF);
    v.ShowInputMessage = flags & 0x40000;
    v.ShowErrorMessage = flags & 0x80000;
    v.Operator = uint8_t((flags >> 20) & 0x0F);
    // The operator field can hold up to 15 but the table has 8 entries, so this test must come
    // before the lookup.
    if (v.Type > 7 || v.ErrorStyle > 2 || v.Operator > 7)
        return false;
    v.Operator = DvFileToModel[v.Operator];
    v.PromptTitle = r.String16();
    v.ErrorTitle = r.String16();
    v.Prompt = r.String16();
    v.Error = r.String16();
    // The formulas precede the areas in the record, yet their relative references need the first
    // cell. The tokens are therefore kept raw here and turned into text once the areas are read.
    QByteArray tokens[2];
    for (QByteArray& t : tokens) {
        const int cce = r.U16();
        r.U16();
        t = r.Bytes(cce);
    }
    if (!r.Ok() || !ReadAreas(r, v.Sqref))
        return false;
    int col = 0, row = 0;
    FirstCell(v.Sqref, col, row);
    QString text[2];
    for (int i = 0; i < 2; ++i) {
        if (tokens[i].isEmpty())
            continue;
        // Only the first formula can be a literal list. It is decoded here because its NUL
        // separators have to become commas.
        if (i == 0 && literalList) {
            if (!ListTokenText(tokens[i], text[i]))
                return false;
            continue;
        }
        text[i] = formulas.Text(tokens[i], col, row);
    }
    v.Formula1 = text[0];
    // Presence follows from the tokens and not from the text.
    v.HasFormula1 = !tokens[0].isEmpty();
    v.Formula2 = text[1];
    v.HasFormula2 = !tokens[1].isEmpty();
    return true;
}

QByteArray ValidationBody(const TXc12DataValidation& v, const TXLSBiffFormulas& formulas) {
    // Besides refusing unknown values, this keeps the operator within the 8 entries of
    // DvModelToFile and the type and style within their bit fields.
    if (v.Type > 7 || v.ErrorStyle > 2 || v.Operator > 7)
        throw Exception(QStringLiteral("has a type, style or comparison an .xls workbook does not know"));
    const QString where = CheckInGrid(v.Sqref);
    if (!where.isEmpty())
        throw Exception(where);
    // The length test stops a lone quote from counting as both the opening and the closing one.
    const bool literalList = v.Type == 3 && v.HasFormula1 && v.Formula1.size() >= 2 &&
                             v.Formula1.startsWith(QLatin1Char('"')) && v.Formula1.endsWith(QLatin1Char('"'));
    const uint32_t flags = uint32_t(v.Type) | (uint32_t(v.ErrorStyle) << 4) | (literalList ? 0x80u : 0u) |
                           (v.AllowBlank ? 0x100u : 0u) | (v.ShowDropDown ? 0x200u : 0u) | (uint32_t(v.ImeMode) << 10) |
                           (v.ShowInputMessage ? 0x40000u : 0u) | (v.ShowErrorMessage ? 0x80000u : 0u) |
                           (uint32_t(DvModelToFile[v.Operator]) << 20);
    QByteArray b;
    Put32(b, flags);
    // Titles are cut to 32 characters and messages to 255 without an error, unlike the formulas,
    // where a list that is too long throws.
    PutText16(b, v.PromptTitle.left(32));
    PutText16(b, v.ErrorTitle.left(32));
    PutText16(b, v.Prompt.left(255));
    PutText16(b, v.Error.left(255));
    int col = 0, row = 0;
    FirstCell(v.Sqref, col, row);
    const QString text[2] = {v.HasFormula1 ? v.Formula1 : QString(), v.HasFormula2 ? v.Formula2 : QString()};
    for (int i = 0; i < 2; ++i) {
        QByteArray tokens;
        if (i == 0 && literalList)
            tokens = ListToken(text[i]);
        else if (!text[i].isEmpty())
            tokens = AsReference(formulas.Tokens(text[i], col, row));
        // A missing formula is written as size 0 with no tokens, which reads back as HasFormula1
        // or HasFormula2 being false.
        Put16(b, uint16_t(tokens.size()));
        Put16(b, 0);
        b += tokens;
    }
    PutAreas(b, v.Sqref);
    return b;
}

// ---------------------------------------------------------------- conditional formats

// Rule comparisons: the file's between, not between, equal, not equal,
// greater, less, greater or equal, less or equal (1 to 8), and the model's.
const uint8_t CfFileToModel[9] = {255, 6, 7, 2, 3, 5, 0, 4, 1};
// The inverse of CfFileToModel. File values start at 1, so entry 0 of that table is only a filler;
// file value 5 (greater) maps to 5, and file value 1 (between) to 6 and back.
const uint8_t CfModelToFile[8] = {6, 8, 3, 4, 7, 5, 1, 2};

constexpr uint32_t CfFontBlock = 0x04000000;
constexpr uint32_t CfPatternBlock = 0x20000000;
// In the three Kept flags a set bit means that the rule leaves this part of the cell's own fill
// unchanged, so a given part has its bit cleared.
constexpr uint32_t CfPatternStyleKept = 0x00010000;
constexpr uint32_t CfPatternColorKept = 0x00020000;
constexpr uint32_t CfPatternBackKept = 0x00040000;
constexpr int CfFontSize = 118;

// Palette entries and Xc12ColorToRGB hold colours as 0xBBGGRR.
TXc12Color PaletteColor(const TXc12DataStyleSheet& styles, int index) {
    const uint32_t bgr = styles.IndexedColor(index);
    TXc12Color c;
    // Red and blue trade places and the alpha is set to opaque: the palette value 0x0000FF becomes
    // 0xFFFF0000.
    MakeXc12ColorRGB(c, 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
    return c;
}

// The palette index of a format's colour: an indexed colour's own, else the nearest entry.
int FormatPaletteIndex(const TXc12DataStyleSheet& styles, const TXc12Color& c) {
    // Indexed colours from 64 up do not fit the palette written here and are matched by their RGB
    // value instead.
    if (c.Kind == 1 && c.Index < 64)
        return c.Index;
    return NearestPaletteIndex(styles, Xc12ColorToRGB(c) & 0xFFFFFF);
}

// A CF rule's format as a differential format; false when it has parts the
// model's format is not given here (borders, number formats, alignment,
// protection, escapement).
bool FormatFromCf(const QByteArray& body, uint32_t flags, int& at, TXc12DXF& dxf, const TXc12DataStyleSheet& styles) {
    // The low 22 bits are accepted whatever they hold. Any bit above them other than the font and
    // pattern blocks announces data this function can not step over, so the format is refused.
    if (flags & ~(0x003FFFFFu | CfFontBlock | CfPatternBlock))
        return false;
    if (flags & CfFontBlock) {
        // The whole block is checked once, so the fixed offsets below need no tests of their own.
        // On return "at" has moved past the blocks read, which tells the caller where the formulas
        // start.
        if (at + CfFontSize > body.size())
            return false;
        const uint32_t height = BodyU32(body, at + 64);
        const uint32_t options = BodyU32(body, at + 68);
        const int weight = BodyU16(body, at + 72);
        const int escapement = BodyU16(body, at + 74);
        const uint8_t underline = uint8_t(body[at + 76]);
        const uint32_t color = BodyU32(body, at + 80);
        const uint32_t kept = BodyU32(body, at + 88);
        const bool escapementKept = BodyU32(body, at + 92) != 0, underlineKept = BodyU32(body, at + 96) != 0;
        if (!escapementKept && escapement != 0)
            return false;
        TXc12Font* font = dxf.CreateFont();
        uint8_t style = 0, given = 0;
        // Bit 0x02 covers weight and italic together, so the two are either both given or both
        // left alone. "given" records which styles the rule sets, so that an explicit "not bold"
        // differs from saying nothing.
        if (!(kept & 0x02)) {
            style |= uint8_t((weight >= 600 ? xfsBold : 0) | ((options & 0x02) ? xfsItalic : 0));
            given |= xfsBold | xfsItalic;
        }
        if (!(kept & 0x80)) {
            style |= uint8_t((options & 0x80) ? xfsStrikeOut : 0);
            given |= xfsStrikeOut;
        }
        font->SetStyle(TXc12FontStyle(style));
        dxf.SetFontStyleGiven(given);
        // Heights are in twentieths of a point, so 210 gives 10.5. All bits set means that no size
        // is given.
        if (height != 0xFFFFFFFFu && height > 0 && height < 8192)
            font->SetSize(height / 20.0);
        if (!underlineKept) {
            if (underline > 2 && underline != 0x21 && underline != 0x22)
                return false;
            font->SetUnderline(underline == 1      ? xulSingle
                               : underline == 2    ? xulDouble
                               : underline == 0x21 ? xulSingleAccount
                               : underline == 0x22 ? xulDoubleAccount
                                                   : xulNone);
        }
        if (color != 0xFFFFFFFFu && color < 64)
            font->SetColor(PaletteColor(styles, int(color)));
        at += CfFontSize;
    }
    if (flags & CfPatternBlock) {
        if (at + 4 > body.size())
            return false;
        // The pattern sits in the top six bits of its word. The colours share the next word,
        // foreground in the low seven bits and background in the seven above: 1674 is 10 + 13 *
        // 128, foreground 10 and background 13.
        const int pattern = BodyU16(body, at) >> 10;
        const int colors = BodyU16(body, at + 2);
        TXc12Fill* fill = dxf.CreateFill();
        if (!(flags & CfPatternStyleKept))
            fill->SetPatternType(TXc12FillPattern(std::min(pattern, 18)));
        else
            dxf.SetFillPatternGiven(false);
        // Index values of 64 and up are not palette entries here; the fill then keeps the colour
        // it was created with.
        if (!(flags & CfPatternColorKept) && (colors & 0x7F) < 64)
            fill->SetFgColor(PaletteColor(styles, colors & 0x7F));
        if (!(flags & CfPatternBackKept) && ((colors >> 7) & 0x7F) < 64)
            fill->SetBgColor(PaletteColor(styles, (colors >> 7) & 0x7F));
        at += 4;
    }
    return true;
}

// The option flags and format blocks of a CF record for a differential format.
QByteArray CfFormat(const TXc12DXF* dxf, const TXc12DataStyleSheet& styles, uint32_t& flags) {
    // Starts with every attribute marked as kept; the code below clears the bits of what the
    // format gives. Without a format the flags stay like this and no block follows, so such a rule
    // changes nothing.
    flags = 0x003FFFFF;
    QByteArray blocks;
    if (!dxf)
        return blocks;
    // These parts are refused, not dropped, so that a saved workbook does not lose formatting
    // unnoticed. The message is a fragment which the caller completes.
    if (dxf->GetNumberFormat() || dxf->GetAlignment() || dxf->HasProtection())
        throw Exception(QStringLiteral("has a number format, alignment or protection in its format"));
    if (const TXc12Border* border = dxf->GetBorder(); border && dxf->GetBorderSidesGiven())
        throw Exception(QStringLiteral("has borders in its format"));
    if (const TXc12Font* font = dxf->GetFont()) {
        flags |= CfFontBlock;
        QByteArray f(CfFontSize, '\0');
        auto put32 = [&f](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        const uint8_t given = dxf->GetFontStyleGiven();
        const uint8_t style = font->GetStyle();
        // The size goes back to twentieths of a point, rounded so that 10.5 gives exactly 210.
        put32(64, font->GetSize() > 0 ? uint32_t(std::lround(font->GetSize() * 20)) : 0xFFFFFFFFu);
        put32(68, ((style & xfsItalic) ? 0x02u : 0u) | ((style & xfsStrikeOut) ? 0x80u : 0u));
        // Together the two bytes hold the weight, low byte first: 0x02BC is 700 for bold and
        // 0x0190 is 400 for normal. FormatFromCf takes 600 and up as bold.
        f[72] = char((style & xfsBold) ? 0xBC : 0x90);
        f[73] = char((style & xfsBold) ? 0x02 : 0x01);
        const uint8_t ul = font->GetUnderline();
        f[76] = char(ul == xulSingle          ? 1
                     : ul == xulDouble        ? 2
                     : ul == xulSingleAccount ? 0x21
                     : ul == xulDoubleAccount ? 0x22
                                              : 0);
        const TXc12Color c = font->GetColor();
        put32(80, c.Kind == 1 || c.Kind == 2 ? uint32_t(FormatPaletteIndex(styles, c)) : 0xFFFFFFFFu);
        // The kept bits are the opposite of "given": 0x02 is set when neither bold nor italic is
        // given, 0x80 when strikeout is not.
        put32(88, 0x18u | ((given & (xfsBold | xfsItalic)) ? 0u : 0x02u) | ((given & xfsStrikeOut) ? 0u : 0x80u));
        // Escapement is always marked as kept, and an underline of none is written as kept too.
        put32(92, 1);
        put32(96, ul == xulNone ? 1 : 0);
        f[116] = 1;
        blocks += f;
    }
    if (const TXc12Fill* fill = dxf->GetFill()) {
        // Bits set in flags mark what the format leaves as it is.
        flags |= CfPatternBlock;
        const TXc12Color fg = fill->GetFgColor(), bg = fill->GetBgColor();
        const bool hasFg = fg.Kind == 1 || fg.Kind == 2, hasBg = bg.Kind == 1 || bg.Kind == 2;
        uint16_t pattern = 0, colors = 0;
        if (dxf->GetFillPatternGiven()) {
            flags &= ~CfPatternStyleKept;
            pattern = uint16_t(std::min<int>(fill->GetPatternType(), 18) << 10);
        }
        if (hasFg) {
            flags &= ~CfPatternColorKept;
            colors |= uint16_t(FormatPaletteIndex(styles, fg) & 0x7F);
        }
        // A solid fill shows its background colour; one given a single colour shows that.
        if (hasBg || hasFg) {
            // With only a foreground of index 10, both fields get it: 10 + 10 * 128 = 1290.
            flags &= ~CfPatternBackKept;
            colors |= uint16_t((FormatPaletteIndex(styles, hasBg ? bg : fg) & 0x7F) << 7);
        }
        Put16(blocks, pattern);
        Put16(blocks, colors);
    }
    return blocks;
}

}  // namespace

void TakeBiffValidations(TDataValidations& records, TXc12DataWorksheet& ws, const TXLSBiffFormulas& formulas) {
    TBaseRecordStorage& list = records.Records();
    // Records are only marked during the loop and removed at the end, so the index i stays valid
    // throughout.
    std::vector<bool> keep(size_t(list.Count()), true);
    bool taken = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TBiffRecord* r = list.GetItems(i);
        // A record followed by CONTINUE has the rest of its body there, so its own body would
        // decode as cut short; it stays a record.
        const bool continued = i + 1 < list.Count() && list.GetItems(i + 1)->Id == ridCONTINUE;
        if (r->Id != ridDV || continued || !records.IsHeld(i))
            continue;
        TXc12DataValidation* v = ws.DataValidations().Add();
        bool ok = false;
        try {
            ok = ValidationFromBody(r->Body, *v, formulas);
        } catch (const Exception&) {
            ok = false;
        }
        if (!ok) {
            // The item was added before decoding and may be half filled, so a failure has to take
            // it out again.
            ws.DataValidations().Delete(ws.DataValidations().Count() - 1);
            continue;
        }
        keep[size_t(i)] = false;
        taken = true;
    }
    if (taken)
        records.KeepOnly(keep);
}

namespace {

// One group of a sheet's conditional formats: its CONDFMT record (at first)
// and the CF records up to the next CONDFMT (end), as model items with the
// rules' formats; false when any of it is not held by the model.
bool ReadCondFmtGroup(const TConditionalFormats& records, int first, int end, const TXc12DataStyleSheet& styles,
                      const TXLSBiffFormulas& formulas, TXc12ConditionalFormatting& cf,
                      std::vector<std::unique_ptr<TXc12DXF>>& formats) {
    const TBaseRecordStorage& list = records.Records();
    TReader head(list.GetItems(first)->Body);
    // The announced number of rules must match the records found up to the next CONDFMT, otherwise
    // the grouping can not be relied on.
    const int announced = head.U16();
    head.U16();
    // The eight bytes are the range enclosing all areas. It follows from the area list, so it is
    // skipped here and computed anew on writing.
    head.Bytes(8);
    if (!head.Ok() || !ReadAreas(head, cf.Sqref) || announced != end - first - 1)
        return false;
    int col = 0, row = 0;
    FirstCell(cf.Sqref, col, row);
    for (int k = first + 1; k < end; ++k) {
        // A single foreign or continued record rejects the whole group, since its rules belong
        // together.
        const TBiffRecord* r = list.GetItems(k);
        if (r->Id != ridCF || !records.IsHeld(k))
            return false;
        const QByteArray& b = r->Body;
        if (b.size() < 12)
            return false;
        const uint8_t type = uint8_t(b[0]), op = uint8_t(b[1]);
        const int cce1 = BodyU16(b, 2), cce2 = BodyU16(b, 4);
        const uint32_t flags = BodyU32(b, 6);
        // The comparison must be 1 to 8 before it indexes CfFileToModel. For expression rules it
        // has no meaning and is not tested.
        if ((type != 1 && type != 2) || (type == 1 && (op < 1 || op > 8)))
            return false;
        int at = 12;
        auto dxf = std::make_unique<TXc12DXF>();
        // Header, format blocks and both formulas must fill the body exactly. With a font block
        // and one formula of 5 bytes that is 12 + 118 + 5 = 135; any difference means something
        // was not understood.
        if (!FormatFromCf(b, flags, at, *dxf, styles) || at + cce1 + cce2 != b.size())
            return false;
        TXc12CfRule* rule = cf.CfRules.Add();
        rule->Clear();
        rule->Type = type == 1 ? 1 : 0;  // cellIs, expression
        rule->Operator = type == 1 ? CfFileToModel[op] : 255;
        int n = 0;
        if (cce1)
            rule->SetFormulas(n++, formulas.Text(b.mid(at, cce1), col, row));
        if (cce2)
            rule->SetFormulas(n++, formulas.Text(b.mid(at + cce1, cce2), col, row));
        // Pushed once per rule, so formats[k] belongs to CfRules item k; AddCondFmtGroup depends
        // on this pairing.
        formats.push_back(std::move(dxf));
    }
    return true;
}

// A group read into the sheet's conditional formats, its rules after every
// rule there in priority, their formats into the differential formats.
void AddCondFmtGroup(TXc12DataWorksheet& ws, TXc12DataStyleSheet& styles, const TXc12ConditionalFormatting& cf,
                     const std::vector<std::unique_ptr<TXc12DXF>>& formats) {
    TXc12ConditionalFormatting* target = ws.ConditionalFormats().Add();
    target->Clear();
    for (int a = 0; a < cf.Sqref.Count(); ++a)
        target->Sqref.AddAreaRec(cf.Sqref.GetItems(a)->GetRec());
    // Looks for the highest priority on the sheet. If it is 4, the new rules get 5, 6 and so on in
    // record order, which keeps them behind the rules already there.
    int priority = 0;
    for (int s = 0; s < ws.ConditionalFormats().Count(); ++s)
        for (int k = 0; k < ws.ConditionalFormats().GetItems(s)->CfRules.Count(); ++k)
            priority = std::max(priority, ws.ConditionalFormats().GetItems(s)->CfRules.GetItems(k)->Priority);
    for (int k = 0; k < cf.CfRules.Count(); ++k) {
        const TXc12CfRule* from = cf.CfRules.GetItems(k);
        TXc12CfRule* rule = target->CfRules.Add();
        rule->Clear();
        rule->Type = from->Type;
        rule->Operator = from->Operator;
        for (int f = 0; f < from->FormulaCount(); ++f)
            rule->SetFormulas(f, from->GetFormulas(f));
        rule->Priority = ++priority;
        // Each rule gets a differential format of its own, even an empty one, and points to it by
        // its index at the end of the list.
        TXc12DXF* dxf = styles.DXFs().Add();
        if (TXc12Font* font = formats[size_t(k)]->GetFont()) {
            TXc12Font* to = dxf->CreateFont();
            to->SetStyle(font->GetStyle());
            to->SetColor(font->GetColor());
            to->SetUnderline(font->GetUnderline());
            if (font->GetSize() > 0)
                to->SetSize(font->GetSize());
            dxf->SetFontStyleGiven(formats[size_t(k)]->GetFontStyleGiven());
        }
        if (TXc12Fill* fill = formats[size_t(k)]->GetFill()) {
            TXc12Fill* to = dxf->CreateFill();
            to->SetPatternType(fill->GetPatternType());
            to->SetFgColor(fill->GetFgColor());
            to->SetBgColor(fill->GetBgColor());
            dxf->SetFillPatternGiven(formats[size_t(k)]->GetFillPatternGiven());
        }
        rule->DxfId = styles.DXFs().Count() - 1;
    }
}

}  // namespace

void TakeBiffConditionalFormats(TConditionalFormats& records, TXc12DataWorksheet& ws, TXc12DataStyleSheet& styles,
                                const TXLSBiffFormulas& formulas) {
    TBaseRecordStorage& list = records.Records();
    std::vector<bool> keep(size_t(list.Count()), true);
    bool taken = false;
    for (int i = 0; i < list.Count();) {
        if (list.GetItems(i)->Id != ridCONDFMT) {
            ++i;
            continue;
        }
        // A group runs from its CONDFMT to the next one or to the end of the list.
        int end = i + 1;
        while (end < list.Count() && list.GetItems(end)->Id != ridCONDFMT)
            ++end;
        // The group as model items, or nothing of it.
        TXc12ConditionalFormatting cf;
        // The group is decoded into these local items first, so a failure or exception halfway
        // leaves the sheet and the style sheet untouched.
        std::vector<std::unique_ptr<TXc12DXF>> formats;
        bool ok = false;
        try {
            ok = ReadCondFmtGroup(records, i, end, styles, formulas, cf, formats);
        } catch (const Exception&) {
            ok = false;
        }
        // A group without rules is not taken and keeps its CONDFMT record.
        if (ok && !formats.empty()) {
            AddCondFmtGroup(ws, styles, cf, formats);
            for (int k = i; k < end; ++k)
                keep[size_t(k)] = false;
            taken = true;
        }
        i = end;
    }
    if (taken)
        records.KeepOnly(keep);
}

void BuildBiffValidations(TDataValidations& records, TXc12DataWorksheet& ws, const TXLSBiffFormulas& formulas) {
    // Bodies are collected here first; if one validation throws, SetBuilt is not reached.
    std::vector<std::pair<uint16_t, QByteArray>> built;
    for (int i = 0; i < ws.DataValidations().Count(); ++i) {
        const TXc12DataValidation& v = *ws.DataValidations().GetItems(i);
        try {
            built.emplace_back(ridDV, ValidationBody(v, formulas));
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("The data validation on %1 of sheet \"%2\" can not be written to an .xls "
                                           "workbook: %3")
                                .arg(v.Sqref.GetAsText(), ws.Name, e.Message()));
        }
    }
    records.SetBuilt(built);
}

void BuildBiffConditionalFormats(TConditionalFormats& records, TXc12DataWorksheet& ws, TXc12DataStyleSheet& styles,
                                 const TXLSBiffFormulas& formulas) {
    std::vector<std::pair<uint16_t, QByteArray>> built;
    // Counts CONDFMT records across the whole sheet, not per format, so that their identifiers
    // differ.
    int id = 0;
    for (int i = 0; i < ws.ConditionalFormats().Count(); ++i) {
        const TXc12ConditionalFormatting& cf = *ws.ConditionalFormats().GetItems(i);
        const QString area = cf.Sqref.GetAsText();
        // Always throws. The checks below rely on this and go on as if the tested condition can
        // not hold.
        auto fail = [&](const QString& why) {
            throw Exception(QStringLiteral("The conditional format on %1 of sheet \"%2\" can not be written to an .xls "
                                           "workbook: %3; save it as .xlsx")
                                .arg(area, ws.Name, why));
        };
        const QString where = CheckInGrid(cf.Sqref);
        if (!where.isEmpty())
            fail(where);
        if (cf.CfRules.Count() == 0)
            continue;
        int col = 0, row = 0;
        FirstCell(cf.Sqref, col, row);
        // Rules in priority order, three to a CONDFMT.
        std::vector<const TXc12CfRule*> rules;
        for (int k = 0; k < cf.CfRules.Count(); ++k)
            rules.push_back(cf.CfRules.GetItems(k));
        // The records written here hold no priority number; the order of the rules carries it. The
        // sort is stable, so rules of equal priority keep their order in the model.
        std::stable_sort(rules.begin(), rules.end(),
                         [](const TXc12CfRule* a, const TXc12CfRule* b) { return a->Priority < b->Priority; });
        std::vector<QByteArray> bodies;
        for (const TXc12CfRule* r : rules) {
            if (r->Type > 1) {
                const TXPGEnumDef& kinds = kSmlEnumDefs[int(TSmlEnum::ST_CfType)];
                const QString kind =
                    r->Type < kinds.Count ? QLatin1String(kinds.Members[r->Type]) : QString::number(r->Type);
                fail(QStringLiteral("its rule of kind %1 is not held by .xls rules").arg(kind));
            }
            if (r->Type == 1 && r->Operator > 7)
                fail(QStringLiteral("a rule compares by an operator .xls rules do not know"));
            // An index outside the list counts as no format, and the rule is written without
            // format blocks.
            const TXc12DXF* dxf =
                r->DxfId >= 0 && r->DxfId < styles.DXFs().Count() ? styles.DXFs().GetItems(r->DxfId) : nullptr;
            uint32_t flags = 0;
            QByteArray blocks;
            QByteArray tokens[2];
            try {
                blocks = CfFormat(dxf, styles, flags);
                const int n = std::min(r->FormulaCount(), 2);
                for (int f = 0; f < n; ++f)
                    tokens[f] = AsReference(formulas.Tokens(r->GetFormulas(f), col, row));
            } catch (const Exception& e) {
                // Messages from CfFormat and from the formula conversion are turned into one that
                // names the area and the sheet.
                fail(QStringLiteral("a rule %1").arg(e.Message()));
            }
            if (tokens[0].isEmpty())
                fail(QStringLiteral("a rule has no formula"));
            QByteArray b;
            // The header takes 1 + 1 + 2 + 2 + 4 + 2 = 12 bytes, the offset at which
            // ReadCondFmtGroup expects the format blocks.
            Put8(b, r->Type == 1 ? 1 : 2);
            Put8(b, r->Type == 1 ? CfModelToFile[r->Operator] : 0);
            Put16(b, uint16_t(tokens[0].size()));
            Put16(b, uint16_t(tokens[1].size()));
            Put32(b, flags);
            Put16(b, 0);
            b += blocks;
            b += tokens[0];
            b += tokens[1];
            bodies.push_back(b);
        }
        // The bounds start inverted, so the first area replaces them all; CheckInGrid has already
        // made sure there is at least one.
        int c1 = BiffMaxCol, r1 = BiffMaxRow, c2 = 0, r2 = 0;
        for (int a = 0; a < cf.Sqref.Count(); ++a) {
            const TCellArea* x = cf.Sqref.GetItems(a);
            c1 = std::min(c1, x->Col1());
            r1 = std::min(r1, x->Row1());
            c2 = std::max(c2, x->Col2());
            r2 = std::max(r2, x->Row2());
        }
        // Seven rules give three CONDFMT records with 3, 3 and 1 rules, each repeating the same
        // areas. Read back, they become three separate conditional formats with rising priorities.
        for (size_t from = 0; from < bodies.size(); from += 3) {
            const size_t n = std::min<size_t>(3, bodies.size() - from);
            QByteArray head;
            Put16(head, uint16_t(n));
            // The identifier sits above the lowest bit, which is always set: the first record gets
            // 3, the second 5.
            Put16(head, uint16_t((++id << 1) | 1));
            for (int v : {r1, r2, c1, c2})
                Put16(head, uint16_t(v));
            PutAreas(head, cf.Sqref);
            built.emplace_back(ridCONDFMT, head);
            for (size_t k = from; k < from + n; ++k)
                built.emplace_back(ridCF, bodies[k]);
        }
    }
    records.SetBuilt(built);
}
