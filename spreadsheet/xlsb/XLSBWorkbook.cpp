// Package side of the binary workbook reader: the zip and its relationships,
// the workbook part (sheet list, date system), the style part (number formats
// of the cell styles) and the shared strings.
#include "spreadsheet/xlsb/XLSBWorkbook.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/xlsb/XLSBRecordIds.h"

#include <QBuffer>
#include <QFile>

namespace {

// A rich or phonetic string: flags, the text, then runs that are not needed.
QString RichText(TXLSBRecord& r) {
    r.U8();
    return r.WideString();
}

}  // namespace

// Defined here because the header only declares TOPC_XLSX, and the unique_ptr to it needs the full
// type to destroy it.
TXLSBWorkbook::TXLSBWorkbook() = default;
TXLSBWorkbook::~TXLSBWorkbook() = default;

void TXLSBWorkbook::Clear() {
    // The order matters: the package reads from the stream, and the stream may be a buffer over
    // FBytes, so each goes before what it depends on. FDisplayName is left alone; both load
    // methods set it next.
    FPackage.reset();
    FStream.reset();
    FBytes.clear();
    FSheets.clear();
    FLoaded.clear();
    FXfFormats.clear();
    FFormats.clear();
    FShared.clear();
    FDate1904 = false;
}

void TXLSBWorkbook::LoadFromFile(const QString& fileName) {
    Clear();
    FDisplayName = fileName;
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open \"%1\": %2").arg(fileName, file->errorString()));
    // The file stays open after loading, because Sheet reads worksheet parts from it later.
    FStream = std::move(file);
    Open();
}

void TXLSBWorkbook::LoadFromBytes(const QByteArray& bytes, const QString& displayName) {
    Clear();
    FDisplayName = displayName;
    // The buffer is set on the member rather than the argument, since it must stay readable after
    // this call for worksheets parsed later.
    FBytes = bytes;
    auto buffer = std::make_unique<QBuffer>(&FBytes);
    buffer->open(QIODevice::ReadOnly);
    FStream = std::move(buffer);
    Open();
}

// Expects FStream open and the other members cleared. The workbook part comes first because it
// fills the sheet list that the relationships below are matched against; worksheet parts are not
// read here.
void TXLSBWorkbook::Open() {
    FPackage = std::make_unique<TOPC_XLSX>();
    FPackage->DisplayName = FDisplayName;
    FPackage->MarkReads = false;
    try {
        FPackage->OpenRead(*FStream);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("\"%1\" is not a binary workbook package: %2").arg(FDisplayName, e.Message()));
    }
    TOPCItem* wb = FPackage->Workbook;
    const QString wbName = wb->GetPartName();
    // Turns away packages whose workbook part is XML, such as an .xlsx, before their text is taken
    // for records.
    if (!wbName.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        throw Exception(
            QStringLiteral("\"%1\" is not a binary workbook: its workbook part is \"%2\"").arg(FDisplayName, wbName));
    const TXLSBPlace wbPlace{FDisplayName, wbName};
    const QString wbEntry = FPackage->EntryName(wbName);
    if (wbEntry.isEmpty())
        throw Exception(XLSBFaultText(wbPlace, 0, QStringLiteral("the part is missing")));
    const QByteArray wbBytes = FPackage->Archive()->OpenEntry(wbEntry)->readAll();
    ReadWorkbook(wbBytes, wbPlace);

    QString part;
    const QByteArray styles = PartBytes(QStringLiteral("styles"), part);
    // An empty part name means the part is absent, which is allowed: without styles NumberFormatOf
    // gives 0 for each cell, and without shared strings a cell that refers to one fails in Parse.
    if (!part.isEmpty())
        ReadStyles(styles, {FDisplayName, part});
    const QByteArray sst = PartBytes(QStringLiteral("sharedStrings"), part);
    if (!part.isEmpty())
        ReadSharedStrings(sst, {FDisplayName, part});

    for (TXLSBSheetInfo& s : FSheets) {
        TOPCItem* item = wb->FindById(s.RelId);
        // A sheet with an external target gets an empty part name; Sheet then uses the
        // relationship id in its messages.
        s.PartName = item && !item->IsExternal() ? item->GetPartName() : QString();
    }
    // Only worksheets are tables; chart, dialog and macro sheets are left out.
    std::vector<TXLSBSheetInfo> sheets;
    for (TXLSBSheetInfo& s : FSheets) {
        TOPCItem* item = wb->FindById(s.RelId);
        if (item && OPCTypes::SameType(item->RelType, OPCTypes::Office("worksheet")))
            sheets.push_back(std::move(s));
    }
    FSheets = std::move(sheets);
    // Sized only after the filtering, so that slot i of FLoaded belongs to sheet i of FSheets.
    FLoaded.resize(FSheets.size());
}

// The bytes of the workbook's one part of a type; partName empty when there is none.
QByteArray TXLSBWorkbook::PartBytes(const QString& type, QString& partName) {
    // The name is filled in only once the archive entry is found, so callers can tell a missing
    // part from one that is present but has no bytes.
    partName.clear();
    TOPCItem* item = nullptr;
    try {
        item = FPackage->Workbook->FindSingleChildOfType(OPCTypes::Office(type.toLatin1().constData()));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Bad binary workbook \"%1\": %2").arg(FDisplayName, e.Message()));
    }
    if (!item || item->IsExternal())
        return {};
    const QString entry = FPackage->EntryName(item->GetPartName());
    if (entry.isEmpty())
        return {};
    partName = item->GetPartName();
    try {
        return FPackage->Archive()->OpenEntry(entry)->readAll();
    } catch (const Exception& e) {
        throw Exception(XLSBFaultText({FDisplayName, partName}, 0, e.Message()));
    }
}

void TXLSBWorkbook::ReadWorkbook(const QByteArray& bytes, const TXLSBPlace& place) {
    TXLSBRecordReader reader(bytes, place);
    while (!reader.AtEnd()) {
        TXLSBRecord r = reader.Next();
        if (r.Id() == rtWbProp) {
            // Bit 0 of the flags selects the 1904 date system, which DateText passes on to the
            // formatter.
            FDate1904 = (r.U32() & 1) != 0;
        } else if (r.Id() == rtBundleSh) {
            TXLSBSheetInfo s;
            // The fields must be read in this order, including the unused tab id, because each
            // read starts where the last one ended.
            s.State = r.U32();
            r.U32();  // tab id
            s.RelId = r.NullableWideString();
            s.Name = r.WideString();
            // Sheet names have 1 to 31 UTF-16 units, the limit Excel sets.
            if (s.Name.isEmpty() || s.Name.size() > 31)
                r.Fail(QStringLiteral("a sheet name of %1 characters").arg(s.Name.size()));
            if (FSheets.size() >= 65535)
                r.Fail(QStringLiteral("more than 65535 sheets"));
            FSheets.push_back(std::move(s));
        }
    }
    // Counts sheets of every type, as the filter in Open runs later: a workbook with chart sheets
    // alone passes here and ends with SheetCount 0.
    if (FSheets.empty())
        reader.Fail(0, QStringLiteral("the workbook lists no sheet"));
}

void TXLSBWorkbook::ReadStyles(const QByteArray& bytes, const TXLSBPlace& place) {
    TXLSBRecordReader reader(bytes, place);
    // Format records also occur outside the cell formats block, for named styles. Taking those too
    // would shift the positions that the cells' Xf values index.
    bool cellXfs = false;
    while (!reader.AtEnd()) {
        TXLSBRecord r = reader.Next();
        switch (r.Id()) {
        case rtFmt: {
            const int id = r.U16();
            FFormats.emplace_back(id, r.WideString());
            break;
        }
        case rtBeginCellXFs: cellXfs = true; break;
        case rtEndCellXFs: cellXfs = false; break;
        case rtXF:
            if (cellXfs) {
                r.U16();  // parent style
                // The position in the list is the style index: a cell with Xf 2 gets the format id
                // of the third record in the block.
                FXfFormats.push_back(r.U16());
            }
            break;
        default: break;
        }
    }
}

void TXLSBWorkbook::ReadSharedStrings(const QByteArray& bytes, const TXLSBPlace& place) {
    TXLSBRecordReader reader(bytes, place);
    while (!reader.AtEnd()) {
        TXLSBRecord r = reader.Next();
        if (r.Id() == rtBeginSst) {
            r.U32();
            const uint32_t unique = r.U32();
            // Each item takes at least six bytes, which bounds what the count may reserve.
            FShared.reserve(qsizetype(std::min<uint64_t>(unique, uint64_t(bytes.size()) / 6)));
        } else if (r.Id() == rtSSTItem) {
            // Appended in file order, since cells refer to a shared string by its position.
            FShared.append(RichText(r));
        }
    }
}

const TXLSBSheet& TXLSBWorkbook::Sheet(int index) {
    if (index < 0 || index >= SheetCount())
        throw Exception(
            QStringLiteral("Sheet index %1 out of range in \"%2\"").arg(QString::number(index), FDisplayName));
    // Each slot is filled once and owns its sheet, so the reference returned stays valid until the
    // next Clear or load. Filling it changes the workbook, so concurrent calls need a lock
    // outside.
    std::unique_ptr<TXLSBSheet>& slot = FLoaded[size_t(index)];
    if (!slot) {
        const TXLSBSheetInfo& info = FSheets[size_t(index)];
        const TXLSBPlace place{FDisplayName, info.PartName.isEmpty() ? info.RelId : info.PartName};
        const QString entry = FPackage->EntryName(info.PartName);
        if (entry.isEmpty())
            throw Exception(
                XLSBFaultText(place, 0, QStringLiteral("the part of sheet \"%1\" is missing").arg(info.Name)));
        QByteArray bytes;
        try {
            bytes = FPackage->Archive()->OpenEntry(entry)->readAll();
        } catch (const Exception& e) {
            throw Exception(XLSBFaultText(place, 0, e.Message()));
        }
        auto sheet = std::make_unique<TXLSBSheet>();
        sheet->Parse(bytes, place, int(FShared.size()));
        // Stored only after parsing succeeds: if Parse throws, the slot stays empty and the next
        // call tries again instead of returning a half-filled sheet.
        slot = std::move(sheet);
    }
    return *slot;
}
