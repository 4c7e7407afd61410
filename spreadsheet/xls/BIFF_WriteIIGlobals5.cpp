// The workbook globals: the kept list walked in order, the records the model
// owns regenerated, the formatting group (fonts, number formats, cell formats,
// styles, palette) generated from the style sheet.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_WorkbookWords5.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"

#include <algorithm>
#include <cmath>

using namespace biffwrite;

void TXLSWriteII::WriteGlobals() {
    static const THandlerEntry handlers[] = {
        {ridBOF, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteGlobalsBof(); }},
        {ridWRITEACCESS,
         [](TXLSWriteII& w, const TBiffRecord& r) {
             w.FStream.WriteRecord(r.Id, TRecordStorageGlobals::WriteAccessBody(w.FManager.Workbook().UserName));
         }},
        {ridCODEPAGE, [](TXLSWriteII& w, const TBiffRecord& r) { w.FStream.WriteRecord(r.Id, Word16(1200)); }},
        {ridTABID, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteTabId(r); }},
        // Settings in one word each, made from the model; PROTECT stays as read.
        {ridDATEMODE, WriteWorkbookWord},
        {ridPRECISION, WriteWorkbookWord},
        {ridBACKUP, WriteWorkbookWord},
        {ridBOOKBOOL, WriteWorkbookWord},
        {ridREFRESHALL, WriteWorkbookWord},
        {ridPASSWORD, WriteWorkbookWord},
        {ridWINDOW1, [](TXLSWriteII& w, const TBiffRecord& r) { w.WriteWindow1(r); }},
        {phFormatting, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteFormatting(); }},
        {phBoundsheets, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteBoundsheet(); }},
        // OBPROJ: the workbook has a macro project.
        {ridOBPROJ,
         [](TXLSWriteII& w, const TBiffRecord& r) {
             if (w.FRoot.PreserveMacros && w.FRoot.VBA() && !w.FRoot.VBA()->Empty())
                 w.FStream.WriteRecord(r.Id, r.Body);
         }},
        {phDrawingGroup, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteDrawingGroup(); }},
        {phNames, [](TXLSWriteII& w, const TBiffRecord&) { w.WriteNames(); }},
        {phSST, [](TXLSWriteII& w, const TBiffRecord&) { w.FSST.Write([&w] { w.StepProgress(); }); }},
    };
    TRecordStorageGlobals& g = FRoot.Globals();
    if (g.Count() == 0 || FRoot.VersionRead() == 0)
        g.CopyDefaults();
    for (int i = 0; i < g.Count(); ++i) {
        const TBiffRecord& r = *g.GetItems(i);
        try {
            WriteListed(r, Biff5() ? Biff5GlobalsHandler(r.Id) : nullptr, std::begin(handlers), std::end(handlers));
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Error on writing record # %1\r%2").arg(i).arg(e.Message()));
        }
    }
}

void TXLSWriteII::WriteWorkbookWord(TXLSWriteII& w, const TBiffRecord& r) {
    w.FStream.WriteWordRecord(r.Id, uint16_t(FindBiffWorkbookWord(r.Id)->Get(w.FManager.Workbook())));
}

// BOF, room for FILEPASS when the workbook is encrypted, the interface records.
void TXLSWriteII::WriteGlobalsBof() {
    FStream.WriteRecord(ridBOF, DefaultBofBody(bofWorkbookGlobals));
    if (!FRoot.Password.isEmpty())
        FStream.WriteRecord(ridFILEPASS, QByteArray(TXLSCrypt::FilePassSize, '\0'));
    FStream.WriteRecord(ridINTERFACEHDR, Word16(1200));
    FStream.WriteRecord(ridMMS, QByteArray(2, '\0'));
    FStream.WriteRecord(ridINTERFACEEND, QByteArray());
}

void TXLSWriteII::WriteTabId(const TBiffRecord& r) {
    QByteArray b;
    for (int s = 0; s < FManager.Worksheets().Count() + FRoot.SheetCharts().Count(); ++s)
        Put16(b, uint16_t(s + 1));
    FStream.WriteRecord(r.Id, b);
}

void TXLSWriteII::WriteWindow1(const TBiffRecord& r) {
    QByteArray b = r.Body;
    if (b.size() >= 18) {
        b[10] = b[11] = b[12] = b[13] = 0;  // first visible and active sheet
        b[14] = 1;
        b[15] = 0;
    }
    FStream.WriteRecord(r.Id, b);
}

void TXLSWriteII::WriteFormatting() {
    WriteFonts();
    WriteNumberFormats();
    THelperWriteXF xfWriter(FManager, FStream);
    WriteCellFormats(xfWriter);
    WritePalette();
}

// FONT: size, style, colour, weight, position, underline, family, character set and name.
QByteArray TXLSWriteII::FontBody(const TXc12Font* f) const {
    QByteArray b;
    Put16(b, uint16_t(std::lround(std::clamp(f->GetSize(), 1.0, 409.0) * 20)));
    Put16(b, uint16_t(((f->GetStyle() & 2) ? 2 : 0) | ((f->GetStyle() & 8) ? 8 : 0)));
    const uint8_t colour = PaletteIndexOf(FManager.StyleSheet(), f->GetColor(), 0x7F);
    Put16(b, colour == 0x7F || colour == 64 ? 0x7FFF : colour);  // automatic: the system's text colour
    Put16(b, (f->GetStyle() & 1) ? 700 : 400);
    Put16(b, f->GetSubSuperscript() == xssSuperscript ? 1 : f->GetSubSuperscript() == xssSubscript ? 2 : 0);
    static const uint8_t underline[] = {0, 1, 2, 0x21, 0x22};
    Put8(b, underline[std::min<int>(f->GetUnderline(), 4)]);
    Put8(b, uint8_t(f->GetFamily()));
    Put8(b, uint8_t(f->GetCharset()));
    Put8(b, 0);
    PutString8(b, f->GetName().isEmpty() ? QStringLiteral("Arial") : f->GetName().left(255));
    return b;
}

// The model's fonts after its first, as many as the file numbers before its gap at 4 at least.
void TXLSWriteII::ForEachFont(const std::function<void(const TXc12Font*)>& each) {
    TXc12Fonts& fonts = FManager.StyleSheet().Fonts();
    if (fonts.Count() == 1) {
        for (int i = 0; i < 4; ++i)
            each(fonts.GetItems(0));
    } else {
        for (int i = 1; i < fonts.Count(); ++i)
            each(fonts.GetItems(i));
        for (int i = fonts.Count() - 1; i < 4; ++i)
            each(fonts.GetItems(1));
    }
}

void TXLSWriteII::WriteFonts() {
    ForEachFont([this](const TXc12Font* f) { FStream.WriteRecord(ridFONT, FontBody(f)); });
}

void TXLSWriteII::ForEachNumberFormat(const std::function<void(int, const QString&)>& each) {
    TXc12NumberFormats& fmts = FManager.StyleSheet().NumFmts();
    for (int i = 1; i < fmts.Count(); ++i) {
        const TXc12NumberFormat* f = fmts.GetItems(i);
        if (!f || f->GetFormatCode().isEmpty())
            continue;
        if (i <= 49 && !f->Redefined() && f->GetFormatCode() == Xc12BuiltInNumberFormat(i))
            continue;
        each(i, f->GetFormatCode().left(255));
    }
}

void TXLSWriteII::WriteNumberFormats() {
    ForEachNumberFormat([this](int id, const QString& code) {
        QByteArray b;
        Put16(b, uint16_t(id));
        PutString16(b, code);
        FStream.WriteRecord(ridFORMAT, b);
    });
}

// The six built-in styles of a workbook that was not read; the styles read,
// as read, where the file's XFs are written where they stood. Otherwise
// Normal, then the file's other styles: each gets a style format made from
// the cell format its STYLE named (that format is written as a cell format).
void TXLSWriteII::WriteStyles(THelperWriteXF& xfWriter) {
    TXc12XFs& xfs = FManager.StyleSheet().XFs();
    const TStyles& styles = FRoot.Styles();
    if (FRoot.DefaultStyles) {
        // Comma, Comma [0], Currency, Currency [0], Normal, Percent.
        for (const char* body : {"108003ff", "118006ff", "128004ff", "138007ff", "008000ff", "148005ff"})
            FStream.WriteRecord(ridSTYLE, QByteArray::fromHex(body));
        return;
    }
    if (FFileXFs) {
        for (int i = 0; i < styles.Count(); ++i) {
            FStream.WriteRecord(ridSTYLE, styles.GetItems(i).Body);
            if (!styles.GetItems(i).Ext.isEmpty() && !Biff5())
                FStream.WriteRecord(ridSTYLEEXT, styles.GetItems(i).Ext);
        }
        return;
    }
    std::vector<std::pair<int, int>> styleXF;  // kept style -> written style format
    int nextXF = FirstCellXF + xfs.Count();
    for (int i = 0; i < styles.Count(); ++i) {
        const QByteArray& body = styles.GetItems(i).Body;
        if (body.size() < 4)
            continue;
        const uint16_t word = uint16_t(BodyU16(body, 0));
        if ((word & 0x8000) && uint8_t(body[2]) == 0)
            continue;  // Normal: written below
        const int model = (word & 0x0FFF) + 1;
        if (model >= xfs.Count() || !xfs.GetItems(model) || nextXF >= 4000)
            continue;
        xfWriter.Write(xfs.GetItems(model), true);
        styleXF.emplace_back(i, nextXF++);
    }
    QByteArray style;
    Put16(style, 0x8000);
    Put8(style, 0);
    Put8(style, 0xFF);
    FStream.WriteRecord(ridSTYLE, style);
    for (const auto& [kept, written] : styleXF) {
        QByteArray b = styles.GetItems(kept).Body;
        SetBodyWord(b, 0, uint16_t((BodyU16(b, 0) & 0x8000) | written));
        FStream.WriteRecord(ridSTYLE, b);
        if (!styles.GetItems(kept).Ext.isEmpty() && !Biff5())
            FStream.WriteRecord(ridSTYLEEXT, styles.GetItems(kept).Ext);
    }
}

// The colours of the palette, when they were read or set.
void TXLSWriteII::WritePalette() {
    TXc12IndexColorObjs& colours = FManager.StyleSheet().IndexedColors();
    if (colours.Count() <= 8)
        return;
    QByteArray b;
    const int n = std::min(colours.Count() - 8, 56);
    Put16(b, uint16_t(n));
    for (int i = 0; i < n; ++i)
        Put32(b, colours.GetItems(8 + i)->GetRGB() & 0xFFFFFF);
    FStream.WriteRecord(ridPALETTE, b);
}

// The container's bytes are those of the records held, joined; a group that is
// not one whole container is written as held.
void TXLSWriteII::WriteDrawingGroup() {
    constexpr uint16_t dggContainer = 0xF000;
    const TBaseRecordStorage& group = FRoot.DrawingGroup();
    QByteArray joined;
    joined.reserve(qsizetype(group.TotalSize()));
    for (int i = 0; i < group.Count(); ++i) {
        const TBiffRecord& r = *group.GetItems(i);
        if (r.Id != ridMSODRAWINGGROUP && !(i > 0 && r.Id == ridCONTINUE)) {
            joined.clear();
            break;
        }
        joined += r.Body;
    }
    const bool whole = joined.size() >= 8 && (BodyU16(joined, 0) & 0xF) == 0xF && BodyU16(joined, 2) == dggContainer &&
                       qsizetype(BodyU32(joined, 4)) == joined.size() - 8;
    if (!whole) {
        group.WriteAll(FStream);
        return;
    }
    FStream.BeginContinueWrite(BIFF8MaxRecordBody);
    FStream.WriteHeader(ridMSODRAWINGGROUP, 0);
    FStream.WriteEscherHeader(0xF, BodyU16(joined, 0) >> 4, dggContainer, uint32_t(joined.size() - 8));
    FStream.Write(joined.constData() + 8, joined.size() - 8);
    FStream.EndContinueWrite();
}
