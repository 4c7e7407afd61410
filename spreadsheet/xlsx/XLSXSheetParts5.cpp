/*
 * Moves a sheet's parts between the worksheet's XML elements and the workbook model, and adds made
 * parts and their relationships to the lists kept for a package. On reading, the kept worksheet
 * element is emptied of what the model takes over, and relationship Ids then lead to the tables,
 * pivot tables, comments, drawings and printer settings. On writing, the model fills the elements
 * again. Name allocation is shared state: a name handed out once stays reserved in the same
 * TXLSXNewPartNames.
 */
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXDrawing5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetPartsItems5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include <algorithm>

// The first form present wins, in the order auto, theme, indexed, RGB; with none of them the kind
// is 4. A theme above 255 is capped at 255, while an index keeps only its low byte, so 256 becomes
// 0.
TXc12Color XLSXSheetParts::ColorOf(const TCT_Color& c) {
    TXc12Color r;
    if (c.Auto)
        MakeXc12ColorAuto(r, 0);
    else if (c.Theme >= 0)
        MakeXc12ColorTheme(r, std::min(c.Theme, 255), c.Tint);
    else if (c.Indexed >= 0)
        MakeXc12ColorIndexed(r, c.Indexed & 0xFF);
    else if (c.HasRgb())
        MakeXc12ColorRGB(r, c.Rgb);
    else
        r.Kind = 4;
    // Set after the chain because only the theme branch passes the tint on; the other kinds get
    // theirs here.
    r.Tint = c.Tint;
    return r;
}

// If the kept element still reads as the same colour, it is copied whole, so an unchanged colour
// keeps the form it was read in. Otherwise, or when kept is null, the element is cleared first so
// no attribute of an earlier colour remains.
void XLSXSheetParts::WriteColor(const TXc12Color& color, const TCT_Color* kept, TCT_Color& e) {
    if (kept && kept->IsAssigned() && Xc12ColorEqual(ColorOf(*kept), color)) {
        e.Assign(*kept);
        return;
    }
    e.Clear();
    TXLSWriteXLSX::WriteColor(color, e);
}

namespace {

// Counting starts one past the list's size, which usually hits a free Id at once. With rId1 and
// rId3 present it tries rId3, finds it used and returns rId4.
QString FreeRelId(const std::vector<TXLSKeptRel>& rels) {
    for (int n = int(rels.size()) + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (std::none_of(rels.begin(), rels.end(), [&](const TXLSKeptRel& r) { return r.Id == id; }))
            return id;
    }
}

}  // namespace

// The part is owned by made, while the relationship in out only points to it, so made must live as
// long as out is used. Growing made moves the unique_ptr, not the part, so the pointer stays
// valid. The returned copy gives the caller the new Id.
TXLSKeptRel XLSXSheetParts::AddMadePart(std::vector<TXLSKeptRel>& out, std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                        const char* relType, QByteArray data,
                                        std::function<TOPCItem*(TOPCItem* parent, const QString& id)> add) {
    auto part = std::make_unique<TXLSKeptPart>();
    part->Data = std::move(data);
    part->Add = std::move(add);
    TXLSKeptRel rel;
    rel.Id = FreeRelId(out);
    rel.Type = QLatin1String(XLSXSheetParts::RelNs) + QLatin1Char('/') + QLatin1String(relType);
    rel.Part = part.get();
    made.push_back(std::move(part));
    out.push_back(rel);
    return rel;
}

// Works on a copy of the part, so the one rel points to keeps its bytes. The Id and type stay the
// same, so an element naming that Id reaches the new data. rel.Part must not be null.
void XLSXSheetParts::ReplaceKeptPart(std::vector<TXLSKeptRel>& out, std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                     const TXLSKeptRel& rel, QByteArray data) {
    auto part = std::make_unique<TXLSKeptPart>(*rel.Part);
    part->Data = std::move(data);
    TXLSKeptRel replaced = rel;
    replaced.Part = part.get();
    made.push_back(std::move(part));
    out.push_back(replaced);
}

QString TXLSXNewPartNames::Take(const QString& stem, const QString& extension) {
    const int n = TakeNumber(stem, extension);
    return stem + QString::number(n) + extension;
}

// A positive preferred number is used if its name is free; otherwise the lowest free number from 1
// is taken. With 1 and 2 taken and 2 preferred, the result is 3. The name is reserved before
// returning, so a second call cannot get it.
int TXLSXNewPartNames::TakeNumber(const QString& stem, const QString& extension, int preferred) {
    if (preferred > 0 && !IsTaken(stem + QString::number(preferred) + extension)) {
        Used.insert(stem + QString::number(preferred) + extension);
        return preferred;
    }
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + extension;
        if (!IsTaken(name)) {
            Used.insert(name);
            return n;
        }
    }
}

// Releases the name for the time add runs, so that add may take the name the part was read under.
// If the item ends up with another name, the release is undone, unless an earlier call had already
// made it.
TOPCItem* TXLSXNewPartNames::AddAnew(const QString& readName, const std::function<TOPCItem*()>& add) {
    const bool released = Released.contains(readName);
    Released.insert(readName);
    TOPCItem* item = add();
    // A kept part that names the part as read is written under that name later.
    if (!released && item->GetPartName() != readName)
        Released.remove(readName);
    return item;
}

// A release lifts only the claim of the kept package; a name in Used, Written or Unreached stays
// taken. Unreached is looked up in lower case, so its entries must be stored that way.
bool TXLSXNewPartNames::IsTaken(const QString& name) const {
    return Used.contains(name) || (Kept && Kept->Contains(name) && !Released.contains(name)) ||
           (Written && Written->contains(name)) || Unreached.contains(name.toLower());
}

void XLSXSheetParts::Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    if (ws.AutoFilter->IsPresent())
        TXLSReadXLSX::ReadAutoFilter(*ws.AutoFilter, sheet.AutoFilter());
    if (ws.SortState->IsPresent())
        TXLSReadXLSX::ReadSortState(*ws.SortState, sheet.SortState());
    ReadConditionalFormats(ws, sheet.ConditionalFormats());
    if (ws.DataValidations->IsPresent())
        ReadValidations(*ws.DataValidations, sheet.DataValidations());
    // Cleared only once everything is read, leaving the model as the one holder of these settings.
    ws.AutoFilter->Clear();
    ws.SortState->Clear();
    ws.ConditionalFormatting->Clear();
    ws.DataValidations->Clear();
}

void XLSXSheetParts::Write(TXc12DataWorksheet& sheet, TCT_Worksheet& ws, const TXLSXNewPartNames& names) {
    TXLSWriteXLSX::WriteAutoFilter(sheet.AutoFilter(), *ws.AutoFilter);
    TXLSWriteXLSX::WriteSortState(sheet.SortState(), *ws.SortState);
    WriteConditionalFormats(sheet.ConditionalFormats(), ws);
    WriteValidations(sheet.DataValidations(), *ws.DataValidations);
    WriteTableParts(sheet.Tables(), *ws.TableParts);
    // Without a VML relationship Id the legacy drawing element is left as it stands.
    if (!names.VmlRelId.isEmpty())
        ws.LegacyDrawing->SetR_id(names.VmlRelId);
}

namespace {

// The printer settings part the page setup names, its bytes as the package held them.
void ReadPrinterSettings(const std::vector<TXLSKeptRel>& rels, TXc12PageSetup& setup) {
    if (setup.RelId.isEmpty())
        return;
    // The Id alone is not enough: a relationship of another type, or one without a part, leaves
    // the setup unchanged.
    for (const TXLSKeptRel& rel : rels)
        if (rel.Id == setup.RelId && rel.Part && OPCTypes::SameType(rel.Type, OPCTypes::Office("printerSettings")))
            setup.SetPrinterSettings(rel.Part->Data);
}

}  // namespace

void TXLSReadXLSX::ReadSheetParts(TXc12DataWorksheet& sheet) {
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (kept && kept->Doc && kept->Doc->GetWorksheet()) {
        // The elements the model takes over keep the alternate contents read among them.
        TXPGDocXLSX read;
        // This copy must come before the reads, which clear elements of the kept worksheet; the
        // alternates are restored from it afterwards.
        read.GetWorksheet()->Assign(*kept->Doc->GetWorksheet());
        XLSXSheetParts::Read(*kept->Doc->GetWorksheet(), sheet);
        // Needs the filter that the read just above put into the model.
        NameFilterArea(sheet);
        XLSXSheetSettings::Read(*kept->Doc->GetWorksheet(), sheet);
        ReadPrinterSettings(kept->Rels, sheet.PageSetup());
        // Each custom view can carry its own page setup, with its own relationship Id to look up.
        for (int i = 0; i < sheet.CustomSheetViews().Count(); ++i)
            if (TXc12CustomSheetView& view = *sheet.CustomSheetViews().GetItems(i); view.HasPageSetup)
                ReadPrinterSettings(kept->Rels, view.PageSetup);
        kept->Doc->GetWorksheet()->CopyAlternates(*read.GetWorksheet());
        XLSXSheetParts::ReadTables(kept->Rels, sheet);
        XLSXSheetParts::ReadPivotTables(kept->Rels, kept->Parts, sheet);
        ReadComments(kept->Rels, kept->Doc->GetWorksheet()->LegacyDrawing->R_id, sheet);
        ReadDrawing(kept->Rels, kept->Doc->GetWorksheet()->Drawing->R_id, kept->Parts, sheet,
                    [this](const QString& text) { Warn(xrwPackage, text); });
    }
}

// The package may leave a filter without its hidden _FilterDatabase name;
// the model holds each filter with it, as the .xls form and the filter's
// interface need.
void TXLSReadXLSX::NameFilterArea(TXc12DataWorksheet& sheet) {
    const TXc12AutoFilter& filter = sheet.AutoFilter();
    const TXLSCellArea& a = filter.Ref;
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    // An existing name for this sheet is left alone, and a reversed area gets none: columns 3 to 1
    // are refused, while a single cell passes.
    if (!filter.Present || !IsCellAreaValid(a) || a.Col2 < a.Col1 || a.Row2 < a.Row1 ||
        names.FindBuiltIn(bnFilterDatabase, sheet.Index) >= 0)
        return;
    names.SetFilterDatabase(sheet, a);
}

// Serves chart sheets and dialog sheets, whose drawing Id sits in their own root element;
// worksheets get theirs in ReadSheetParts. For any other root the Id passed on is empty.
void TXLSReadXLSX::ReadSheetRootDrawing(TXc12DataWorksheet& sheet) {
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (!kept || !kept->Doc)
        return;
    QString relId;
    if (kept->Doc->Root()->Read == TSmlPart::Chartsheet)
        relId = kept->Doc->GetChartsheet()->Drawing->R_id;
    else if (kept->Doc->Root()->Read == TSmlPart::Dialogsheet)
        relId = kept->Doc->GetDialogsheet()->Drawing->R_id;
    ReadDrawing(kept->Rels, relId, kept->Parts, sheet, [this](const QString& text) { Warn(xrwPackage, text); });
}
