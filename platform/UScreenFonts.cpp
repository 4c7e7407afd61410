#include "platform/UScreenFonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace ScreenFonts {

namespace {

// The common faces with the advance of their digits (all ten digits of these
// faces are equally wide), in 1/2048 of the em. Faces that are made to the
// same metrics (Liberation, Nimbus, Carlito) stand beside the ones they copy.
struct TFace {
    const char16_t* Name;
    int DigitAdvance;
};
// clang-format off
constexpr TFace kFaces[] = {
    {u"Arial",                1139}, {u"Liberation Sans",  1139}, {u"Nimbus Sans",     1139},
    {u"Helvetica",            1139}, {u"Microsoft Sans Serif", 1139},
    {u"Calibri",              1038}, {u"Carlito",          1038},
    {u"Courier New",          1229}, {u"Liberation Mono",  1229}, {u"Nimbus Mono PS",  1229},
    {u"Courier",              1229},
    {u"Times New Roman",      1024}, {u"Liberation Serif", 1024}, {u"Nimbus Roman",    1024},
    {u"Times",                1024},
    {u"Verdana",              1302}, {u"DejaVu Sans",      1303}, {u"DejaVu Serif",    1303},
    {u"DejaVu Sans Mono",     1233}, {u"Lucida Console",   1233}, {u"Consolas",        1126},
};
// clang-format on

// Where the screen's fitting of a face to whole pixels gives its digits
// another width than the advance rounded: Calibri at 15 pixels (11 points,
// the default font) draws its digits 7 pixels wide.
struct TFitted {
    const char16_t* Name;
    int Em;
    int DigitWidth;
};
constexpr TFitted kFitted[] = {{u"Calibri", 15, 7}};

// A face the table does not hold is drawn in the default face, as the
// screen's font mapper does.
constexpr const char16_t* DefaultFace = u"Arial";
constexpr int DefaultEm = 16;  // a height of 0 asks for the default size

const TFace* FindFace(const QString& name) {
    for (const TFace& f : kFaces)
        if (name.compare(QString::fromUtf16(f.Name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

}  // namespace

void TLogFont::SetFaceName(const QString& name) {
    FaceName.fill(0);
    const qsizetype n = std::min<qsizetype>(name.size(), qsizetype(FaceName.size()) - 1);
    for (qsizetype i = 0; i < n; ++i)
        FaceName[size_t(i)] = name.at(i).unicode();
}

QString TLogFont::GetFaceName() const {
    size_t n = 0;
    while (n < FaceName.size() && FaceName[n] != 0)
        ++n;
    return QString::fromUtf16(FaceName.data(), qsizetype(n));
}

int TFont::CharWidth(QChar) const {
    for (const TFitted& f : kFitted)
        if (f.Em == FEm && FFace == QString::fromUtf16(f.Name))
            return f.DigitWidth;
    return int((int64_t(FDigitAdvance) * FEm + 1024) / 2048);
}

int ScreenPixelsPerInch() { return 96; }

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * numerator;
    const int64_t half = std::llabs(int64_t(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t quotient = (std::llabs(product) + half) / std::llabs(int64_t(denominator));
    if (quotient > INT32_MAX)
        return -1;
    return int(negative ? -quotient : quotient);
}

TFontHandle CreateFontIndirect(const TLogFont& description) {
    const QString name = description.GetFaceName();
    if (name.isEmpty())
        return nullptr;
    const TFace* face = FindFace(name);
    if (!face)
        face = FindFace(QString::fromUtf16(DefaultFace));
    const int em = description.Height == 0 ? DefaultEm : std::abs(description.Height);
    return std::make_shared<const TFont>(QString::fromUtf16(face->Name), em, face->DigitAdvance);
}

TFontHandle StockSystemFont() {
    static const TFontHandle font = std::make_shared<const TFont>(QStringLiteral("System"), 16, 1024);
    return font;
}

}  // namespace ScreenFonts
