// The worksheet's print settings: page breaks, margins, print options, page
// setup and headers and footers.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <algorithm>
#include <tuple>

namespace XLSXSheetSettings {

using namespace XLSXAttributes;

namespace {

// Written whole, every value always.
const auto& MarginsAttrs() {
    using M = TXc12PageMargins;
    using E = TCT_PageMargins;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Left,   &E::Left,   E::aLeft,   TWrite::Always),
        Attr(&M::Right,  &E::Right,  E::aRight,  TWrite::Always),
        Attr(&M::Top,    &E::Top,    E::aTop,    TWrite::Always),
        Attr(&M::Bottom, &E::Bottom, E::aBottom, TWrite::Always),
        Attr(&M::Header, &E::Header, E::aHeader, TWrite::Always),
        Attr(&M::Footer, &E::Footer, E::aFooter, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// Each row ties a model member to the element's field and attribute number. Reading, writing and
// the test for defaults all go by this one table, so an attribute added here takes part in all
// three.
const auto& PrintOptionsAttrs() {
    using M = TXc12PrintOptions;
    using E = TCT_PrintOptions;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::HorizontalCentered, &E::HorizontalCentered, E::aHorizontalCentered),
        Attr(&M::VerticalCentered,   &E::VerticalCentered,   E::aVerticalCentered),
        Attr(&M::Headings,           &E::Headings,           E::aHeadings),
        Attr(&M::GridLines,          &E::GridLines,          E::aGridLines),
        Attr(&M::GridLinesSet,       &E::GridLinesSet,       E::aGridLinesSet),
    };
    // clang-format on
    return rows;
}

// The paper size is apart: the workbook interface fills one in.
const auto& PageSetupAttrs() {
    using M = TXc12PageSetup;
    using E = TCT_PageSetup;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::PaperHeight,        &E::PaperHeight,        E::aPaperHeight),
        Attr(&M::PaperWidth,         &E::PaperWidth,         E::aPaperWidth),
        Attr(&M::Scale,              &E::Scale,              E::aScale),
        Attr(&M::FirstPageNumber,    &E::FirstPageNumber,    E::aFirstPageNumber),
        Attr(&M::FitToWidth,         &E::FitToWidth,         E::aFitToWidth),
        Attr(&M::FitToHeight,        &E::FitToHeight,        E::aFitToHeight),
        Attr(&M::PageOrder,          &E::PageOrder,          E::aPageOrder),
        Attr(&M::Orientation,        &E::Orientation,        E::aOrientation),
        Attr(&M::UsePrinterDefaults, &E::UsePrinterDefaults, E::aUsePrinterDefaults),
        Attr(&M::BlackAndWhite,      &E::BlackAndWhite,      E::aBlackAndWhite),
        Attr(&M::Draft,              &E::Draft,              E::aDraft),
        Attr(&M::CellComments,       &E::CellComments,       E::aCellComments),
        Attr(&M::UseFirstPageNumber, &E::UseFirstPageNumber, E::aUseFirstPageNumber),
        Attr(&M::Errors,             &E::Errors,             E::aErrors),
        Attr(&M::HorizontalDpi,      &E::HorizontalDpi,      E::aHorizontalDpi),
        Attr(&M::VerticalDpi,        &E::VerticalDpi,        E::aVerticalDpi),
        Attr(&M::Copies,             &E::Copies,             E::aCopies),
        Attr(&M::RelId,              &E::R_id,               E::aR_id),
    };
    // clang-format on
    return rows;
}

// The header and footer texts are child elements, apart.
const auto& HeaderFooterAttrs() {
    using M = TXc12HeaderFooter;
    using E = TCT_HeaderFooter;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::DifferentOddEven, &E::DifferentOddEven, E::aDifferentOddEven),
        Attr(&M::DifferentFirst,   &E::DifferentFirst,   E::aDifferentFirst),
        Attr(&M::ScaleWithDoc,     &E::ScaleWithDoc,     E::aScaleWithDoc),
        Attr(&M::AlignWithMargins, &E::AlignWithMargins, E::aAlignWithMargins),
    };
    // clang-format on
    return rows;
}

// The header and footer texts: child elements, each with its mark that the file had it.
struct THeaderFooterText {
    QString TXc12HeaderFooter::*Member;
    QString TCT_HeaderFooter::*Text;
    // Tells an empty text element from a missing one, which the text alone can not.
    bool TCT_HeaderFooter::*Present;
};
// clang-format off
constexpr THeaderFooterText kHeaderFooterTexts[] = {
    {&TXc12HeaderFooter::OddHeader,   &TCT_HeaderFooter::OddHeader,   &TCT_HeaderFooter::OddHeaderPresent},
    {&TXc12HeaderFooter::OddFooter,   &TCT_HeaderFooter::OddFooter,   &TCT_HeaderFooter::OddFooterPresent},
    {&TXc12HeaderFooter::EvenHeader,  &TCT_HeaderFooter::EvenHeader,  &TCT_HeaderFooter::EvenHeaderPresent},
    {&TXc12HeaderFooter::EvenFooter,  &TCT_HeaderFooter::EvenFooter,  &TCT_HeaderFooter::EvenFooterPresent},
    {&TXc12HeaderFooter::FirstHeader, &TCT_HeaderFooter::FirstHeader, &TCT_HeaderFooter::FirstHeaderPresent},
    {&TXc12HeaderFooter::FirstFooter, &TCT_HeaderFooter::FirstFooter, &TCT_HeaderFooter::FirstFooterPresent},
};
// clang-format on

bool SameBreaks(const TXc12PageBreaks& list, const TCT_PageBreak& e) {
    // The count is compared first, so the index below is valid for both lists; breaks in another
    // order count as changed.
    if (list.Count() != e.Brk->Count())
        return false;
    for (int i = 0; i < e.Brk->Count(); ++i) {
        const TCT_Break& b = *e.Brk->GetItems(i);
        const TXc12Break& m = *list.GetItems(i);
        // The copy's numbers go through Signed as they did in ReadPageBreaks, so a list nobody
        // changed matches its own copy.
        if (m.Id != Signed(b.Id) || m.Min != Signed(b.Min) || m.Max != Signed(b.Max) || m.Man != b.Man || m.Pt != b.Pt)
            return false;
    }
    return true;
}

}  // namespace

}  // namespace XLSXSheetSettings

void TXLSReadXLSX::ReadPageBreaks(const TCT_PageBreak& e, TXc12PageBreaks& list) {
    using namespace XLSXSheetSettings;
    // Without this, breaks already in the list would stay in front of those read.
    list.clear();
    list.Kept.reset();
    // A missing element leaves no copy, and WritePageBreaks then builds from the list alone.
    if (e.IsPresent())
        list.Kept = KeepCopy(e);
    for (int i = 0; i < e.Brk->Count(); ++i) {
        const TCT_Break& b = *e.Brk->GetItems(i);
        list.push_back({Signed(b.Id), Signed(b.Min), Signed(b.Max), b.Man, b.Pt});
    }
}

// Writes the copy whole while the list still equals it, and otherwise builds the element from the
// list and uses nothing of the copy.
void TXLSWriteXLSX::WritePageBreaks(const TXc12PageBreaks& list, TCT_PageBreak& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // Example: a break read with id 10 and min 0 written out goes back with its min; once its id
    // is changed to 12 the lists differ, and the new element leaves the min out.
    if (const TCT_PageBreak* kept = KeptElement<TCT_PageBreak>(list.Kept); kept && SameBreaks(list, *kept)) {
        e.Assign(*kept);
        return;
    }
    // Removed breaks end here too: a copy with two breaks does not equal an empty list, so the
    // element stays cleared.
    if (list.empty())
        return;
    int manual = 0;
    for (const TXc12Break& b : list) {
        TCT_Break* x = e.Brk->Add();
        x->SetId(Unsigned(b.Id));
        // Zero is left out, and a negative number never reaches the cast, where -1 would become
        // 4294967295.
        if (b.Min > 0)
            x->SetMin(uint32_t(b.Min));
        if (b.Max > 0)
            x->SetMax(uint32_t(b.Max));
        if (b.Man) {
            x->SetMan(true);
            ++manual;
        }
        if (b.Pt)
            x->SetPt(true);
    }
    // Counted anew from the list: three breaks with two of them manual give 2.
    e.SetManualBreakCount(uint32_t(manual));
}

void TXLSReadXLSX::ReadPageMargins(const TCT_PageMargins& e, TXc12PageMargins& m) {
    using namespace XLSXSheetSettings;
    // The copy carries what the table has no row for, and WritePageMargins starts from it.
    m.Kept = KeepCopy(e);
    LoadAttributes(MarginsAttrs(), e, m);
}

void TXLSWriteXLSX::WritePageMargins(const TXc12PageMargins& m, TCT_PageMargins& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // The copy goes in first and the model's values over it; the other way round the margins as
    // read would replace changed ones.
    FromKept(m.Kept, e);
    StoreAttributes(MarginsAttrs(), m, e);
}

void TXLSReadXLSX::ReadPrintOptions(const TCT_PrintOptions& e, TXc12PrintOptions& o) {
    using namespace XLSXSheetSettings;
    o.Kept = KeepCopy(e);
    LoadAttributes(PrintOptionsAttrs(), e, o);
}

void TXLSWriteXLSX::WritePrintOptions(const TXc12PrintOptions& o, TCT_PrintOptions& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // Options that were neither read nor changed from their defaults give no element. With a copy
    // the write goes on even at the defaults, so an element that was read is written again.
    if (!o.Kept && AttributesAtDefault(PrintOptionsAttrs(), o))
        return;
    FromKept(o.Kept, e);
    StoreAttributes(PrintOptionsAttrs(), o, e);
    // An element read without attributes may have nothing stored that shows it is there, so it is
    // marked.
    MarkPresent(e);
}

void TXLSReadXLSX::ReadPageSetup(const TCT_PageSetup& e, TXc12PageSetup& p) {
    using namespace XLSXSheetSettings;
    p.Kept = KeepCopy(e);
    // 0 stands for no paper size given; WritePageSetup writes none for 0 or less.
    p.PaperSize = e.Has(TCT_PageSetup::aPaperSize) ? Signed(e.PaperSize) : 0;
    LoadAttributes(PageSetupAttrs(), e, p);
}

// The size written is the caller's paperSize; p.PaperSize is not looked at here.
void TXLSWriteXLSX::WritePageSetup(const TXc12PageSetup& p, int paperSize, TCT_PageSetup& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // A paper size from the caller is enough for an element, even with the rest at default.
    if (!p.Kept && paperSize <= 0 && AttributesAtDefault(PageSetupAttrs(), p))
        return;
    FromKept(p.Kept, e);
    // The copy may carry the size as read. If it holds 9 and paperSize is now 0, the 9 would go
    // out again without the Drop.
    if (paperSize > 0)
        e.SetPaperSize(uint32_t(paperSize));
    else
        Drop(e, TCT_PageSetup::aPaperSize, &TCT_PageSetup::PaperSize);
    StoreAttributes(PageSetupAttrs(), p, e);
    MarkPresent(e);
}

void TXLSReadXLSX::ReadHeaderFooter(const TCT_HeaderFooter& e, TXc12HeaderFooter& h) {
    using namespace XLSXSheetSettings;
    h.Kept = KeepCopy(e);
    LoadAttributes(HeaderFooterAttrs(), e, h);
    // The presence marks are not taken into the model; WriteHeaderFooter gets them back from the
    // copy.
    for (const THeaderFooterText& t : kHeaderFooterTexts)
        h.*t.Member = e.*t.Text;
}

void TXLSWriteXLSX::WriteHeaderFooter(const TXc12HeaderFooter& h, TCT_HeaderFooter& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    // The texts are tested on their own because they are outside the attribute table that
    // AttributesAtDefault goes by.
    const bool noText = std::all_of(std::begin(kHeaderFooterTexts), std::end(kHeaderFooterTexts),
                                    [&h](const THeaderFooterText& t) { return (h.*t.Member).isEmpty(); });
    if (!h.Kept && noText && AttributesAtDefault(HeaderFooterAttrs(), h))
        return;
    FromKept(h.Kept, e);
    StoreAttributes(HeaderFooterAttrs(), h, e);
    for (const THeaderFooterText& t : kHeaderFooterTexts) {
        const QString& value = h.*t.Member;
        e.*t.Text = value;
        // Needs the marks FromKept brought in. A header read empty stays (true or false gives
        // true), a text cleared in the model goes out as an empty element, and one that was not
        // read appears only once it has text.
        e.*t.Present = e.*t.Present || !value.isEmpty();
    }
    MarkPresent(e);
}
