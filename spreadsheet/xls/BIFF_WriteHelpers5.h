#pragma once
// Parts of the BIFF8 writer's workbook globals: the sheet list with the places
// of its stream offsets, the cell formats and the shared strings.
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xls/BIFF_ByteText5.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"
#include "spreadsheet/xls/BIFF_Sheet5.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// The palette index of a model colour: an indexed colour's own, an RGB or
// theme colour the nearest entry of the palette, else automatic.
uint8_t PaletteIndexOf(const TXc12DataStyleSheet& styles, const TXc12Color& c, uint8_t automatic);

// One BOUNDSHEET record: which sheet, and where its stream offset lies once written.
class TBoundsheetData {
public:
    uint8_t Kind = 0;  // 0 worksheet, 1 chart sheet, 2 VB module, 3 macro sheet
    int Index = 0;     // in the sheets, or in the chart sheets
    qint64 OffsetPos = -1;
    QString Name;
    uint8_t Hidden = hsVisible;
    uint8_t Dt = 0;  // the record's sheet type
    // Writes the stream's current end into the record's offset field.
    void PatchOffset(TXLSStream& stream) const;
};

class TBoundsheetList {
public:
    int Count() const { return int(FItems.size()); }
    TBoundsheetData& GetItems(int index) const { return *FItems.at(size_t(index)); }
    // The entry of a worksheet, VB module or macro sheet; of a chart sheet; none when absent.
    TBoundsheetData* GetSheets(int index) const;
    TBoundsheetData* GetCharts(int index) const;
    // A sheet of the given TSheet kind (0 worksheet, 1 VB module, 2 macro sheet).
    TBoundsheetData& AddSheet(int index, const QString& name, uint8_t hidden, uint8_t kind);
    // A kept substream that is no worksheet, with the sheet type and state it was read with.
    TBoundsheetData& AddChart(int index, const QString& name, uint8_t hidden = 0, uint8_t dt = 0x02);
    void Clear() { FItems.clear(); }
    // BOUNDSHEET: offset (patched later), state, sheet type, name.
    void Write(TXLSStream& stream);
    // The same in the form of Excel 5.0/95: the name in 8 bits.
    void Write5(TXLSStream& stream, TBiffByteText& text);

private:
    std::vector<std::unique_ptr<TBoundsheetData>> FItems;
};

// The XF written for a model cell format of a workbook read from a file: the
// model's default format is the file's default cell format 15, format k the
// file's XF k - 1.
inline int ModelXFToBIFF(int modelXF) { return modelXF <= 0 ? 15 : modelXF - 1; }

// The cell formats: the style formats the writer puts first and one XF per model cell format.
class THelperWriteXF {
public:
    THelperWriteXF(TXc12Manager& manager, TXLSStream& stream) : FManager(manager), FStream(stream) {}
    // The 15 style formats that precede the cell formats.
    void WriteStyleXFs();
    // The style formats 16 to 20 of the built-in styles Comma, Comma [0],
    // Currency, Currency [0] and Percent.
    void WriteBuiltInStyleXFs();
    // One XF per model cell format from first to end (exclusive) in order; an
    // absent entry gets a plain one. With the words read with the file's XFs
    // (typeWords, by file XF: model format k is file XF k - 1), a style format
    // is written as one, and a cell format keeps its parent style.
    void WriteXFs(int first, int end, const std::vector<uint16_t>* typeWords = nullptr);
    // The body of a cell format with its parent style (a file XF), or of a
    // style format made from it.
    QByteArray Body(const TXc12XF* xf, bool asStyle, int parent = 0) const;
    void Write(const TXc12XF* xf, bool asStyle, int parent = 0) { WriteBody(Body(xf, asStyle, parent)); }
    // The bodies are written in the form of Excel 5.0/95.
    bool Biff5 = false;
    // The file's font index of a model font (file index 4 does not exist).
    static int FileFont(TXc12Manager& manager, const TXc12Font* font);

private:
    void WriteBody(const QByteArray& body);
    TXc12Manager& FManager;
    TXLSStream& FStream;
};

// The EXTSST entries: where every bucket's first string starts.
class THelperWriteExtSST {
public:
    explicit THelperWriteExtSST(int bucketSize) : FBucketSize(bucketSize) {}
    int BucketSize() const { return FBucketSize; }
    void Add(uint32_t streamPos, uint16_t offset) { FItems.push_back({streamPos, offset}); }
    int Count() const { return int(FItems.size()); }
    void Write(TXLSStream& stream) const;

private:
    struct TEntry {
        uint32_t Pos;
        uint16_t Offset;
    };
    int FBucketSize;
    std::vector<TEntry> FItems;
};

// The shared strings of the written file: collected from the cells, then
// written as SST with its CONTINUE records and EXTSST.
class THelperWriteSST {
public:
    explicit THelperWriteSST(TXLSStream& stream) : FStream(stream) {}
    // A string used once more; a formula's text result is merged with an equal
    // shared string. Returns its index.
    int Add(QStringView text, bool formula) {
        return formula || FTable.Indexed() ? FTable.Add(text) : FTable.Append(text);
    }
    // A text with formatting runs (see TBiffSharedStrings::AppendRich); its index.
    int AddRich(QStringView text, std::vector<uint32_t> runs) { return FTable.AppendRich(text, std::move(runs)); }
    // One more use of a string added before.
    void Use() { FTable.Use(); }
    // Starts from strings collected elsewhere (none added so far), keeping their indexes.
    void Seed(TBiffSharedStrings&& strings) { FTable = std::move(strings); }
    int IndexOf(QStringView text) { return FTable.IndexOf(text); }
    int Count() const { return FTable.Count(); }
    // About the bytes of the strings' records.
    qsizetype Size() const { return FTable.FormBytes() + 3 * qsizetype(FTable.Count()) + 8; }
    // step is called once per string written.
    void Write(const std::function<void()>& step);

private:
    TXLSStream& FStream;
    TBiffSharedStrings FTable;
};
