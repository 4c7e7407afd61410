/*
 * Takes pictures into a sheet's drawing, from a caller or from a loaded .xls workbook, and writes
 * them out again as .xls drawing records. The bytes of a new picture are first probed for format
 * and pixel size; its place is then held as a cell plus an offset in EMU. Loading also turns notes
 * into comments, and flags the pictures it adds so that saving does not write them twice. Saving
 * builds its records inside the workbook's own storage, writes the stream and then puts the
 * earlier records back.
 */
#include "spreadsheet/excel/XLSPicture5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSBiffDrawings5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <algorithm>
#include <cmath>

namespace {

// 914400 EMU to the inch at 96 pixels to the inch.
constexpr qint64 EmuPerPixel = 9525;
constexpr int MaxPixels = 65535;

// The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise extend
// its sign into the upper bits. The caller checks that the bytes exist.
int Be16(const QByteArray& d, qsizetype at) { return (uint8_t(d[at]) << 8) | uint8_t(d[at + 1]); }

quint32 Le32(const QByteArray& d, qsizetype at) {
    return quint32(uint8_t(d[at])) | (quint32(uint8_t(d[at + 1])) << 8) | (quint32(uint8_t(d[at + 2])) << 16) |
           (quint32(uint8_t(d[at + 3])) << 24);
}

quint32 Be32(const QByteArray& d, qsizetype at) { return (quint32(Be16(d, at)) << 16) | quint32(Be16(d, at + 2)); }

// Steps from marker to marker after the two-byte start of image until a frame header gives the
// size. On any early return the size stays 0, which the caller takes as unknown.
void JpegSize(const QByteArray& d, TXLSImageInfo& info) {
    qsizetype at = 2;
    while (at + 4 <= d.size()) {
        if (uint8_t(d[at]) != 0xFF)
            return;
        const uint8_t marker = uint8_t(d[at + 1]);
        // A marker may be preceded by extra 0xFF fill bytes, so only one byte is skipped and the
        // second 0xFF is looked at again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the next marker
        // for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const int length = Be16(d, at + 2);
        if (length < 2)
            return;
        // Frame headers: SOF0 to SOF15 but DHT, JPG and DAC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Height takes bytes 5 and 6 and width bytes 7 and 8 from the marker, so nine bytes
            // must be there.
            if (at + 9 > d.size())
                return;
            info.Height = Be16(d, at + 5);
            info.Width = Be16(d, at + 7);
            return;
        }
        // Entropy-coded data follows a start of scan, and nothing follows the end of image, so
        // there are no more segments to step over.
        if (marker == 0xDA || marker == 0xD9)
            return;
        // The length counts its own two bytes but not the marker's two: a length of 16 moves on by
        // 18.
        at += 2 + length;
    }
}

}  // namespace

// The format is told by signature alone, so Extension can be set while the size stays 0;
// InsertPicture then needs the size from its caller. An empty Extension means the format was not
// recognised.
TXLSImageInfo ImageInfo(const QByteArray& d) {
    TXLSImageInfo info;
    if (d.startsWith("\x89PNG\r\n\x1a\n")) {
        info.Extension = QStringLiteral("png");
        // IHDR has to be the first chunk: its name stands at 12, after the 8-byte signature and
        // the 4-byte chunk length, with width at 16 and height at 20.
        if (d.size() >= 24 && d.mid(12, 4) == "IHDR") {
            const quint32 w = Be32(d, 16), h = Be32(d, 20);
            // Compared while still unsigned, as a value above the int range would turn negative in
            // the cast.
            if (w <= quint32(MaxPixels) && h <= quint32(MaxPixels)) {
                info.Width = int(w);
                info.Height = int(h);
            }
        }
    } else if (d.startsWith("BM") && d.size() >= 26) {
        info.Extension = QStringLiteral("bmp");
        const qint32 w = qint32(Le32(d, 18)), h = qint32(Le32(d, 22));
        // A BMP stored top row first has a negative height, so -200 counts as 200 rows. The lower
        // bound also keeps the negation from overflowing.
        if (w > 0 && w <= MaxPixels && h != 0 && h >= -MaxPixels && h <= MaxPixels) {
            info.Width = w;
            info.Height = h < 0 ? -h : h;
        }
    } else if (d.size() >= 3 && uint8_t(d[0]) == 0xFF && uint8_t(d[1]) == 0xD8 && uint8_t(d[2]) == 0xFF) {
        info.Extension = QStringLiteral("jpeg");
        JpegSize(d, info);
    }
    return info;
}

// Every check comes before AddPicture, so a picture that is refused leaves no trace in the
// drawing.
bool TXLSComponent5::InsertPicture(const TXLSPicture& picture, int sheet) {
    TXLSWorksheet& ws = GetItems(sheet);
    const TXLSImageInfo info = ImageInfo(picture.Data);
    if (info.Extension.isEmpty())
        throw Exception(
            QStringLiteral("The picture for sheet \"%1\" is not a PNG, JPEG or BMP image").arg(ws.GetName()));
    // Each dimension is settled on its own: with only Width given, the height still comes from the
    // image and the proportions are not kept.
    const int width = picture.Width > 0 ? picture.Width : info.Width;
    const int height = picture.Height > 0 ? picture.Height : info.Height;
    if (width <= 0 || height <= 0 || width > MaxPixels || height > MaxPixels)
        throw Exception(QStringLiteral("The size of the picture for sheet \"%1\" can not be told").arg(ws.GetName()));
    if (picture.Col < 0 || picture.Row < 0 || picture.Col > XLSMaxCol || picture.Row > XLSMaxRow ||
        picture.ColOffset < 0 || picture.RowOffset < 0)
        throw Exception(QStringLiteral("A picture can not stand at column %1, row %2 of sheet \"%3\"")
                            .arg(picture.Col + 1)
                            .arg(picture.Row + 1)
                            .arg(ws.GetName()));
    if (picture.TwoCell) {
        // The second corner lies on the sheet, below and right of the first.
        const auto before = [](int a, qint64 aOff, int b, qint64 bOff) { return a < b || (a == b && aOff < bOff); };
        if (picture.Col2 < 0 || picture.Row2 < 0 || picture.Col2 > XLSMaxCol || picture.Row2 > XLSMaxRow ||
            picture.Col2Offset < 0 || picture.Row2Offset < 0 ||
            !before(picture.Col, picture.ColOffset, picture.Col2, picture.Col2Offset) ||
            !before(picture.Row, picture.RowOffset, picture.Row2, picture.Row2Offset))
            throw Exception(
                QStringLiteral("A picture can not end at column %1, row %2 of sheet \"%3\": that is not below and "
                               "right of where it starts")
                    .arg(picture.Col2 + 1)
                    .arg(picture.Row2 + 1)
                    .arg(ws.GetName()));
    }
    TXc12DataWorksheet& model = ws.ModelSheet();
    if (FBiff && FBiff->DrawingGroup().Count() > 0)
        throw Exception(QStringLiteral("The workbook \"%1\" holds drawings of its own; pictures can not be added to it")
                            .arg(Filename()));
    // A drawing part the read could not take into the sheet's drawing goes back
    // as read, and nothing can be added to it.
    if (auto* kept = dynamic_cast<TXLSXKeptSheet*>(model.Kept.get());
        kept && kept->Doc && kept->Doc->GetWorksheet()->Drawing->Has(TCT_Drawing::aR_id) && !model.Drawing().Loaded)
        throw Exception(
            QStringLiteral("Sheet \"%1\" has drawings of its own; pictures can not be added to it").arg(ws.GetName()));
    TXc12Picture p;
    p.Data = picture.Data;
    p.Extension = info.Extension;
    p.Col = picture.Col;
    p.Row = picture.Row;
    p.ColOffset = picture.ColOffset;
    p.RowOffset = picture.RowOffset;
    // A width of 64 pixels becomes 64 * 9525 = 609600 EMU.
    p.Width = width * EmuPerPixel;
    p.Height = height * EmuPerPixel;
    p.TwoCell = picture.TwoCell;
    // Dropped for a picture with one anchor cell, which has no second corner to follow the cells.
    p.SizeWithCells = picture.TwoCell && picture.SizeWithCells;
    p.Col2 = picture.Col2;
    p.Row2 = picture.Row2;
    p.Col2Offset = picture.Col2Offset;
    p.Row2Offset = picture.Row2Offset;
    ws.GetDrawing().AddPicture(p);
    return true;
}

// The kept drawing records of a loaded .xls workbook: each sheet's notes
// become comments, its pictures pictures of the sheet's drawing (written only
// when the workbook is saved as .xlsx).
namespace {

// The file extension of a picture of the store by its BLIP type; empty for other types.
QString BlipExtension(int type) {
    switch (type) {
    case 2: return QStringLiteral("emf");
    case 3: return QStringLiteral("wmf");
    case 4: return QStringLiteral("pict");
    case 5: return QStringLiteral("jpeg");
    case 6: return QStringLiteral("png");
    case 7: return QStringLiteral("bmp");
    case 17: return QStringLiteral("tiff");
    default: return QString();
    }
}

// Flattens the comments to three strings each, position, author and text, so that two lists can be
// compared with ==. The order of the comments counts too; their formatting does not.
QStringList NoteKeys(const TXLSComments& comments) {
    QStringList keys;
    for (int i = 0; i < comments.Count(); ++i) {
        const TXLSComment c = comments.Items(i);
        keys << QStringLiteral("%1,%2").arg(c.Col).arg(c.Row) << c.Author << c.Text;
    }
    return keys;
}

// The notes of a sheet's drawing records, as the sheet's comments take them.
void AddBiffNotes(const TBaseRecordStorage& objects, TXLSComments& comments) {
    // Notes off the sheet are passed over here because TXLSComments::Add would throw and abort the
    // load. Two notes on one cell leave the later one's text and author.
    for (const TXLSBiffNote& n : ReadBiffNotes(objects))
        if (n.Col <= XLSMaxCol && n.Row <= XLSMaxRow)
            comments.Add(n.Col, n.Row, n.Text, n.Author);
}

// One arrow per column of a filter that an .xls sheet can hold, on its first
// row; none for a column whose button is hidden.
std::vector<TXLSBiffFilterArrow> FilterArrows(const TXc12AutoFilter& af) {
    std::vector<TXLSBiffFilterArrow> arrows;
    const TXLSCellArea& a = af.Ref;
    if (!af.Present || a.Col1 < 0 || a.Row1 < 0 || a.Col2 < a.Col1 || a.Row2 < a.Row1 || a.Col2 > XLSMaxCol ||
        a.Row2 > XLSMaxRow)
        return arrows;
    for (int col = a.Col1; col <= a.Col2; ++col) {
        TXLSBiffFilterArrow arrow{col, a.Row1, false};
        bool hidden = false;
        for (int i = 0; i < af.Count(); ++i) {
            const TXc12AutoFilterColumn& c = *af.GetItems(i);
            // ColId counts from the first column of the filter: in a filter that starts at column
            // 2, sheet column 4 has ColId 2.
            if (c.ColId != col - a.Col1)
                continue;
            hidden = c.HiddenButton || !c.ShowButton;
            // Decides whether the arrow is marked as filtering. A filter list that is present but
            // empty and does not select blanks does not count as a condition.
            arrow.Filtered = (c.HasFilters && (!c.Filters.isEmpty() || c.Blank)) ||
                             (c.HasCustomFilters && !c.CustomFilters.empty()) || c.HasTop10;
        }
        if (!hidden)
            arrows.push_back(arrow);
    }
    return arrows;
}

}  // namespace

// Runs over the records the loaded workbook keeps for this sheet; without a BIFF workbook, or for
// a sheet beyond its count, there is nothing to take over. The blips are the workbook's picture
// store, which the sheet's pictures refer to by number.
void TXLSWorksheet::AfterLoad(const std::vector<TXLSBiffBlip>& blips) {
    TBIFF5* biff = FWorkbook.Biff();
    if (!biff || Index >= biff->SheetCount())
        return;
    const TBaseRecordStorage& objects = biff->GetSheet(Index).DrawingObjects();
    AddBiffNotes(objects, Comments());
    int k = 0;
    for (const TXLSBiffPicture& p : ReadBiffPictures(objects)) {
        // Counted before the checks, so a skipped picture still uses up its number: if the second
        // is dropped, the third keeps the name Pict1_3 on the first sheet.
        ++k;
        if (p.BlipIndex > int(blips.size()))
            continue;
        // BlipIndex counts from 1.
        const TXLSBiffBlip& blip = blips[size_t(p.BlipIndex - 1)];
        const QString extension = BlipExtension(blip.Type);
        if (extension.isEmpty() || blip.Data.isEmpty())
            continue;
        // Offsets count 1/1024 of a column and 1/256 of a row, taken here
        // at the default 64 by 20 pixels, each to the nearest pixel.
        const auto dx = [](int v) { return std::llround(std::min(v, 1023) / 1024.0 * 64); };
        // A row offset of 128 gives 10 pixels. The cap holds larger values to the cell: 400 is
        // taken as 255, which is 19.92 and rounds to 20.
        const auto dy = [](int v) { return std::llround(std::min(v, 255) / 256.0 * 20); };
        TXc12Picture pic;
        pic.Data = blip.Data;
        pic.Extension = extension;
        pic.Name = QStringLiteral("Pict%1_%2.%3")
                       .arg(Index + 1)
                       .arg(k)
                       .arg(extension == QLatin1String("jpeg") ? QStringLiteral("jpg") : extension);
        pic.Col = p.Col1;
        pic.Row = p.Row1;
        pic.ColOffset = dx(p.Dx1) * EmuPerPixel;
        pic.RowOffset = dy(p.Dy1) * EmuPerPixel;
        pic.TwoCell = true;
        // Keeps the second corner from lying in a column before the first when the record has them
        // reversed; the next line does so for rows.
        pic.Col2 = std::max(p.Col2, p.Col1);
        pic.Row2 = std::max(p.Row2, p.Row1);
        pic.Col2Offset = dx(p.Dx2) * EmuPerPixel;
        pic.Row2Offset = dy(p.Dy2) * EmuPerPixel;
        // From column 1 at 16 pixels to column 3 at 32 pixels is 2 * 64 + 32 - 16 = 144 pixels, or
        // 1371600 EMU. Reversed offsets within one column would go negative and are held at 0.
        pic.Width = std::max<qint64>(0, (qint64(pic.Col2 - pic.Col) * 64 + dx(p.Dx2) - dx(p.Dx1)) * EmuPerPixel);
        pic.Height = std::max<qint64>(0, (qint64(pic.Row2 - pic.Row) * 20 + dy(p.Dy2) - dy(p.Dy1)) * EmuPerPixel);
        // Makes WriteBiffWithPictures pass this picture over, since the records it came from are
        // still in the sheet's storage and are written from there.
        pic.FromFile = true;
        GetDrawing().AddPicture(pic);
    }
}

// Gathers new pictures and changed comments first, then saves the drawing records, edits them, and
// writes. Whatever can not be expressed in the workbook raises an exception instead of being left
// out silently.
QByteArray TXLSComponent5::WriteBiffWithPictures() {
    std::vector<TXLSBiffNewPicture> pictures;
    for (int s = 0; s < GetCount() && s < FBiff->SheetCount(); ++s)
        for (const TXc12Picture* held : GetItems(s).GetDrawing().Pictures()) {
            const TXc12Picture& p = *held;
            if (p.FromFile)
                continue;
            // The far corner at the default 64 by 20 pixels a cell.
            const qint64 x1 = p.ColOffset / EmuPerPixel, y1 = p.RowOffset / EmuPerPixel;
            // Measured from the left and top edge of the anchor cell, not from the picture's own
            // corner, so the divisions below give whole cells to add to Col and Row.
            const qint64 x2 = x1 + p.Width / EmuPerPixel, y2 = y1 + p.Height / EmuPerPixel;
            TXLSBiffNewPicture n;
            n.Sheet = s;
            n.Data = p.Data;
            if (p.Extension == QLatin1String("jpeg")) {
                n.BlipType = 5;
            } else if (p.Extension == QLatin1String("bmp") && p.Data.size() > 14) {
                n.BlipType = 7;
                // Leaves out the 14-byte BMP file header, so the data starts at the bitmap info
                // header.
                n.Data = p.Data.mid(14);
            } else if (p.Extension != QLatin1String("png")) {
                throw Exception(QStringLiteral("A %1 picture of sheet \"%2\" can not be written to an .xls workbook")
                                    .arg(p.Extension.toUpper(), GetItems(s).GetName()));
            }
            // With an offset of 100 pixels from column 2, one whole column of 64 goes into Col1
            // (3) and the remaining 36 pixels become Dx1 = 36 * 1024 / 64 = 576.
            n.Anchor.Col1 = p.Col + int(x1 / 64);
            n.Anchor.Dx1 = int((x1 % 64) * 1024 / 64);
            n.Anchor.Row1 = p.Row + int(y1 / 20);
            n.Anchor.Dy1 = int((y1 % 20) * 256 / 20);
            // An .xls sheet ends at column 255 and row 65535, so a corner beyond that is pulled
            // back to the last cell.
            n.Anchor.Col2 = int(std::min<qint64>(p.Col + x2 / 64, 255));
            n.Anchor.Dx2 = int((x2 % 64) * 1024 / 64);
            n.Anchor.Row2 = int(std::min<qint64>(p.Row + y2 / 20, 65535));
            n.Anchor.Dy2 = int((y2 % 20) * 256 / 20);
            n.Anchor.Col1 = std::min(n.Anchor.Col1, 255);
            n.Anchor.Row1 = std::min(n.Anchor.Row1, 65535);
            pictures.push_back(n);
        }
    // Comments other than the notes of a sheet's own records become notes; a
    // sheet whose notes are unchanged keeps its records as read.
    std::vector<TXLSBiffNewNote> notes;
    for (int s = 0; s < GetCount() && s < FBiff->SheetCount(); ++s) {
        const TXLSComments& comments = GetItems(s).Comments();
        // Reads the sheet's own notes afresh into a scratch list, the way AfterLoad did. The same
        // notes are skipped or replaced in both, so untouched comments compare equal.
        TXc12Comments held;
        TXLSComments read(held);
        AddBiffNotes(FBiff->GetSheet(s).DrawingObjects(), read);
        if (NoteKeys(comments) == NoteKeys(read))
            continue;
        // New notes can only be built where there are no drawing records yet, neither in the sheet
        // nor in the globals.
        if (FBiff->GetSheet(s).DrawingObjects().Count() > 0 || FBiff->DrawingGroup().Count() > 0)
            throw Exception(QStringLiteral("The workbook \"%1\" holds drawings of its own; the changed comments of "
                                           "sheet \"%2\" can not be written")
                                .arg(Filename(), GetItems(s).GetName()));
        for (int i = 0; i < comments.Count(); ++i) {
            const TXLSComment c = comments.Items(i);
            notes.push_back({s, c.Col, c.Row, c.Author, c.Text});
        }
    }
    // The drawing records are built or edited for this write only: the
    // workbook keeps its records as read and the pictures, notes and filters
    // they come from.
    struct TRestore {
        TBIFF5& Biff;
        TBaseRecordStorage Group;
        std::vector<std::unique_ptr<TBaseRecordStorage>> Sheets;
        // Runs on every way out of the function, exceptions included. Clearing comes first because
        // the storage may by then hold records built for this write.
        ~TRestore() {
            Biff.DrawingGroup().Clear();
            Group.CopyTo(Biff.DrawingGroup());
            // Goes by the copies that were made, not by the sheet count: if copying stops halfway,
            // sheets without a copy are not cleared.
            for (size_t s = 0; s < Sheets.size(); ++s) {
                Biff.GetSheet(int(s)).DrawingObjects().Clear();
                Sheets[s]->CopyTo(Biff.GetSheet(int(s)).DrawingObjects());
            }
        }
    } restore{*FBiff, {}, {}};
    FBiff->DrawingGroup().CopyTo(restore.Group);
    // Covers the BIFF workbook's full sheet count, so that a sheet's index in restore.Sheets is
    // also its index in the workbook.
    for (int s = 0; s < FBiff->SheetCount(); ++s) {
        restore.Sheets.push_back(std::make_unique<TBaseRecordStorage>());
        FBiff->GetSheet(s).DrawingObjects().CopyTo(*restore.Sheets.back());
    }
    if (!pictures.empty() || !notes.empty()) {
        std::vector<int> sheets;
        // Pictures were gathered sheet by sheet, so a look at the last entry is enough to avoid
        // duplicates. A note's sheet may be anywhere in the list and has to be searched for.
        for (const TXLSBiffNewPicture& p : pictures)
            if (sheets.empty() || sheets.back() != p.Sheet)
                sheets.push_back(p.Sheet);
        for (const TXLSBiffNewNote& n : notes)
            if (std::find(sheets.begin(), sheets.end(), n.Sheet) == sheets.end())
                sheets.push_back(n.Sheet);
        bool drawn = FBiff->DrawingGroup().Count() > 0;
        for (int s : sheets)
            drawn = drawn || FBiff->GetSheet(s).DrawingObjects().Count() > 0;
        if (drawn)
            throw Exception(
                QStringLiteral("The workbook \"%1\" holds drawings of its own; its new pictures can not be written")
                    .arg(Filename()));
        // Must come before the filter arrows below, which go into the same storages: arrows placed
        // first would leave drawing records where the check above requires none.
        BuildBiffPictures(
            pictures, FBiff->DrawingGroup(),
            [this](int s) -> TBaseRecordStorage& { return FBiff->GetSheet(s).DrawingObjects(); }, notes);
    }
    // The drop-down arrows of each sheet's filter.
    for (int s = 0; s < GetCount() && s < FBiff->SheetCount(); ++s)
        SetBiffFilterArrows(FBiff->GetSheet(s).DrawingObjects(), FBiff->DrawingGroup(),
                            FilterArrows(GetItems(s).ModelSheet().AutoFilter()));
    // The stream is complete before restore is destroyed, so it holds the edited records while the
    // workbook gets its earlier ones back.
    return FBiff->WriteToStream();
}
