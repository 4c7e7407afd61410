#include "spreadsheet/package/Xc12Utils5.h"

#include <algorithm>
#include <cmath>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSUtils5.h"

void RaiseXc12(const QString& message) { throw Exception(message); }

namespace {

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

const uint32_t Xc12ThemeColors[13] = {Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xEEECE1), Rgb(0x1F497D), Rgb(0x4F81BD),
                                      Rgb(0xC0504D), Rgb(0x9BBB59), Rgb(0x8064A2), Rgb(0x4BACC6), Rgb(0xF79646),
                                      Rgb(0x0000FF), Rgb(0x800080), Rgb(0x7F7F7F)};

THSL RGBToHSL(uint32_t colour) {
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THSL out;
    const int l = (mx + mn) / 2;
    out.L = uint8_t(l);
    if (mx == mn)
        return out;
    const int d = mx - mn;
    int s = l < 128 ? (d * 256) / (mx + mn) : (d * 256) / (512 - mx - mn);
    out.S = uint8_t(std::min(s, 255));
    int h;
    if (r == mx)
        h = (g - b) * 256 / d;
    else if (g == mx)
        h = (b - r) * 256 / d + 512;
    else
        h = (r - g) * 256 / d + 1024;
    h /= 6;
    out.H = uint8_t(h & 0xFF);
    return out;
}

uint32_t HSLToRGB(uint8_t hh, uint8_t ll, uint8_t ss) {
    const int H = hh, L = ll, S = ss;
    if (S == 0)
        return uint32_t(L) | (uint32_t(L) << 8) | (uint32_t(L) << 16);
    const int m2 = L < 128 ? (L * (S + 256)) / 256 : L + S - (L * S) / 256;
    const int m1 = 2 * L - m2;
    const int k = (m2 - m1) * 6;
    auto channel = [&](int h) {
        if (h < 0)
            h += 256;
        if (h > 256)
            h -= 256;
        int v;
        if (h < 43)
            v = m1 + (k * h) / 256;
        else if (h < 128)
            v = m2;
        else if (h < 171)
            v = m1 + (k * (170 - h)) / 256;
        else
            v = m1;
        return uint32_t(ClampInt(v, 0, 255));
    };
    return channel(H + 85) | (channel(H) << 8) | (channel(H - 85) << 16);
}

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
        if (color.Tint == 0.0)
            return base;
        const THSL hsl = RGBToHSL(base);
        double l;
        if (color.Tint > 0)
            l = std::nearbyint(hsl.L * (1 - color.Tint) - (1 - color.Tint) * 255 + 255);
        else
            l = std::nearbyint(hsl.L * (1 + color.Tint));
        return HSLToRGB(hsl.H, uint8_t(std::clamp(l, 0.0, 255.0)), hsl.S);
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
    if (index >= 0 && index <= 65) {  // 64 and 65: the system's text and background colours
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
    color.Value = Xc12ColorToRGB(color);
}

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

int64_t Xc12ColorHash(const TXc12Color& c) {
    switch (c.Kind) {
    case 0: return 1;
    case 1: return 1 + c.Index;
    case 2: return 2 + int64_t(c.ARGB);
    case 3:
        return 3 + c.Index +
               (std::isfinite(c.Tint) && std::fabs(c.Tint) < 1e6 ? int64_t(std::nearbyint(c.Tint * 10000)) : 0);
    default: return 0;
    }
}

namespace {

bool IsUpperLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// Parses a cell reference; reports the '$' marks. Returns false on any fault.
bool RefStrToColRowAbs(const QString& t, int& col, int& row, bool& absCol, bool& absRow) {
    if (t.isEmpty())
        return false;
    int p = int(t.size()) - 1;
    while (p >= 0 && IsDigit(t[p]))
        --p;
    const QString digits = t.mid(p + 1);
    absRow = false;
    absCol = false;
    if (p >= 0 && t[p] == QLatin1Char('$')) {
        absRow = true;
        --p;
    }
    if (p < 0 || !IsUpperLetter(t[p]))
        return false;
    int64_t sum = 0, mul = 1;
    int letters = 0;
    while (p >= 0 && IsUpperLetter(t[p])) {
        if (++letters > 4)
            return false;
        sum += int64_t(t[p].unicode() - 64) * mul;
        mul *= 26;
        --p;
    }
    if (p >= 0 && t[p] == QLatin1Char('$')) {
        absCol = true;
        --p;
    }
    if (p >= 0)
        return false;
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    const int r = digits.toInt(&ok);
    if (!ok)
        return false;
    col = int(sum) - 1;
    row = r - 1;
    return col >= 0 && col <= XLSMaxCol && row >= 0 && row <= XLSMaxRow;
}

bool RefStrToColRow(const QString& text, int& col, int& row) {
    bool a, b;
    return RefStrToColRowAbs(text, col, row, a, b);
}

bool ColStrToCol(const QString& text, int& col) {
    int p = 0;
    if (p < text.size() && text[p] == QLatin1Char('$'))
        ++p;
    if (p >= text.size() || text.size() - p > 4)
        return false;
    int64_t sum = 0;
    for (; p < text.size(); ++p) {
        if (!IsUpperLetter(text[p]))
            return false;
        sum = sum * 26 + (text[p].unicode() - 64);
    }
    col = int(sum) - 1;
    return col >= 0 && col <= XLSMaxCol;
}

bool RowStrToRow(const QString& text, int& row) {
    int p = 0;
    if (p < text.size() && text[p] == QLatin1Char('$'))
        ++p;
    const QString digits = text.mid(p);
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (QChar c : digits)
        if (!IsDigit(c))
            return false;
    row = digits.toInt() - 1;
    return row >= 0 && row <= XLSMaxRow;
}

bool AreaStrToColRows(const QString& textIn, int& col1, int& row1, int& col2, int& row2) {
    QString text = textIn;
    // A sheet name before the first '!' is passed over.
    if (CharPos(QLatin1Char('!'), text) > 1)
        SplitAtChar(QLatin1Char('!'), text);
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon < 0) {
        if (!RefStrToColRow(text, col1, row1))
            return false;
        col2 = col1;
        row2 = row1;
        return true;
    }
    const QString a = text.left(colon), b = text.mid(colon + 1);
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

bool AreaStrToColRowsAbs(const QString& text, int& col1, int& row1, int& col2, int& row2, bool& absCol1, bool& absRow1,
                         bool& absCol2, bool& absRow2) {
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon < 0)
        return false;
    return RefStrToColRowAbs(text.left(colon), col1, row1, absCol1, absRow1) &&
           RefStrToColRowAbs(text.mid(colon + 1), col2, row2, absCol2, absRow2);
}

TXLSCellArea AreaStrToCellArea(const QString& text) {
    TXLSCellArea a;
    if (text.isEmpty())
        return a;
    if (!AreaStrToColRows(text, a.Col1, a.Row1, a.Col2, a.Row2))
        ClearCellArea(a);
    return a;
}

void ClearCellArea(TXLSCellArea& a) { a.Row1 = a.Row2 = a.Col1 = a.Col2 = -1; }
void SetCellAreaCell(TXLSCellArea& a, int col, int row) { SetCellArea(a, col, row, col, row); }
void SetCellArea(TXLSCellArea& a, int col1, int row1, int col2, int row2) {
    a.Col1 = col1;
    a.Row1 = row1;
    a.Col2 = col2;
    a.Row2 = row2;
}
TXLSCellArea MakeCellAreaFromCell(int col, int row) {
    TXLSCellArea a;
    SetCellAreaCell(a, col, row);
    return a;
}
TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2) {
    TXLSCellArea a;
    SetCellArea(a, col1, row1, col2, row2);
    return a;
}
bool IsCellAreaValid(const TXLSCellArea& a) { return a.Col1 >= 0 && a.Row1 >= 0; }
bool IsValidColRow(int col, int row) { return col >= 0 && col <= XLSMaxCol && row >= 0 && row <= XLSMaxRow; }
bool IsValidArea(int col1, int row1, int col2, int row2) {
    return IsValidColRow(col1, row1) && IsValidColRow(col2, row2);
}

QString ColToRefStr(int col) {
    QString s;
    if (col < 26) {
        s += QChar(u'A' + col);
    } else if (col < 702) {
        s += QChar(u'A' - 1 + col / 26);
        s += QChar(u'A' + col % 26);
    } else {
        const int b = (col - 702) / 676;
        const int c = (col - 702 - 676 * b) / 26;
        s += QChar(u'A' + b);
        s += QChar(u'A' + c);
        s += QChar(u'A' + (col - 702) % 26);
    }
    return s;
}

QString ColRowToRefStr(int col, int row) { return ColToRefStr(col) + QString::number(row + 1); }

QString ColRowToRefStrAbs(int col, int row, bool absCol, bool absRow) {
    QString s;
    if (absCol)
        s += QLatin1Char('$');
    s += ColToRefStr(col);
    if (absRow)
        s += QLatin1Char('$');
    return s + QString::number(row + 1);
}

QString ColRowsToRefStr(int col1, int row1, int col2, int row2) {
    return ColRowToRefStr(col1, row1) + QLatin1Char(':') + ColRowToRefStr(col2, row2);
}

QString ColRowsToRefStrAbs(int col1, int row1, int col2, int row2, bool absCol1, bool absRow1, bool absCol2,
                           bool absRow2) {
    return ColRowToRefStrAbs(col1, row1, absCol1, absRow1) + QLatin1Char(':') +
           ColRowToRefStrAbs(col2, row2, absCol2, absRow2);
}

QString ColRowsToRefStrPacked(int col1, int row1, int col2, int row2) {
    auto part = [](int col, int row) {
        const bool ac = (col & 0x8000) != 0;
        const bool ar = (uint32_t(row) & 0x80000000u) != 0;
        return ColRowToRefStrAbs(col & 0x7FFF, int(uint32_t(row) & 0x7FFFFFFFu), ac, ar);
    };
    return part(col1, row1) + QLatin1Char(':') + part(col2, row2);
}

QString CellAreaToRefStr(const TXLSCellArea& a) {
    if (!IsCellAreaValid(a))
        return QString();
    if (a.Col2 < 0 || a.Row2 < 0 || (a.Col1 == a.Col2 && a.Row1 == a.Row2))
        return ColRowToRefStr(a.Col1, a.Row1);
    return ColRowsToRefStr(a.Col1, a.Row1, a.Col2, a.Row2);
}

namespace {
const char* const ErrorTexts[Xc12CellErrorCount] = {
    "_ERROR_ERROR_", "#NULL!", "#DIV/0!", "#VALUE!",   "#REF!",     "#NAME?", "#NUM!",     "#N/A",      "#GETTING_DATA",
    "#SPILL!",       "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#BUSY!", "#UNKNOWN!", "#EXTERNAL!"};
}

TXc12CellError ErrorTextToCellError(const QString& text) {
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

uint8_t TokenToRefClass(uint8_t id) {
    if (id & 0x80)
        return id;
    uint8_t r = id & 0x3F;
    if (id & 0x40)
        r |= 0x20;
    return r;
}
