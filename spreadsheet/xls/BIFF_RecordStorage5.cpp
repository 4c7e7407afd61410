/*
 * Builds the default record sequence of a workbook's globals and of a sheet, and merges the
 * records read from a file into it. SetDefaults fills FDefaults in writing order; StoreRecord and
 * StorePlaceholder then pass through MoveDefaults, which fills FItems, the list that gets written.
 * Each default's Bound points first to its own template and, once moved, to its record in FItems,
 * so Current finds the valid one at either stage. Storing the last default, ridEOF, brings in
 * whatever defaults are still absent; CopyDefaults does the same without a file.
 */
#include "spreadsheet/xls/BIFF_RecordStorage5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

namespace {
QString Hex4(uint16_t id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper(); }

QByteArray Word(uint16_t v) {
    QByteArray b;
    Put16(b, v);
    return b;
}
}  // namespace

QByteArray DefaultBofBody(uint16_t substreamType) {
    QByteArray b;
    Put16(b, bofBiff8);
    Put16(b, substreamType);
    Put16(b, 6319);
    Put16(b, 1997);
    Put32(b, 0x000080C9);
    Put32(b, 0x00000106);
    return b;
}

// The list owns the record through a unique_ptr, so the returned pointer survives growth of the
// vector; bindings rely on this.
TBiffRecord* TBaseRecordStorage::AddRecord(uint16_t id, const QByteArray& body) {
    auto r = std::make_unique<TBiffRecord>();
    r->Id = id;
    r->Body = body;
    FItems.push_back(std::move(r));
    return FItems.back().get();
}

TBiffRecord* TBaseRecordStorage::AddPlaceholder(uint16_t id) {
    TBiffRecord* r = AddRecord(id, QByteArray());
    r->Placeholder = true;
    return r;
}

int TBaseRecordStorage::IndexOfId(uint16_t id) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Id == id)
            return int(i);
    return -1;
}

void TBaseRecordStorage::WriteRecord(int index, TXLSStream& stream) const {
    const TBiffRecord* r = GetItems(index);
    stream.WriteRecord(r->Id, r->Body);
}

void TBaseRecordStorage::WriteAll(TXLSStream& stream) const {
    for (int i = 0; i < Count(); ++i)
        WriteRecord(i, stream);
}

// The 4 bytes per record are its header, id and length: a record with a two-byte body counts 6, an
// empty one 4.
qint64 TBaseRecordStorage::TotalSize() const {
    qint64 n = 0;
    for (const auto& r : FItems)
        n += r->Body.size() + 4;
    return n;
}

// Appends to what the other list holds without clearing it. AddRecord leaves the mark unset, so it
// is carried over separately; the other list's bindings do not change.
void TBaseRecordStorage::CopyTo(TBaseRecordStorage& other) const {
    for (const auto& r : FItems)
        other.AddRecord(r->Id, r->Body)->Placeholder = r->Placeholder;
}

void TRecordStorageDefault::Clear() {
    // Both lists go together, because Bound may point into the items just freed.
    TBaseRecordStorage::Clear();
    FDefaults.clear();
}

void TRecordStorageDefault::AddDefault(uint16_t id, const QByteArray& body) {
    TDefault d;
    d.Record = std::make_unique<TBiffRecord>();
    d.Record->Id = id;
    d.Record->Body = body;
    // The id alone does not make a placeholder: a record with a body stays an ordinary one even if
    // its id falls in that range.
    d.Record->Placeholder = IsPlaceholderId(id) && body.isEmpty();
    d.Bound = d.Record.get();
    FDefaults.push_back(std::move(d));
}

TBiffRecord* TRecordStorageDefault::AddCopy(const TBiffRecord& record) {
    TBiffRecord* r = AddRecord(record.Id, record.Body);
    r->Placeholder = record.Placeholder;
    return r;
}

bool TRecordStorageDefault::IsDefaultId(uint16_t id) const {
    for (const auto& d : FDefaults)
        if (d.Record->Id == id)
            return true;
    return false;
}

void TRecordStorageDefault::BindRecord(TBiffRecord* record) {
    for (auto& d : FDefaults)
        if (d.Record->Id == record->Id) {
            d.Bound = record;
            return;
        }
}

// Before its default has moved, the result is the template itself, so a change to it shows in
// every copy placed later; afterwards it is the list's record and the template stays as it was.
TBiffRecord* TRecordStorageDefault::Current(uint16_t id) {
    for (auto& d : FDefaults)
        if (d.Record->Id == id)
            return d.Bound;
    const int i = IndexOfId(id);
    return i >= 0 ? GetItems(i) : nullptr;
}

void TRecordStorageDefault::StoreRecord(uint16_t id, const QByteArray& body) {
    // Comes before the lookup, so that a sheet's older BOF, such as 0x0209, is found as ridBOF.
    id = NormaliseId(id);
    if (!IsDefaultId(id) && IndexOfId(id) < 0)
        return;  // neither default nor stored: not kept here
    MoveDefaults(id, &body);
}

void TRecordStorageDefault::StorePlaceholder(uint16_t id) {
    if (!IsDefaultId(id) && IndexOfId(id) < 0)
        return;
    MoveDefaults(id, nullptr);
}

// Moved defaults always form an unbroken run from the start, which keeps the list in default
// order. With fresh globals, storing ridCODEPAGE (index 2) appends copies of BOF and WRITEACCESS,
// then the record itself. A WRITEACCESS arriving after that overwrites the copy in place.
void TRecordStorageDefault::MoveDefaults(uint16_t id, const QByteArray* body) {
    size_t match = FDefaults.size();
    for (size_t i = 0; i < FDefaults.size(); ++i)
        if (FDefaults[i].Record->Id == id) {
            match = i;
            break;
        }
    TBiffRecord* stored = nullptr;
    if (match < FDefaults.size()) {
        if (FDefaults[match].Moved)
            stored = FDefaults[match].Bound;
    } else if (const int at = IndexOfId(id); at >= 0) {
        stored = GetItems(at);
    }
    if (stored) {
        // The size is compared only when overwriting a record already in the list; a first arrival
        // may have any length. A null body leaves the stored record untouched.
        if (body && stored->Body.size() != body->size())
            throw Exception(QStringLiteral("Size missmatch on default record %1").arg(Hex4(id)));
        if (body)
            stored->Body = *body;
        return;
    }
    if (match == FDefaults.size())
        throw Exception(QStringLiteral("Excpected default record %1 not found.").arg(Hex4(id)));
    // Stops at the match: later defaults wait, since the file may still supply them.
    for (size_t i = 0; i <= match; ++i) {
        if (FDefaults[i].Moved)
            continue;
        if (i == match)
            BindRecord(body ? AddRecord(id, *body) : AddPlaceholder(id));
        else
            BindRecord(AddCopy(*FDefaults[i].Record));
        FDefaults[i].Moved = true;
    }
}

void TRecordStorageDefault::CopyDefaults() {
    // The base Clear is called by name, as the override would also drop the defaults about to be
    // copied.
    TBaseRecordStorage::Clear();
    for (auto& d : FDefaults) {
        BindRecord(AddCopy(*d.Record));
        d.Moved = true;
    }
}

QByteArray TRecordStorageGlobals::WriteAccessBody(const QString& userName) {
    QByteArray b(112, ' ');
    // The cut keeps the length within one byte and the text within the body: even at two bytes a
    // character, 52 take 104 of the 110 bytes after the length field.
    const QString name = userName.left(52);
    b[0] = char(name.size());
    b[1] = 0;
    StrToFlaggedWide(name, b.data() + 2);
    return b;
}

void TRecordStorageGlobals::SetWriteAccessName(const QString& userName) {
    if (TBiffRecord* r = Current(ridWRITEACCESS))
        r->Body = WriteAccessBody(userName);
}

void TRecordStorageGlobals::SetDefaults() {
    Clear();
    AddDefault(ridBOF, DefaultBofBody(bofWorkbookGlobals));
    AddDefault(ridWRITEACCESS, QByteArray());
    // Needs the default added just above, as the name is written through Current, which otherwise
    // returns null and nothing is set.
    SetWriteAccessName(QString());
    AddDefault(ridCODEPAGE, Word(1200));
    AddDefault(ridDSF, Word(0));
    AddDefault(ridTABID, QByteArray());
    AddDefault(ridFNGROUPCOUNT, Word(14));
    AddDefault(ridWINDOWPROTECT, Word(0));
    AddDefault(ridPROTECT, Word(0));
    AddDefault(ridPASSWORD, Word(0));
    AddDefault(ridPROT4REV, Word(0));
    QByteArray w1;
    for (uint16_t v : {100, 100, 10000, 7000, 0x0038, 0, 0, 1, 600})
        Put16(w1, v);
    AddDefault(ridWINDOW1, w1);
    AddDefault(ridBACKUP, Word(0));
    AddDefault(ridHIDEOBJ, Word(0));
    AddDefault(ridDATEMODE, Word(0));
    AddDefault(ridPRECISION, Word(1));
    AddDefault(ridREFRESHALL, Word(0));
    AddDefault(ridBOOKBOOL, Word(0));
    // Placeholders hold the position of generated groups among the fixed records, here between
    // BOOKBOOL and COUNTRY.
    AddDefault(phFormatting, QByteArray());
    AddDefault(phBoundsheets, QByteArray());
    QByteArray country;
    Put16(country, 1);
    Put16(country, 46);
    AddDefault(ridCOUNTRY, country);
    QByteArray recalc;
    // The body of RECALCID begins by repeating the record's own id.
    Put16(recalc, ridRECALCID);
    Put16(recalc, 0);
    Put32(recalc, 0x00FFFFFF);
    AddDefault(ridRECALCID, recalc);
    AddDefault(phNames, QByteArray());
    AddDefault(phDrawingGroup, QByteArray());
    AddDefault(phSST, QByteArray());
    AddDefault(ridEOF, QByteArray());
}

void TRecordStorageSheet::SetDefaults() {
    Clear();
    AddDefault(ridBOF, DefaultBofBody(bofWorksheet));
    AddDefault(ridCALCMODE, Word(1));
    AddDefault(ridCALCCOUNT, Word(100));
    AddDefault(ridREFMODE, Word(1));
    AddDefault(ridITERATION, Word(0));
    QByteArray delta;
    PutF64(delta, 0.001);
    AddDefault(ridDELTA, delta);
    AddDefault(ridSAVERECALC, Word(1));
    AddDefault(ridPRINTGRIDLINES, Word(0));
    AddDefault(ridPRINTHEADERS, Word(0));
    AddDefault(ridGRIDSET, Word(1));
    AddDefault(ridGUTS, QByteArray(8, '\0'));
    QByteArray drh;
    Put16(drh, 0);
    Put16(drh, 255);
    AddDefault(ridDEFAULTROWHEIGHT, drh);
    AddDefault(ridWSBOOL, Word(0x04C1));
    AddDefault(phPageBreaks, QByteArray());
    AddDefault(phHeaderFooter, QByteArray());
    AddDefault(phMargins, QByteArray());
    AddDefault(ridHCENTER, Word(0));
    AddDefault(ridVCENTER, Word(0));
    // The body comes to 34 bytes: eight words, two doubles and a closing word.
    QByteArray setup;
    for (uint16_t v : {0, 100, 1, 1, 1, 0x06B6, 600, 600})
        Put16(setup, v);
    PutF64(setup, 0.5);
    PutF64(setup, 0.5);
    Put16(setup, 0);
    AddDefault(ridSETUP, setup);
    AddDefault(ridPROTECT, Word(0));
    AddDefault(ridDEFCOLWIDTH, Word(8));
    AddDefault(ridDIMENSIONS, QByteArray(14, '\0'));
    AddDefault(phColumns, QByteArray());
    AddDefault(phCells, QByteArray());
    QByteArray w2;
    for (uint16_t v : {0x04B6, 0, 0})
        Put16(w2, v);
    Put32(w2, 64);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 0);
    AddDefault(ridWINDOW2, w2);
    AddDefault(phSheetObjects, QByteArray());
    AddDefault(ridEOF, QByteArray());
}
