/*
 * Converts a worksheet's view settings, merged areas, formula-bearing records and drawing records
 * between BIFF record bodies and in-memory form, and keeps the list of sheets that own them.
 * Readers hand in a record body, or the stream when a record announces others behind it; writers
 * build bodies or put whole records back in file order. Conditional formats and validations share
 * one record list with a parallel list of flags telling which formulas were mapped to the model's
 * form, so the two lists must change together. Sheet settings such as zoom have no fields of their
 * own: they are read from and patched into the stored record bodies.
 */
#include "spreadsheet/xls/BIFF_Sheet5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
constexpr int MaxGridCol = 255;
constexpr int MaxGridRow = 65535;
// A full record takes 2 + 8 * 1026 = 8210 bytes, within the 8224 data bytes a BIFF8 record may
// have.
constexpr int MaxMergedPerRecord = 1026;
constexpr int MaxSelectionAreas = 1000;

// A record of an object with the CONTINUE records after it, from the stream.
void TakeFollowing(TXLSStream& stream, uint16_t id, TBaseRecordStorage& into, bool withContinues) {
    uint16_t rid = 0, length = 0;
    const qint64 at = stream.Position();
    // The id is peeked first, so a record of another kind is not consumed; the seek also undoes a
    // header that could not be read.
    if (stream.PeekRecordId() != id || !stream.ReadHeader(rid, length)) {
        stream.Seek(at);
        return;
    }
    into.AddRecord(rid, stream.Read(length, rid));
    while (withContinues && stream.PeekRecordId() == ridCONTINUE && stream.ReadHeader(rid, length))
        into.AddRecord(rid, stream.Read(length, rid));
}
}  // namespace

// The returned reference points into the vector, so a later Add may invalidate it.
TSelectedArea& TCellAreas97::Add(int firstCol, int firstRow, int lastCol, int lastRow) {
    FItems.push_back({firstCol, firstRow, lastCol, lastRow});
    return FItems.back();
}

// Cleared means A1 selected, not an empty list, so a body built afterwards still has one area.
void TSelectedAreas::Clear() { SelectCell(0, 0); }

void TSelectedAreas::AddCell(int col, int row) {
    Add(col, row, col, row);
    ActiveCol = col;
    ActiveRow = row;
    ActiveIndex = Count() - 1;
}

void TSelectedAreas::SelectCell(int col, int row) {
    // Works from an empty list as well as a long one: one slot is left, and the next line
    // overwrites it.
    FItems.resize(1);
    FItems[0] = {col, row, col, row};
    ActiveCol = col;
    ActiveRow = row;
    ActiveIndex = 0;
}

// The body is 9 bytes plus 6 per area. Rows come before columns, and area columns take one byte
// where the active column takes two.
QByteArray TSelectedAreas::Body() const {
    QByteArray b;
    Put8(b, Pane);
    Put16(b, uint16_t(std::clamp(ActiveRow, 0, MaxGridRow)));
    Put16(b, uint16_t(std::clamp(ActiveCol, 0, MaxGridCol)));
    const int n = std::min(Count(), MaxSelectionAreas);
    // The index must name an area that is written: with 1200 areas and index 1100, n is 1000 and
    // 999 goes out. The inner max keeps the upper bound at 0 for an empty list, since std::clamp
    // needs low <= high.
    Put16(b, uint16_t(std::clamp(ActiveIndex, 0, std::max(n - 1, 0))));
    Put16(b, uint16_t(n));
    for (int k = 0; k < n; ++k) {
        const TSelectedArea& a = FItems[size_t(k)];
        Put16(b, uint16_t(std::clamp(a.FirstRow, 0, MaxGridRow)));
        Put16(b, uint16_t(std::clamp(a.LastRow, 0, MaxGridRow)));
        Put8(b, uint8_t(std::clamp(a.FirstCol, 0, MaxGridCol)));
        Put8(b, uint8_t(std::clamp(a.LastCol, 0, MaxGridCol)));
    }
    return b;
}

void TSelectedAreas::SetBody(const QByteArray& body) {
    TBiffCursor c(body, ridSELECTION);
    Pane = c.U8();
    ActiveRow = c.U16();
    ActiveCol = std::min<int>(c.U16(), MaxGridCol);
    ActiveIndex = c.U16();
    const int refs = c.U16();
    FItems.clear();
    // The count comes from the file, so the loop also ends once fewer than the 6 bytes of an area
    // are left.
    for (int i = 0; i < refs && c.Left() >= 6; ++i) {
        // Declarators are evaluated left to right, so these reads follow the order of the body;
        // reordering them would swap the fields.
        const int r1 = c.U16(), r2 = c.U16(), c1 = c.U8(), c2 = c.U8();
        if (r2 >= r1 && c2 >= c1)
            Add(c1, r1, c2, r2);
    }
}

void TMergedCells::Write(TXLSStream& stream) const {
    // Areas are filtered before they are split up, because each record starts with the exact
    // number of areas in it.
    std::vector<const TSelectedArea*> areas;
    for (const TSelectedArea& a : FItems)
        if (a.InGrid())
            areas.push_back(&a);
    // 2500 areas give records of 1026, 1026 and 448; with no area left, no record is written.
    for (size_t at = 0; at < areas.size(); at += MaxMergedPerRecord) {
        const size_t n = std::min<size_t>(MaxMergedPerRecord, areas.size() - at);
        stream.WriteHeader(ridMERGEDCELLS, uint16_t(2 + 8 * n));
        stream.WriteWord(uint16_t(n));
        for (size_t k = 0; k < n; ++k) {
            const TSelectedArea& a = *areas[at + k];
            stream.WriteArea(uint16_t(a.FirstRow), uint16_t(a.LastRow), uint16_t(a.FirstCol), uint16_t(a.LastCol));
        }
    }
}

// Adds to the list without clearing it, so areas spread over several records gather here. Rows
// need no upper check, as 16 bits end at 65535.
void TMergedCells::Read(const QByteArray& body) {
    TBiffCursor c(body, ridMERGEDCELLS);
    const int n = c.U16();
    for (int i = 0; i < n; ++i) {
        const int r1 = c.U16(), r2 = c.U16(), c1 = c.U16(), c2 = c.U16();
        if (r2 >= r1 && c2 >= c1 && c2 <= MaxGridCol)
            Add(c1, r1, c2, r2);
    }
}

void TPane::Clear() {
    PaneType = ptNone;
    SplitColX = SplitRowY = LeftCol = TopRow = 0;
    ActivePane = 3;
    FRecords.Clear();
}

// The splits go column first, but the scroll position goes row first. The active pane takes two
// bytes here although its field has one.
QByteArray TPane::Body() const {
    QByteArray b;
    Put16(b, uint16_t(SplitColX));
    Put16(b, uint16_t(SplitRowY));
    Put16(b, uint16_t(std::max(0, TopRow)));
    Put16(b, uint16_t(std::max(0, LeftCol)));
    Put16(b, ActivePane);
    return b;
}

// PaneType is left as it was: nothing read here tells a frozen pane from a split one.
void TPane::SetBody(const QByteArray& body) {
    TBiffCursor c(body, ridPANE);
    SplitColX = c.U16();
    SplitRowY = c.U16();
    TopRow = c.U16();
    LeftCol = c.U16();
    ActivePane = uint8_t(c.Left() >= 1 ? c.U8() : 3);
}

// On false, spans may already hold the first formula of a DV body, so use it only when the result
// is true.
bool TFormulaRecords::FormulaSpans(uint16_t id, const QByteArray& body, std::vector<std::pair<int, int>>& spans) {
    spans.clear();
    const int size = int(body.size());
    if (id == ridCF) {
        // CF: type, operator, the two token lengths; the tokens end the body.
        if (size < 6)
            return false;
        const int cce1 = BodyU16(body, 2), cce2 = BodyU16(body, 4);
        if (6 + cce1 + cce2 > size)
            return false;
        // Counting back from the end skips the formatting data between header and tokens without
        // parsing it. A 40-byte body with lengths 5 and 3 gives (32, 5) and (37, 3).
        spans.emplace_back(size - cce1 - cce2, cce1);
        spans.emplace_back(size - cce2, cce2);
        return true;
    }
    if (id != ridDV)
        return false;
    // DV: options, four texts, then each formula as length, 2 unused bytes, tokens.
    int at = 4;
    for (int i = 0; i < 4; ++i) {
        if (at + 3 > size)
            return false;
        const int cch = BodyU16(body, at);
        // A text is a 2-byte character count, a flag byte and the characters, two bytes each when
        // bit 0 of the flags is set: 5 wide characters advance by 3 + 10 = 13. A text running past
        // the end is caught by the next size check.
        at += 3 + cch * ((uint8_t(body[at + 2]) & 1) ? 2 : 1);
    }
    for (int i = 0; i < 2; ++i) {
        if (at + 4 > size)
            return false;
        const int cce = BodyU16(body, at);
        at += 4;
        if (at + cce > size)
            return false;
        spans.emplace_back(at, cce);
        at += cce;
    }
    return true;
}

namespace {
// The record's formulas mapped in a copy of its body.
void MapBody(uint16_t id, QByteArray& body, const TFormulaMap& map) {
    // May raise after the first formula has been replaced, so callers pass a copy and use it only
    // on success.
    std::vector<std::pair<int, int>> spans;
    if (!TFormulaRecords::FormulaSpans(id, body, spans))
        throw Exception(QStringLiteral("its formulas do not fit in the record"));
    for (const auto& [at, length] : spans) {
        // An absent formula has length 0 and is not given to the map.
        if (!length)
            continue;
        QByteArray tokens = body.mid(at, length);
        map(tokens);
        // The length fields in the body are not rewritten, and the second span's offset was
        // computed before the first replacement, so a mapped formula must keep its size.
        if (tokens.size() != length)
            throw Exception(QStringLiteral("a formula changed its length"));
        body.replace(at, length, tokens);
    }
}

bool HoldsFormulas(uint16_t id) { return id == ridCF || id == ridDV; }
}  // namespace

// Passing the record count from before a read as first maps just the records added since, so
// formulas already in the model's form are not mapped twice.
void TFormulaRecords::MapFormulas(int first, const TFormulaMap& map, const TFormulaFault& fault) {
    FHeld.resize(size_t(FRecords.Count()), false);
    for (int i = first; i < FRecords.Count(); ++i) {
        TBiffRecord* r = FRecords.GetItems(i);
        // A record that goes on in CONTINUE records is kept as read.
        const bool continued = i + 1 < FRecords.Count() && FRecords.GetItems(i + 1)->Id == ridCONTINUE;
        if (!HoldsFormulas(r->Id) || continued)
            continue;
        QByteArray body = r->Body;
        try {
            MapBody(r->Id, body, map);
            FRecords.SetItems(i, {r->Id, body});
            // Set only after the mapped body is stored: a record that raised keeps its old body
            // and flag, and the loop goes on to the next.
            FHeld[size_t(i)] = true;
        } catch (const Exception& e) {
            fault(e.Message());
        }
    }
}

void TFormulaRecords::AdjustFormulas(const TFormulaMap& map) {
    // Records past the end of the flag list count as not held, so the shorter of the two lists
    // ends the loop.
    for (int i = 0; i < FRecords.Count() && size_t(i) < FHeld.size(); ++i) {
        if (!FHeld[size_t(i)])
            continue;
        TBiffRecord* r = FRecords.GetItems(i);
        QByteArray body = r->Body;
        try {
            MapBody(r->Id, body, map);
            FRecords.SetRecordBody(i, body);
        } catch (const Exception&) {
        }
    }
}

// A record that is not held goes out exactly as stored, without a call to the map. On false the
// body may be partly mapped and must not be written.
bool TFormulaRecords::WrittenBody(int index, const TFormulaMap& map, QByteArray& body, QString& fault) const {
    const TBiffRecord* r = FRecords.GetItems(index);
    body = r->Body;
    if (size_t(index) >= FHeld.size() || !FHeld[size_t(index)])
        return true;
    try {
        MapBody(r->Id, body, map);
        return true;
    } catch (const Exception& e) {
        fault = e.Message();
        return false;
    }
}

void TFormulaRecords::ClearRecords() {
    FRecords.Clear();
    FHeld.clear();
    // Makes the next SetBuilt take its boundary anew from the records present then.
    FKept = -1;
}

void TFormulaRecords::KeepOnly(const std::vector<bool>& keep) {
    FHeld.resize(size_t(FRecords.Count()), false);
    // Going backwards keeps the indexes still to be visited valid after a deletion. Records beyond
    // the end of keep stay.
    for (int i = FRecords.Count() - 1; i >= 0; --i)
        if (size_t(i) < keep.size() && !keep[size_t(i)]) {
            FRecords.Delete(i);
            FHeld.erase(FHeld.begin() + i);
        }
    // What survives now counts as coming from the file, so SetBuilt puts its records after it and
    // does not remove it.
    FKept = FRecords.Count();
}

// With 4 kept records, a first call with 3 leaves 7; a second call with 2 drops those 3 and leaves
// 6.
void TFormulaRecords::SetBuilt(const std::vector<std::pair<uint16_t, QByteArray>>& records) {
    if (FKept < 0)
        FKept = FRecords.Count();
    while (FRecords.Count() > FKept)
        FRecords.Delete(FRecords.Count() - 1);
    // Flags of the dropped records must go before new ones are appended, or they would shift
    // against the records.
    FHeld.resize(size_t(FKept), false);
    for (const auto& [id, body] : records) {
        FRecords.AddRecord(id, body);
        // A CONDFMT is not held, so it is later written without mapping; its CF rules are mapped.
        FHeld.push_back(id == ridCF || id == ridDV);
    }
}

void TConditionalFormats::Read(TXLSStream& stream, uint16_t id, const QByteArray& body) {
    FRecords.AddRecord(id, body);
    ++FFormats;
    const int announced = BodyU16(body, 0);
    int found = 0;
    // The rules follow their CONDFMT; a count that does not fit is noted, the rules are kept.
    while (stream.PeekRecordId() == ridCF) {
        TakeFollowing(stream, ridCF, FRecords, true);
        ++found;
    }
    // Counts formats, not rules: a CONDFMT announcing 3 rules and followed by 2 adds one.
    if (found != announced)
        ++FMismatched;
    FLastFound = found;
}

int TConditionalFormats::Count() const {
    int n = 0;
    for (int i = 0; i < FRecords.Count(); ++i)
        n += FRecords.GetItems(i)->Id == ridCONDFMT;
    return n;
}

void TConditionalFormats::Write(TXLSStream& stream) const { FRecords.WriteAll(stream); }

void TConditionalFormats::Write(TXLSStream& stream, const TFormulaMap& map, const TFormulaFault& fault) const {
    // One CONDFMT with its rules at a time: all of them, or none.
    std::vector<std::pair<uint16_t, QByteArray>> group;
    bool broken = false;
    // Writes out the collected group unless one of its records failed, then starts afresh either
    // way.
    auto flush = [&]() {
        if (!broken)
            for (const auto& [id, body] : group)
                stream.WriteRecord(id, body);
        group.clear();
        broken = false;
    };
    for (int i = 0; i < FRecords.Count(); ++i) {
        const uint16_t id = FRecords.GetItems(i)->Id;
        // A CONDFMT starts the next group, so the one before it is complete at this point.
        if (id == ridCONDFMT)
            flush();
        QByteArray body;
        QString why;
        if (!WrittenBody(i, map, body, why)) {
            // Reported per failing rule, so a format with two of them calls fault twice.
            fault(QStringLiteral("A conditional format is not written: %1").arg(why));
            broken = true;
        }
        group.emplace_back(id, body);
    }
    // The last group has no CONDFMT after it to trigger its output.
    flush();
}

void TConditionalFormats::Clear() {
    ClearRecords();
    FFormats = FMismatched = 0;
}

void TDataValidations::Read(TXLSStream& stream, uint16_t id, const QByteArray& body) {
    // The caller has already read this DV, so just its CONTINUE records are still in the stream.
    if (id == ridDV) {
        FRecords.AddRecord(id, body);
        while (stream.PeekRecordId() == ridCONTINUE)
            TakeFollowing(stream, ridCONTINUE, FRecords, false);
        return;
    }
    FHeader = body.left(18);
    if (FHeader.size() < 18)
        throw Exception(QStringLiteral("The DVAL record is %1 bytes long, not 18").arg(body.size()));
    // The count is a 32-bit little-endian number in bytes 14 to 17, put together from two words.
    const uint32_t announced = uint32_t(BodyU16(FHeader, 14)) | (uint32_t(BodyU16(FHeader, 16)) << 16);
    // Ends at the announced number or at the first record that is not a DV, whichever comes first.
    for (uint32_t i = 0; i < announced && stream.PeekRecordId() == ridDV; ++i)
        TakeFollowing(stream, ridDV, FRecords, true);
}

int TDataValidations::Count() const {
    int n = 0;
    for (int i = 0; i < FRecords.Count(); ++i)
        n += FRecords.GetItems(i)->Id == ridDV;
    return n;
}

void TDataValidations::Write(TXLSStream& stream) const {
    // A map that changes nothing sends the bodies out as they are held, while the shared path
    // still puts the right count into DVAL.
    Write(
        stream, [](QByteArray&) {}, [](const QString&) {});
}

void TDataValidations::Write(TXLSStream& stream, const TFormulaMap& map, const TFormulaFault& fault) const {
    // The validations that can be written, each with its CONTINUE records.
    std::vector<std::pair<uint16_t, QByteArray>> out;
    int n = 0;
    bool skipping = false;
    for (int i = 0; i < FRecords.Count(); ++i) {
        const uint16_t id = FRecords.GetItems(i)->Id;
        if (id == ridCONTINUE) {
            // The CONTINUE records of a validation left out go with it; otherwise they would
            // extend the record before them.
            if (!skipping)
                out.emplace_back(id, FRecords.GetItems(i)->Body);
            continue;
        }
        QByteArray body;
        QString why;
        skipping = !WrittenBody(i, map, body, why);
        if (skipping) {
            fault(QStringLiteral("A data validation is not written: %1").arg(why));
            continue;
        }
        out.emplace_back(id, body);
        ++n;
    }
    if (!n)
        return;
    // A copy takes the new count, so the header as read stays unchanged and a later write starts
    // from it again.
    QByteArray header = FHeader;
    if (header.size() < 18) {
        // No DVAL was read: no prompt box, no drop-down object.
        header = QByteArray(18, '\0');
        header[10] = header[11] = header[12] = header[13] = char(0xFF);
    }
    // Low byte first: 300 validations are stored as 2C 01 00 00.
    header[14] = char(n & 0xFF);
    header[15] = char((n >> 8) & 0xFF);
    header[16] = char((n >> 16) & 0xFF);
    header[17] = char((n >> 24) & 0xFF);
    stream.WriteRecord(ridDVAL, header);
    for (const auto& [id, body] : out)
        stream.WriteRecord(id, body);
}

void TDataValidations::Clear() {
    FHeader.clear();
    ClearRecords();
}

bool TControlObjects::IsControl(uint16_t objectType) {
    switch (objectType) {
    case otButton:
    case otCheckBox:
    case otOptionButton:
    case otSpinner:
    case otScrollBar:
    case otListBox:
    case otGroupBox:
    case otComboBox: return true;
    default: return false;
    }
}

bool TControlObjects::Add(const QByteArray& objBody, int record) {
    // The first subrecord is ftCmo (18 bytes): object type, then id.
    if (objBody.size() < 8 || BodyU16(objBody, 0) != ftCmo)
        return false;
    // The object type follows the subrecord's own type and length words; the 8 bytes checked above
    // reach to the end of the id at offset 6.
    const uint16_t ot = uint16_t(BodyU16(objBody, 4));
    if (!IsControl(ot))
        return false;
    FItems.push_back({ot, uint16_t(BodyU16(objBody, 6)), record});
    return true;
}

void TBasicSheet::SetName(const QString& value) {
    const QString upper = XLSUpperCase(value);
    if (upper == XLSUpperCase(FName))
        return;
    // A sheet without an owner has no siblings to compare with and takes any name.
    if (FOwner)
        for (int i = 0; i < FOwner->Count(); ++i) {
            const TSheet& other = FOwner->GetSheet(i);
            if (&other != this && XLSUpperCase(other.Name()) == upper)
                throw Exception(QStringLiteral("Sheet name \"%1\" allready exists").arg(value));
        }
    FName = value;
}

TSheet::TSheet(TSheets* owner) : TBasicSheet(owner) { Clear(); }

// Also run by the constructor, so a new sheet starts with the default records that the settings
// below are patched into. The name, Kind and RecalcFormulas are left alone. 0x7FFF sets one bit
// for each of the 15 TSheetProtection members.
void TSheet::Clear() {
    TabColor = 64;
    SheetProtection = TSheetProtections::FromBits(0x7FFF);
    FRecords.SetDefaults();
    FExtraRecords.Clear();
    FDrawingObjects.Clear();
    FControls.Clear();
    FMergedCells.Clear();
    FPane.Clear();
    FSelectedAreas.Clear();
    FConditionalFormats.Clear();
    FValidations.Clear();
    Prepared = false;
    Hidden = hsVisible;
    TabIndex = 0;
    FirstRow = LastRow = FirstCol = LastCol = 0;
}

void TSheet::DispatchShape(uint16_t id, const QByteArray& body) {
    FDrawingObjects.AddRecord(id, body);
    // Must follow AddRecord: the control remembers the index of its OBJ record, which is the last
    // one at this point.
    if (id == ridOBJ)
        FControls.Add(body, FDrawingObjects.Count() - 1);
}

void TSheet::NotifyControls(int index, int delta) { ShiftKeptSheetRefs(FDrawingObjects, index, delta); }

void TSheet::Assign(const TBasicSheet& source) {
    const TSheet* s = dynamic_cast<const TSheet*>(&source);
    if (!s)
        throw Exception(QStringLiteral("Object is not TSheet"));
    // The accessors are not const; the source is only read through this reference.
    TSheet& from = const_cast<TSheet&>(*s);
    SetDefaultColWidth(from.DefaultColWidth());
    SetOptions(from.Options());
    SetWorkspaceOptions(from.WorkspaceOptions());
    SheetProtection = from.SheetProtection;
    SetZoom(from.Zoom());
    SetZoomPreview(from.ZoomPreview());
    RecalcFormulas = from.RecalcFormulas;
    Hidden = from.Hidden;
    FMergedCells.Clear();
    for (int i = 0; i < from.MergedCells().Count(); ++i) {
        const TSelectedArea& a = from.MergedCells().GetItems(i);
        FMergedCells.Add(a.FirstCol, a.FirstRow, a.LastCol, a.LastRow);
    }
}

// Gives 0 for a missing record, which a caller can't tell from a stored 0.
uint16_t TSheet::Word(uint16_t id, int at) {
    const TBiffRecord* r = FRecords.Current(id);
    return r ? uint16_t(BodyU16(r->Body, at)) : 0;
}

// Patches two bytes in place, low byte first, and never lengthens a body: without the record, or
// with one too short, the value is dropped silently.
void TSheet::SetWord(uint16_t id, int at, uint16_t value) {
    TBiffRecord* r = FRecords.Current(id);
    if (!r || r->Body.size() < at + 2)
        return;
    r->Body[at] = char(value & 0xFF);
    r->Body[at + 1] = char(value >> 8);
}

int TSheet::DefaultColWidth() { return Word(ridDEFCOLWIDTH, 0); }
void TSheet::SetDefaultColWidth(int value) { SetWord(ridDEFCOLWIDTH, 0, uint16_t(value)); }
int TSheet::Zoom() { return Word(ridWINDOW2, 12); }
void TSheet::SetZoom(int value) { SetWord(ridWINDOW2, 12, uint16_t(value)); }
int TSheet::ZoomPreview() { return Word(ridWINDOW2, 10); }
void TSheet::SetZoomPreview(int value) { SetWord(ridWINDOW2, 10, uint16_t(value)); }

namespace {
// WINDOW2 grbit bit of each sheet option (-1: not held there).
constexpr int OptionBit[] = {1, 2, -1, -1, -1, 0, 3, 4};
// WSBOOL bit of each workspace option.
constexpr int WorkspaceBit[] = {0, 5, 6, 7, 8, 10};
}  // namespace

// The table is indexed by the option's ordinal, so it must follow the enum's order. Options marked
// -1 are never in the result.
TSheetOptions TSheet::Options() {
    const uint16_t grbit = Word(ridWINDOW2, 0);
    TSheetOptions s;
    for (int o = soGridlines; o <= soShowZeros; ++o)
        if (OptionBit[o] >= 0 && (grbit & (1u << OptionBit[o])))
            s.Include(TSheetOption(o));
    return s;
}

void TSheet::SetOptions(const TSheetOptions& value) {
    // The word is built anew from this base, so flags outside the table do not survive from the
    // old record. Gridlines and zeros give 0x04A0 | 0x02 | 0x10 = 0x04B2.
    uint16_t grbit = 0x04A0;
    for (int o = soGridlines; o <= soShowZeros; ++o)
        if (OptionBit[o] >= 0 && value.Contains(TSheetOption(o)))
            grbit |= uint16_t(1u << OptionBit[o]);
    SetWord(ridWINDOW2, 0, grbit);
}

TWorkspaceOptions TSheet::WorkspaceOptions() {
    const uint16_t word = Word(ridWSBOOL, 0);
    TWorkspaceOptions s;
    for (int o = woShowAutoBreaks; o <= woOutlineSymbols; ++o)
        if (word & (1u << WorkspaceBit[o]))
            s.Include(TWorkspaceOption(o));
    return s;
}

// Starts from 0, so bits of WSBOOL without a workspace option are cleared; woFitToPage alone gives
// 0x0100.
void TSheet::SetWorkspaceOptions(const TWorkspaceOptions& value) {
    uint16_t word = 0;
    for (int o = woShowAutoBreaks; o <= woOutlineSymbols; ++o)
        if (value.Contains(TWorkspaceOption(o)))
            word |= uint16_t(1u << WorkspaceBit[o]);
    SetWord(ridWSBOOL, 0, word);
}

void TSheet::TakeDimensions() {
    const TBiffRecord* r = FRecords.Current(ridDIMENSIONS);
    // The fields read below take 4 + 4 + 2 + 2 = 12 bytes; with fewer, the earlier area stays.
    if (!r || r->Body.size() < 12)
        return;
    TBiffCursor c(r->Body, ridDIMENSIONS);
    const int32_t rwMic = int32_t(c.U32()), rwMac = int32_t(c.U32());
    const int colMic = c.U16(), colMac = c.U16();
    FirstRow = rwMic;
    FirstCol = colMic;
    // The record stores one past the last row and column: rows 2 and 10 mean 2 to 9. A stored 0
    // gives 0 rather than -1.
    LastRow = rwMac <= 0 ? 0 : rwMac - 1;
    LastCol = colMac == 0 ? 0 : colMac - 1;
}

// Sheets are held by pointer, so references to them stay valid while the list grows.
TSheet& TSheets::AddSheet(uint8_t kind) {
    FItems.push_back(std::make_unique<TSheet>(this));
    FItems.back()->Kind = kind;
    FItems.back()->AssignName(QStringLiteral("Sheet%1").arg(FItems.size()));
    return *FItems.back();
}

// An index out of range goes to the nearest end. The name takes its number from the new count, not
// the place: inserting at 0 before three sheets gives Sheet4.
TSheet& TSheets::InsertSheet(int index) {
    index = std::clamp(index, 0, Count());
    auto it = FItems.insert(FItems.begin() + index, std::make_unique<TSheet>(this));
    (*it)->AssignName(QStringLiteral("Sheet%1").arg(FItems.size()));
    return **it;
}

void TSheets::DeleteSheet(int index, bool keepOne) {
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    if (FItems.empty() && keepOne)
        AddSheet(0);
}

// The new sheet takes the old one's place and state (hidden stays hidden).
TSheet& TSheets::ReplaceSheet(int index) {
    // Both values are read before the assignment below destroys the old sheet, which also ends all
    // references to it.
    const int tab = GetSheet(index).TabIndex;
    const THiddenState hidden = GetSheet(index).Hidden;
    FItems.at(size_t(index)) = std::make_unique<TSheet>(this);
    FItems[size_t(index)]->TabIndex = tab;
    FItems[size_t(index)]->Hidden = hidden;
    FItems[size_t(index)]->AssignName(QStringLiteral("Sheet%1").arg(index + 1));
    return *FItems[size_t(index)];
}

void TSheets::ClearSheets() {
    for (auto& s : FItems)
        s->Clear();
    FItems.clear();
}

void TSheets::Reset() {
    ClearSheets();
    AddSheet(0);
}

TSheet* TSheets::FindByName(const QString& name) const {
    const QString upper = name.toUpper();
    for (const auto& s : FItems)
        if (s->Name().toUpper() == upper)
            return s.get();
    return nullptr;
}

// Sheets are matched by position, not by name: surplus ones go from the end, and the rest keep
// their contents under the new names.
void TSheets::Resize(const QStringList& names) {
    while (Count() < names.size())
        AddSheet(0);
    while (Count() > names.size())
        FItems.pop_back();
    // AssignName does not look for duplicates, which renaming one by one can cause for a moment:
    // swapping A and B would raise in SetName.
    for (int i = 0; i < names.size(); ++i)
        FItems[size_t(i)]->AssignName(names[i]);
}
