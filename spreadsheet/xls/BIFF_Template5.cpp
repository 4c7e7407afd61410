/*
 * Builds an empty one-sheet .xls workbook in memory, record by record, and loads it through
 * ReadFromStream. The globals go into the stream first and the sheet's records after them. A field
 * that points ahead is written as zero and patched in the stream's data once its target has a
 * position. Two property set streams are added before the container is made. The order of the
 * records matters, because some name earlier ones by position.
 */
#include "spreadsheet/xls/BIFF_Template5.h"

#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

namespace {

QByteArray Words(std::initializer_list<uint16_t> values) {
    QByteArray b;
    for (uint16_t v : values)
        Put16(b, v);
    return b;
}

// The 20-byte body of an XF record. The third word holds the lock bit, the style bit and the
// parent: 0xFFF5 is a locked style without a parent, 0x0001 a locked cell format under XF 0.
// usedAttributes lands in the high byte of its word, so 0xF4 is stored as 0xF400.
QByteArray Xf(uint16_t font, uint16_t format, bool style, uint8_t usedAttributes) {
    QByteArray b;
    Put16(b, font);
    Put16(b, format);
    Put16(b, style ? 0xFFF5 : 0x0001);
    Put16(b, 0x0020);
    Put16(b, uint16_t(usedAttributes) << 8);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put16(b, 0x20C0);
    return b;
}

QByteArray Font() {
    QByteArray b;
    Put16(b, 200);
    Put16(b, 0);
    Put16(b, 0x7FFF);
    Put16(b, 400);
    Put16(b, 0);
    Put8(b, 0);
    Put8(b, 0);
    Put8(b, 0);
    Put8(b, 0);
    PutString8(b, QStringLiteral("Arial"));
    return b;
}

QByteArray Format(uint16_t id, const QString& code) {
    QByteArray b;
    Put16(b, id);
    PutString16(b, code);
    return b;
}

// A property set stream with the given properties (id, and a value of type
// VT_LPSTR, VT_I2 or a vector) under one format id.
QByteArray PropertySet(const QByteArray& formatId, const QByteArray& properties, int count) {
    QByteArray b;
    Put16(b, 0xFFFE);
    Put16(b, 0);
    Put32(b, 0x00020006);  // OS version
    b.append(QByteArray(16, '\0'));
    Put32(b, 1);
    b.append(formatId);
    // The section starts after 28 bytes of header, the 16-byte format id and this 4-byte offset:
    // 28 + 16 + 4 = 48.
    Put32(b, 48);
    QByteArray section;
    Put32(section, uint32_t(8 + properties.size()));
    Put32(section, uint32_t(count));
    section.append(properties);
    b.append(section);
    return b;
}

// The first three fields go out little-endian and the last eight bytes as given: 0xF29F85E0
// becomes E0 85 9F F2.
QByteArray Guid(uint32_t a, uint16_t b, uint16_t c, std::initializer_list<uint8_t> rest) {
    QByteArray g;
    Put32(g, a);
    Put16(g, b);
    Put16(g, c);
    for (uint8_t x : rest)
        Put8(g, x);
    return g;
}

// The length counts the closing zero but not the padding: "Sheet1" gives length 7 and 4 + 7 = 11
// bytes, padded to 12. The padding keeps the value that follows on a 4-byte boundary.
QByteArray Lpstr(const QByteArray& text) {
    QByteArray b;
    Put32(b, uint32_t(text.size() + 1));
    b.append(text);
    b.append('\0');
    while (b.size() % 4)
        b.append('\0');
    return b;
}

// Summary information: the code page only. Document summary information: the
// code page, and one part title "Sheet1" under the heading "Worksheets".
void AddPropertySets(TCompoundEntry& root) {
    // Puts the table of ids and offsets first and the values after it. Offsets count from the
    // start of the section, so head covers its size and count fields and 8 bytes a property: with
    // three properties the code page stands at 32, the headings at 40 and, as those take 36 bytes,
    // the titles at 76.
    auto build = [](const QByteArray& fmt, const std::vector<std::pair<uint32_t, QByteArray>>& props) {
        QByteArray offsets, values;
        const int head = 8 + 8 * int(props.size());
        for (const auto& [id, value] : props) {
            Put32(offsets, id);
            Put32(offsets, uint32_t(head + values.size()));
            values.append(value);
        }
        return PropertySet(fmt, offsets + values, int(props.size()));
    };
    QByteArray codePage;
    Put32(codePage, 2);  // VT_I2
    Put16(codePage, 1252);
    Put16(codePage, 0);
    const QByteArray summary = Guid(0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9});
    root.AddStream(QStringLiteral("\x05SummaryInformation"), build(summary, {{1, codePage}}));
    QByteArray headings;  // VT_VECTOR | VT_VARIANT: ("Worksheets", 1)
    Put32(headings, 0x100C);
    Put32(headings, 2);
    Put32(headings, 0x1E);
    headings.append(Lpstr("Worksheets"));
    Put32(headings, 3);
    Put32(headings, 1);
    QByteArray titles;  // VT_VECTOR | VT_LPSTR
    Put32(titles, 0x101E);
    Put32(titles, 1);
    titles.append(Lpstr("Sheet1"));
    const QByteArray docSummary = Guid(0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE});
    // The literal is split after \x05 because a hex escape takes in the hex digits that follow,
    // and the D of Document is one; the S of Summary is not.
    root.AddStream(QStringLiteral("\x05"
                                  "DocumentSummaryInformation"),
                   build(docSummary, {{1, codePage}, {0x0C, headings}, {0x0D, titles}}));
}

// FONT, FORMAT, XF and STYLE records of the built-in workbook.
void WriteTemplateFormatting(TXLSStream& s) {
    auto rec = [&](uint16_t id, const QByteArray& body) { s.WriteRecord(id, body); };
    for (int i = 0; i < 4; ++i)
        rec(ridFONT, Font());
    const std::pair<uint16_t, const char*> formats[] = {
        {5, R"(#,##0\ "kr";\-#,##0\ "kr")"},
        {6, R"(#,##0\ "kr";[Red]\-#,##0\ "kr")"},
        {7, R"(#,##0.00\ "kr";\-#,##0.00\ "kr")"},
        {8, R"(#,##0.00\ "kr";[Red]\-#,##0.00\ "kr")"},
        {42, R"(_-* #,##0\ "kr"_-;\-* #,##0\ "kr"_-;_-* "-"\ "kr"_-;_-@_-)"},
        {41, R"(_-* #,##0\ _k_r_-;\-* #,##0\ _k_r_-;_-* "-"\ _k_r_-;_-@_-)"},
        {44, R"(_-* #,##0.00\ "kr"_-;\-* #,##0.00\ "kr"_-;_-* "-"??\ "kr"_-;_-@_-)"},
        {43, R"(_-* #,##0.00\ _k_r_-;\-* #,##0.00\ _k_r_-;_-* "-"??\ _k_r_-;_-@_-)"}};
    for (const auto& [id, code] : formats)
        rec(ridFORMAT, Format(id, QString::fromUtf8(code)));
    // XF records are numbered in the order written: 0 to 14 are styles, 15 is the cell format, 16
    // to 20 are the styles for number formats 43, 41, 44, 42 and 9. Adding or moving one shifts
    // the numbers the STYLE records below rely on.
    rec(ridXF, Xf(0, 0, true, 0));
    for (int i = 1; i < 15; ++i)
        rec(ridXF, Xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4));
    rec(ridXF, Xf(0, 0, false, 0));
    for (uint16_t fmt : {43, 41, 44, 42, 9})
        rec(ridXF, Xf(1, fmt, true, 0xF8));
    // Pairs of an XF number from the list above and a built-in style id: {16, 3} ties style 3 to
    // the XF with format 43.
    const std::pair<uint16_t, uint8_t> styles[] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    for (const auto& [xf, builtin] : styles) {
        QByteArray b;
        Put16(b, uint16_t(0x8000 | xf));
        Put8(b, builtin);
        Put8(b, 0xFF);
        rec(ridSTYLE, b);
    }
}

// The records of the workbook globals; the place of the sheet's BOUNDSHEET offset.
qint64 WriteTemplateGlobals(TXLSStream& s) {
    auto rec = [&](uint16_t id, const QByteArray& body) { s.WriteRecord(id, body); };
    rec(ridBOF, DefaultBofBody(bofWorkbookGlobals));
    rec(ridINTERFACEHDR, Words({1200}));
    rec(ridMMS, Words({0}));
    rec(ridINTERFACEEND, QByteArray());
    rec(ridWRITEACCESS, TRecordStorageGlobals::WriteAccessBody(QString()));
    rec(ridCODEPAGE, Words({1200}));
    rec(ridDSF, Words({0}));
    rec(ridTABID, Words({1}));
    rec(ridFNGROUPCOUNT, Words({14}));
    for (uint16_t id : {ridWINDOWPROTECT, ridPROTECT, ridPASSWORD, ridPROT4REV, ridPROT4REVPASS})
        rec(id, Words({0}));
    rec(ridWINDOW1, Words({100, 100, 10000, 7000, 0x0038, 0, 0, 1, 600}));
    rec(ridBACKUP, Words({0}));
    rec(ridHIDEOBJ, Words({0}));
    rec(ridDATEMODE, Words({0}));
    rec(ridPRECISION, Words({1}));
    rec(ridREFRESHALL, Words({0}));
    rec(ridBOOKBOOL, Words({0}));
    WriteTemplateFormatting(s);
    rec(ridUSESELFS, Words({1}));
    // Taken before the record is written: the offset field opens the body, just behind the 4-byte
    // record header. XlsTemplateBytes replaces the zero put there.
    const qint64 boundsheet = s.Data().size() + 4;
    QByteArray bs;
    Put32(bs, 0);
    Put8(bs, 0);
    Put8(bs, 0);
    PutString8(bs, QStringLiteral("Sheet1"));
    rec(ridBOUNDSHEET, bs);
    rec(ridCOUNTRY, Words({1, 46}));
    QByteArray sst;
    Put32(sst, 0);
    Put32(sst, 0);
    rec(ridSST, sst);
    rec(ridEXTSST, Words({8}));
    rec(ridEOF, QByteArray());
    return boundsheet;
}

// The records of the sheet, its INDEX pointing at its DEFCOLWIDTH.
void WriteTemplateSheet(TXLSStream& s) {
    auto rec = [&](uint16_t id, const QByteArray& body) { s.WriteRecord(id, body); };
    rec(ridBOF, DefaultBofBody(bofWorksheet));
    // The body of INDEX begins behind the 4-byte header. The loop at the end fills its bytes 12 to
    // 15, low byte first, once DEFCOLWIDTH has a position.
    const qint64 index = s.Data().size() + 4;
    rec(ridINDEX, QByteArray(16, '\0'));
    rec(ridCALCMODE, Words({1}));
    rec(ridCALCCOUNT, Words({100}));
    rec(ridREFMODE, Words({1}));
    rec(ridITERATION, Words({0}));
    QByteArray delta;
    PutF64(delta, 0.001);
    rec(ridDELTA, delta);
    rec(ridSAVERECALC, Words({1}));
    rec(ridPRINTHEADERS, Words({0}));
    rec(ridPRINTGRIDLINES, Words({0}));
    rec(ridGRIDSET, Words({1}));
    rec(ridGUTS, Words({0, 0, 0, 0}));
    rec(ridDEFAULTROWHEIGHT, Words({0, 255}));
    rec(ridWSBOOL, Words({0x04C1}));
    rec(ridHEADER, QByteArray());
    rec(ridFOOTER, QByteArray());
    rec(ridHCENTER, Words({0}));
    rec(ridVCENTER, Words({0}));
    QByteArray setup = Words({0, 100, 1, 1, 1, 0x06B6, 600, 600});
    PutF64(setup, 0.5);
    PutF64(setup, 0.5);
    Put16(setup, 0);
    rec(ridSETUP, setup);
    const uint32_t defColWidth = uint32_t(s.Data().size());
    rec(ridDEFCOLWIDTH, Words({8}));
    rec(ridDIMENSIONS, QByteArray(14, '\0'));
    QByteArray window2 = Words({0x06B6, 0, 0});
    Put32(window2, 64);
    Put16(window2, 0);
    Put16(window2, 0);
    Put32(window2, 0);
    rec(ridWINDOW2, window2);
    QByteArray selection;
    Put8(selection, 3);
    // One selected range, the single cell A1: its rows are words, its columns the two single bytes
    // that follow.
    selection.append(Words({0, 0, 0, 1, 0, 0}));
    Put8(selection, 0);
    Put8(selection, 0);
    rec(ridSELECTION, selection);
    rec(ridEOF, QByteArray());
    for (int i = 0; i < 4; ++i)
        s.Data()[index + 12 + i] = char((defColWidth >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray XlsTemplateBytes() {
    TXLSStream s;
    s.OpenMemory();
    const qint64 boundsheet = WriteTemplateGlobals(s);
    // The sheet starts where the globals end, so this is read after WriteTemplateGlobals and
    // before WriteTemplateSheet adds to the stream.
    const uint32_t sheetAt = uint32_t(s.Data().size());
    for (int i = 0; i < 4; ++i)
        s.Data()[boundsheet + i] = char((sheetAt >> (8 * i)) & 0xFF);
    WriteTemplateSheet(s);
    TCompoundFile file;
    file.Root().AddStream(QStringLiteral("Workbook"), s.Data());
    AddPropertySets(file.Root());
    // The entries are cloned because file ends with this function. The copied Workbook stream is
    // then removed, which leaves the two property sets.
    for (const auto& c : file.Root().Children)
        s.ExtraObjects().Root().Children.push_back(c->Clone());
    s.ExtraObjects().Root().Remove(QStringLiteral("Workbook"));
    return s.ContainerBytes();
}

void LoadXlsTemplate(TBIFF5& root) {
    root.ReadFromStream(XlsTemplateBytes());
    root.Manager().StyleSheet().XFEditor().LockStyleObjects();
}
