#pragma once
// Text measurement as the screen does it, without a screen: a font is made
// from a logical-font description by a fixed metrics table of the common
// faces, at the screen's 96 pixels per inch, and a character's width comes
// from that table.
#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace ScreenFonts {

// What a font is asked for: the platform's logical-font description.
struct TLogFont {
    // Below 0: character (em) height in pixels; above 0: cell height, which the
    // table takes as the em; 0: the default size.
    int32_t Height = 0;
    int32_t Width = 0, Escapement = 0, Orientation = 0;
    int32_t Weight = 0;  // 400 normal, 700 bold
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0;
    uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    std::array<char16_t, 32> FaceName{};  // zero-terminated

    // The first 31 characters of a name, zeros after them.
    void SetFaceName(const QString& name);
    QString GetFaceName() const;
};

// Output precision that asks for TrueType faces only.
constexpr uint8_t OutTrueTypeOnly = 7;

// A font made from a description.
class TFont {
public:
    TFont(QString face, int em, int digitAdvance) : FFace(std::move(face)), FEm(em), FDigitAdvance(digitAdvance) {}
    // The face the table chose (a face it does not hold gets the default face).
    QString Face() const { return FFace; }
    // Character height in pixels.
    int Em() const { return FEm; }
    // The width in pixels of one character drawn in this font; the table holds
    // the digits' advance, and any other character is taken as wide as a digit.
    int CharWidth(QChar c) const;

private:
    QString FFace;
    int FEm;
    int FDigitAdvance;  // in 1/2048 of the em
};

using TFontHandle = std::shared_ptr<const TFont>;

// The screen's resolution in pixels per inch, both ways.
int ScreenPixelsPerInch();
// number * numerator / denominator, rounded half away from zero; -1 for a
// denominator of 0 or a result beyond 32 bits.
int MulDiv(int number, int numerator, int denominator);
// The font of a description; none when it names no face.
TFontHandle CreateFontIndirect(const TLogFont& description);
// The font that stands in when one cannot be made: 16 pixels high, digits 8 pixels wide.
TFontHandle StockSystemFont();

}  // namespace ScreenFonts
