/*
 * Converts colours to plain RGB, cell references to zero-based columns and rows and back, and
 * error values to their texts and back. A theme tint goes through RGBToHSL, changes the lightness
 * and returns through HSLToRGB. The reference parsers report bad text by returning false and may
 * have written some outputs by then. AreaStrToColRows combines the cell, column and row parsers,
 * and AreaStrToCellArea wraps it. No function keeps state between calls.
 */
#include "spreadsheet/model/Xc12ModelUtils.h"

#include <cmath>

namespace Xc12ModelUtils {

void RaiseXc12(const QString& message) { throw Exception(message); }

namespace {

// Swaps the outer bytes, so the tables can be written as RRGGBB: 0x1F497D becomes 0x7D491F.
constexpr uint32_t Rgb(uint32_t rrggbb) {
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

}  // namespace

// The default indexed colours, red in the low byte; 0 to 7 are the eight basic
// colours and 8 to 63 the default palette, 64 and 65 the system colours.
const uint32_t Xc12IndexedPalette[66] = {
    Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFF00), Rgb(0xFF00FF),
    Rgb(0x00FFFF), Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFF00),
    Rgb(0xFF00FF), Rgb(0x00FFFF), Rgb(0x800000), Rgb(0x008000), Rgb(0x000080), Rgb(0x808000), Rgb(0x800080),
    Rgb(0x008080), Rgb(0xC0C0C0), Rgb(0x808080), Rgb(0x9999FF), Rgb(0x993366), Rgb(0xFFFFCC), Rgb(0xCCFFFF),
    Rgb(0x660066), Rgb(0xFF8080), Rgb(0x0066CC), Rgb(0xCCCCFF), Rgb(0x000080), Rgb(0xFF00FF), Rgb(0xFFFF00),
    Rgb(0x00FFFF), Rgb(0x800080), Rgb(0x800000), Rgb(0x008080), Rgb(0x0000FF), Rgb(0x00CCFF), Rgb(0xCCFFFF),
    Rgb(0xCCFFCC), Rgb(0xFFFF99), Rgb(0x99CCFF), Rgb(0xFF99CC), Rgb(0xCC99FF), Rgb(0xFFCC99), Rgb(0x3366FF),
    Rgb(0x33CCCC), Rgb(0x99CC00), Rgb(0xFFCC00), Rgb(0xFF9900), Rgb(0xFF6600), Rgb(0x666699), Rgb(0x969696),
    Rgb(0x003366), Rgb(0x339966), Rgb(0x003300), Rgb(0x333300), Rgb(0x993300), Rgb(0x993366), Rgb(0x333399),
    Rgb(0x333333), 0x0F000000,    0x0F000000};

// Red is in the low byte here too. Xc12ColorToRGB checks the index against 12, so that limit and
// this length change together.
const uint32_t Xc12ThemeColors[13] = {Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xEEECE1), Rgb(0x1F497D), Rgb(0x4F81BD),
                                      Rgb(0xC0504D), Rgb(0x9BBB59), Rgb(0x8064A2), Rgb(0x4BACC6), Rgb(0xF79646),
                                      Rgb(0x0000FF), Rgb(0x800080), Rgb(0x7F7F7F)};

// The outputs come in the order hue, lightness, saturation, each scaled to a byte. Greys keep hue
// and saturation 0, which also avoids dividing by zero.
void RGBToHSL(uint32_t color, uint8_t& h, uint8_t& l, uint8_t& s) {
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const int L = (mx + mn) / 2;
    int H = 0, S = 0;
    if (mx != mn) {
        const int d = mx - mn;
        S = L < 128 ? (d * 256) / (mx + mn) : (d * 256) / (512 - mx - mn);
        // Full saturation works out as 256, which a byte cannot hold: pure red gives 255 * 256 /
        // 255.
        S = std::min(S, 255);
        if (r == mx)
            H = ((g - b) * 256) / d;
        else if (g == mx)
            H = ((b - r) * 256) / d + 512;
        else
            H = ((r - g) * 256) / d + 1024;
        H = H / 6;
    }
    // The hue is negative when red is largest and blue exceeds green: magenta gives -256 / 6 =
    // -42, which the mask wraps to 214.
    h = static_cast<uint8_t>(H & 0xFF);
    l = static_cast<uint8_t>(L);
    s = static_cast<uint8_t>(S);
}

// Reverses RGBToHSL up to integer rounding: pure red becomes hue 0, lightness 127, saturation 255
// and comes back as 253, 1, 1.
uint32_t HSLToRGB(uint8_t h, uint8_t l, uint8_t s) {
    int r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        const int L = l, S = s;
        const int m2 = L < 128 ? (L * (S + 256)) / 256 : L + S - (L * S) / 256;
        const int m1 = 2 * L - m2;
        const int k = (m2 - m1) * 6;
        // The level of one channel by its place on the hue circle: rising from m1 below 43, m2 up
        // to 127, falling up to 170, then m1. The calls below sit 85 apart, a third of the circle,
        // hence the wrap.
        auto channel = [&](int a) {
            if (a < 0)
                a += 256;
            if (a > 256)
                a -= 256;
            int v;
            if (a < 43)
                v = m1 + (k * a) / 256;
            else if (a < 128)
                v = m2;
            else if (a < 171)
                v = m1 + (k * (170 - a)) / 256;
            else
                v = m1;
            return std::min(std::max(v, 0), 255);
        };
        r = channel(h + 85);
        g = channel(h);
        b = channel(h - 85);
    }
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// The result has red in the low byte and does not depend on the stored Value. Automatic and
// unknown kinds, and indexes outside the tables, give 0, which is black.
uint32_t Xc12ColorToRGB(const TXc12Color& color) {
    switch (color.Kind) {
    case 1: return color.Index < 66 ? Xc12IndexedPalette[color.Index] : 0;
    case 2: {
        const uint32_t v = color.ARGB & 0xFFFFFF;
        return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    case 3: {
        if (color.Index > 12)
            return 0;
        const uint32_t base = Xc12ThemeColors[color.Index];
        // Returned directly, because the trip through HSL can shift the channels by rounding.
        if (color.Tint == 0.0)
            return base;
        uint8_t h, l, s;
        RGBToHSL(base, h, l, s);
        // A positive tint moves the lightness towards 255, a negative one towards 0: 100 becomes
        // 162 with tint 0.4 and 75 with -0.25.
        double nl;
        if (color.Tint > 0)
            nl = std::nearbyint(l * (1 - color.Tint) - (1 - color.Tint) * 255 + 255);
        else
            nl = std::nearbyint(l * (1 + color.Tint));
        // A tint outside -1 to 1 can leave the byte range, and converting such a double to uint8_t
        // is undefined.
        nl = std::min(std::max(nl, 0.0), 255.0);
        return HSLToRGB(h, static_cast<uint8_t>(nl), s);
    }
    default: return 0;
    }
}

void MakeXc12ColorAuto(TXc12Color& color, uint32_t value) {
    color.Kind = 0;
    color.Value = value;
}

void MakeXc12ColorIndexed(TXc12Color& color, int index) {
    color.Kind = 1;
    color.Tint = 0;
    // Any other index, 65 included, is stored as 64 with a fixed Value instead of a palette
    // colour.
    if (index >= 0 && index <= 64) {
        color.Index = static_cast<uint8_t>(index);
        color.Value = Xc12IndexedPalette[index];
    } else {
        color.Index = 64;
        color.Value = 0xF0000000;
    }
}

void MakeXc12ColorRGB(TXc12Color& color, uint32_t argb) {
    color.Kind = 2;
    color.ARGB = argb;
    color.Value = argb;
    color.Tint = 0;
}

void MakeXc12ColorTheme(TXc12Color& color, int index, double tint) {
    color.Kind = 3;
    color.Index = static_cast<uint8_t>(index);
    color.Tint = tint;
    // Has to come last, as the conversion reads Kind, Index and Tint.
    color.Value = Xc12ColorToRGB(color);
}

// Value is not compared, so two automatic colours are equal whatever theirs is. Theme tints match
// when less than 0.0001 apart.
bool Xc12ColorEqual(const TXc12Color& a, const TXc12Color& b) {
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
    case 1: return a.Index == b.Index;
    case 2: return a.ARGB == b.ARGB;
    case 3: return a.Index == b.Index && std::fabs(a.Tint - b.Tint) < 0.0001;
    default: return true;
    }
}

TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2) {
    TXLSCellArea a;
    a.Col1 = col1;
    a.Row1 = row1;
    a.Col2 = col2;
    a.Row2 = row2;
    return a;
}

TXLSCellArea MakeCellAreaFromCell(int col, int row) { return MakeCellArea(col, row, col, row); }

void ClearCellArea(TXLSCellArea& area) { area = TXLSCellArea(); }

// Looks at the first corner only; CellAreaToRefStr writes an area without a second corner as one
// cell.
bool IsCellAreaValid(const TXLSCellArea& area) { return area.Col1 >= 0 && area.Row1 >= 0; }

bool IsValidColRow(int col, int row) { return col >= 0 && col <= XLSMaxCol && row >= 0 && row <= XLSMaxRow; }

// Reads from the right: digits, optional $, capital letters, optional $, and nothing may be left
// over. col and row are set before the final range check, so they can be out of range when it
// returns false.
bool RefStrToColRow(const QString& text, int& col, int& row) {
    if (text.isEmpty())
        return false;
    int p = text.size() - 1;
    while (p >= 0 && text[p] >= u'0' && text[p] <= u'9')
        --p;
    const QString digits = text.mid(p + 1);
    if (p >= 0 && text[p] == u'$')
        --p;
    // Letters count from A as 1, the last one lowest: AB is 2 + 1 * 26 = 28, hence column 27.
    int64_t sum = 0, mul = 1;
    int letters = 0;
    while (p >= 0 && text[p] >= u'A' && text[p] <= u'Z') {
        sum += (text[p].unicode() - 64) * mul;
        mul *= 26;
        --p;
        if (++letters > 4)
            return false;
    }
    if (letters == 0)
        return false;
    if (p >= 0 && text[p] == u'$')
        --p;
    if (p >= 0 || digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    const int r = digits.toInt(&ok);
    if (!ok)
        return false;
    col = static_cast<int>(sum - 1);
    row = r - 1;
    return IsValidColRow(col, row);
}

bool ColStrToCol(const QString& text, int& col) {
    int p = 0;
    if (p < text.size() && text[p] == u'$')
        ++p;
    int64_t sum = 0;
    int letters = 0;
    while (p < text.size() && text[p] >= u'A' && text[p] <= u'Z') {
        sum = sum * 26 + (text[p].unicode() - 64);
        ++p;
        if (++letters > 4)
            return false;
    }
    if (letters == 0 || p != text.size())
        return false;
    col = static_cast<int>(sum - 1);
    return col >= 0 && col <= XLSMaxCol;
}

bool RowStrToRow(const QString& text, int& row) {
    int p = 0;
    if (p < text.size() && text[p] == u'$')
        ++p;
    const QString digits = text.mid(p);
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    row = digits.toInt() - 1;
    return row >= 0 && row <= XLSMaxRow;
}

// Tries cells, then whole columns, then whole rows: C:E gives columns 2 to 4 over all rows, 3:5
// gives rows 2 to 4 over all columns. Those two forms must ascend, while cell corners are taken as
// written.
bool AreaStrToColRows(const QString& text, int& col1, int& row1, int& col2, int& row2) {
    QString s = text;
    const int bang = s.indexOf(u'!');
    if (bang >= 1)
        s = s.mid(bang + 1);
    const int colon = s.indexOf(u':');
    if (colon < 0) {
        if (!RefStrToColRow(s, col1, row1))
            return false;
        col2 = col1;
        row2 = row1;
        return true;
    }
    const QString a = s.left(colon), b = s.mid(colon + 1);
    if (RefStrToColRow(a, col1, row1) && RefStrToColRow(b, col2, row2))
        return true;
    if (ColStrToCol(a, col1) && ColStrToCol(b, col2) && col2 >= col1) {
        row1 = 0;
        row2 = XLSMaxRow;
        return true;
    }
    if (RowStrToRow(a, row1) && RowStrToRow(b, row2) && row2 >= row1) {
        col1 = 0;
        col2 = XLSMaxCol;
        return true;
    }
    return false;
}

TXLSCellArea AreaStrToCellArea(const QString& text) {
    TXLSCellArea a;
    if (text.isEmpty())
        return a;
    // A failed parse may have filled some of the fields, so the whole area is reset.
    if (!AreaStrToColRows(text, a.Col1, a.Row1, a.Col2, a.Row2))
        ClearCellArea(a);
    return a;
}

QString ColToRefStr(int col) {
    QString s;
    if (col < 26) {
        s += QChar(u'A' + col);
    } else if (col < 702) {
        // For column 27, 27 / 26 is 1, giving A, and 27 % 26 is 1, giving B.
        s += QChar(u'A' - 1 + col / 26);
        s += QChar(u'A' + col % 26);
    } else {
        // Without the 702 shorter names the rest is plain base 26 with A as zero: 16383 leaves
        // 15681, which splits into 23, 5 and 3, or XFD.
        const int b = (col - 702) / 676;
        const int c = (col - 702 - 676 * b) / 26;
        s += QChar(u'A' + b);
        s += QChar(u'A' + c);
        s += QChar(u'A' + (col - 702) % 26);
    }
    return s;
}

QString ColRowToRefStr(int col, int row) { return ColToRefStr(col) + QString::number(row + 1); }

QString ColRowsToRefStr(int col1, int row1, int col2, int row2) {
    return ColRowToRefStr(col1, row1) + u':' + ColRowToRefStr(col2, row2);
}

QString CellAreaToRefStr(const TXLSCellArea& area) {
    // Without a first corner there is nothing to write. A missing or equal second corner gives a
    // single reference, such as B3 for column 1, row 2.
    if (area.Col1 < 0 || area.Row1 < 0)
        return QString();
    if (area.Col2 < 0 || area.Row2 < 0 || (area.Col1 == area.Col2 && area.Row1 == area.Row2))
        return ColRowToRefStr(area.Col1, area.Row1);
    return ColRowsToRefStr(area.Col1, area.Row1, area.Col2, area.Row2);
}

namespace {
const char* const ErrorTexts[Xc12CellErrorCount] = {
    "_ERROR_ERROR_", "#NULL!", "#DIV/0!", "#VALUE!",   "#REF!",     "#NAME?", "#NUM!",     "#N/A",      "#GETTING_DATA",
    "#SPILL!",       "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#BUSY!", "#UNKNOWN!", "#EXTERNAL!"};
}

TXc12CellError ErrorTextToCellError(const QString& text) {
    // Skips entry 0, which is the fallback text of CellErrorToErrorText for values out of range.
    // The match is exact, case included.
    for (int i = 1; i < Xc12CellErrorCount; ++i)
        if (text == QLatin1String(ErrorTexts[i]))
            return static_cast<TXc12CellError>(i);
    return errUnknown;
}

QString CellErrorToErrorText(int value) {
    if (value < 0 || value >= Xc12CellErrorCount)
        return QString::fromLatin1(ErrorTexts[0]);
    return QString::fromLatin1(ErrorTexts[value]);
}

}  // namespace Xc12ModelUtils
