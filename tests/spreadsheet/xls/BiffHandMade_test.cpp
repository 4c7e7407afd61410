// Record streams built by hand for what the producers at hand do not write:
// cells outside the grid, charts nested in a sheet, Excel 5.0/95 code pages,
// rich-text labels and encryption forms other than RC4.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ExternBooks5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <gtest/gtest.h>

// Feeds the reader record streams assembled byte by byte and checks what reaches the model, which
// warnings come, and in several tests what is written back. The usual path runs from
// TStreamBuilder through TBIFF5::ReadFromStream into the manager of a TTestModel, then through
// WriteToStream to be scanned by record or read again. The workbook's globals come first and end
// with record 0x000A; SheetStarts(n) then opens the records of the nth BoundSheet, which end with
// a 0x000A of their own. OnWarning has to be set before reading, since the warnings come during
// it.
TEST(BiffHandMade, CellsOutsideTheGridAndNestedChartsAreSkipped) {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    // Columns count from zero in the records and from one in messages, so 300 is the column that
    // the warning calls 301. Column IV has index 255.
    s.Number(0, 300, 1);  // beyond column IV
    s.Number(0, 1, 2);
    s.Bof(0x0020);  // an embedded chart: its records are no cells of the sheet
    s.Number(5, 5, 99);
    // This 0x000A closes the chart and not the sheet. A reader stopping at it would lose the 3 in
    // B2, and one that ignored the nested BOF would add 99 as a third cell.
    s.Record(0x000A, {});
    s.Number(1, 1, 3);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    root.ReadFromStream(s.File());
    const TDump d = DumpModel(*m.Manager);
    ASSERT_EQ(d.Names, QStringList{QStringLiteral("Data")});
    EXPECT_EQ(d.Sheets[0].size(), 2u);
    EXPECT_EQ(d.Sheets[0].at({0, 1}).Value, QStringLiteral("2"));
    EXPECT_EQ(d.Sheets[0].at({1, 1}).Value, QStringLiteral("3"));
    // The one warning is for the column; the records of the nested chart are passed over silently.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("column 301"))) << warnings[0].toStdString();
}

// The code page in record 0x0042 has to govern both the sheet name among the globals and the label
// in the sheet. Read as Latin-1, the same bytes would give accented Western letters and both
// comparisons would fail.
TEST(BiffHandMade, Excel95TextsDecodeByTheirCodePage) {
    TStreamBuilder s(5);
    s.Bof(0x0005);
    s.Record(0x0042, Word(1251));
    const QByteArray name("\xc4\xe0\xed\xed\xfb\xe5", 6);  // "Данные" in Windows-1251
    s.BoundSheet(name, false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    // Row, column and format index, then a 16-bit count of 6 and the bytes themselves. Unlike the
    // NAME strings further down, this text has no option byte saying whether it is wide.
    QByteArray label;
    Put16(label, 0);
    Put16(label, 0);
    Put16(label, 0);
    Put16(label, 6);
    label.append("\xcf\xf0\xe8\xe2\xe5\xf2", 6);  // "Привет"
    s.Record(0x0204, label);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    const TDump d = DumpModel(*m.Manager);
    EXPECT_EQ(d.Names, QStringList{QStringLiteral("Данные")});
    EXPECT_EQ(d.Sheets[0].at({0, 0}).Value, QStringLiteral("Привет"));
    EXPECT_EQ(root.Version(), 5);
}

// Record 0x00D6 holds the text in the cell record itself, with its formatting runs behind it. Only
// the text is checked: the runs must neither be taken for part of it nor stop the read.
TEST(BiffHandMade, RichTextLabelKeepsItsText) {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("R", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    QByteArray rstring;
    Put16(rstring, 2);
    Put16(rstring, 3);
    Put16(rstring, 0);
    PutString16(rstring, QStringLiteral("bold and plain"));
    Put16(rstring, 1);  // one run: from character 0, font 0
    Put16(rstring, 0);
    Put16(rstring, 0);
    s.Record(0x00D6, rstring);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    EXPECT_EQ(DumpModel(*m.Manager).Sheets[0].at({2, 3}).Value, QStringLiteral("bold and plain"));
}

// The encryption record 0x002F starts with a type and a major number. RC4 is type 1 with major
// number 1, so the cases lie around it: type 0, and type 1 with 2 and 4. Each has to end in an
// exception and not in garbled cells.
TEST(BiffHandMade, EncryptionOtherThanRC4IsRefused) {
    struct Case {
        const char* name;
        uint16_t type, major;
    } cases[] = {{"XOR obfuscation", 0, 0}, {"CryptoAPI", 1, 2}, {"CryptoAPI 4", 1, 4}};
    for (const Case& c : cases) {
        TStreamBuilder s(6);
        s.Bof(0x0005);
        QByteArray fp;
        Put16(fp, c.type);
        Put16(fp, c.major);
        Put16(fp, 2);
        // RC4 has three fields of 16 bytes here, so the length alone is no reason to refuse the
        // record; the type and the major number are.
        fp.append(QByteArray(48, '\x11'));
        s.Record(0x002F, fp);
        s.Record(0x000A, {});
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.Password = QStringLiteral("x");
        try {
            root.ReadFromStream(s.File());
            ADD_FAILURE() << c.name << ": read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("Unknown type of encryption"))) << c.name;
            // The quote belongs to the check: a bare x may well occur in a word of the message,
            // while x followed by a quote would be the end of the quoted password.
            EXPECT_FALSE(e.Message().contains(QLatin1String("x\""))) << "the password is not shown";
        }
    }
}

// NAME records with broken lengths, references to other workbooks or outsized
// array constants are skipped with a warning; the sound ones are kept.
TEST(BiffHandMade, BrokenDefinedNamesAreSkipped) {
    // Builds a NAME record. The sheet number counts from one, so the built-in names belong to the
    // first sheet and the others, with 0, to the whole workbook. cce is the length of the formula;
    // left at -1 it is the size of tokens, and any other value makes a length that need not match.
    // extra lies behind the formula and is not counted in it.
    auto name = [](const QByteArray& text, bool builtIn, const QByteArray& tokens, const QByteArray& extra,
                   int cce = -1) {
        QByteArray b;
        Put16(b, builtIn ? 0x20 : 0);
        Put8(b, 0);
        Put8(b, uint8_t(text.size()));
        Put16(b, uint16_t(cce < 0 ? tokens.size() : cce));
        Put16(b, 0);
        Put16(b, builtIn ? 1 : 0);
        Put32(b, 0);
        Put8(b, 0);
        return b + text + tokens + extra;
    };
    // A 3-D area token: an index into EXTERNSHEET, first and last row, first and last column. Rows
    // 1 to 3 and columns 0 to 2 count from zero and no relative bit is set, which gives $A$2:$C$4.
    auto area = [](int ixti) {
        QByteArray t;
        Put8(t, 0x3B);
        for (int v : {ixti, 1, 3, 0, 2})
            Put16(t, uint16_t(v));
        return t;
    };
    // The array token itself has only its type and seven unused bytes. Its dimensions and values
    // are expected behind the formula, which is where extra goes.
    QByteArray array;
    Put8(array, 0x60);
    array.append(QByteArray(7, '\0'));
    QByteArray huge;  // 256 x 65536 values announced, none there
    // Both dimensions are stored less one, so 0xFF is 256 and 0xFFFF is 65536, together 16,777,216
    // values. A reader that made room before looking at the bytes left would allocate for all of
    // them.
    Put8(huge, 0xFF);
    Put16(huge, 0xFFFF);

    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    // One sheet, and 0x0401 in place of a path: the mark of this workbook itself.
    QByteArray supbook;
    Put16(supbook, 1);
    Put16(supbook, 0x0401);
    s.Record(0x01AE, supbook);
    QByteArray externs;
    // Three references, each of a book, a first and a last sheet. Index 0 is the sheet Data, index
    // 1 names book 7 where only book 0 exists, and index 2 has 0xFFFE for a deleted sheet. area()
    // picks one of them by its index.
    Put16(externs, 3);
    for (int v : {0, 0, 0, 7, 0, 0, 0, 0xFFFE, 0xFFFE})
        Put16(externs, uint16_t(v));
    s.Record(0x0017, externs);
    s.Record(0x0018, name("Good", false, area(0), {}));
    s.Record(0x0018, name("Elsewhere", false, area(1), {}));   // SUPBOOK 7 does not exist
    s.Record(0x0018, name("Short", false, area(0), {}, 200));  // formula longer than the record
    s.Record(0x0018, name("Huge", false, array, huge));
    s.Record(0x0018, name("Gone", false, area(2), {}));                // a deleted sheet
    s.Record(0x0018, name(QByteArray(1, '\x0D'), true, area(0), {}));  // _FilterDatabase
    s.Record(0x0018, name(QByteArray(1, '\x0A'), true, area(0), {}));  // Auto_Activate
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    root.ReadFromStream(s.File());
    // Of the seven records Elsewhere, Short and Huge are dropped. Gone is sound as a record, so it
    // stays without a warning and has #REF! as its content.
    EXPECT_EQ(warnings.size(), 3) << warnings.join(u'\n').toStdString();
    TXc12DefinedNames& names = m.Manager->Workbook().DefinedNames();
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names.GetItems(0)->GetName(), QStringLiteral("Good"));
    EXPECT_EQ(names.GetItems(0)->GetContent(), QStringLiteral("Data!$A$2:$C$4"));
    EXPECT_EQ(names.GetItems(1)->GetContent(), QStringLiteral("#REF!"));
    EXPECT_EQ(names.GetItems(2)->BuiltIn, bnFilterDatabase);
    // Sheet number 1 in the record is index 0 in the model.
    EXPECT_EQ(names.GetItems(2)->LocalSheetId, 0);
    EXPECT_EQ(names.GetItems(3)->GetName(), QStringLiteral("_xlnm.Auto_Activate"));
    // Written and read again, the same four names.
    TTestModel back;
    TBIFF5 again(*back.Manager);
    again.ReadFromStream(root.WriteToStream());
    TXc12DefinedNames& read = back.Manager->Workbook().DefinedNames();
    ASSERT_EQ(read.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.GetItems(i)->GetName(), names.GetItems(i)->GetName()) << i;
        EXPECT_EQ(read.GetItems(i)->BuiltIn, names.GetItems(i)->BuiltIn) << i;
        EXPECT_EQ(read.GetItems(i)->GetContent(), names.GetItems(i)->GetContent()) << i;
    }
}

// The first sheet has a single number and the second all the other records, so anything given to
// the wrong sheet shows in the counts of both. Writing is checked twice, as read and after a sheet
// is put in front, because the sheet indexes shift then.
TEST(BiffHandMade, ConditionalFormatsValidationsAndMergedCellsStayWithTheirSheet) {
    // A sheet whose conditional format, validations and merged areas lie among
    // other records, one DV beyond the number its DVAL announces, and one
    // merged area past the last column.
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("First", false);
    s.BoundSheet("Second", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    s.SheetStarts(1);
    s.Number(0, 0, 2);
    // The last four bytes are the number of DV records, here 1, while two follow. The record
    // written must say 2 and keep its other fields.
    const QByteArray dval = QByteArray::fromHex(
        "0000"
        "00000000"
        "00000000"
        "ffffffff"
        "01000000");
    const QByteArray dv1 = QByteArray::fromHex("0100000001000000010000000100000000000000000000000100000000000000");
    const QByteArray dv2 = QByteArray::fromHex("0200000001000000010000000100000000000000000000000100010001000100");
    s.Record(0x01B2, dval);
    s.Record(0x01BE, dv1);
    s.Record(0x001D, QByteArray::fromHex("030000000000000100000000000000"));
    // A count of 2, then for each area its first and last row and its first and last column. The
    // second area ends at column 0x012C, which is 300 and past 255, so the record written has a
    // count of 1 and the first area only.
    s.Record(0x00E5, QByteArray::fromHex("0200"
                                         "0100020000000100"
                                         "0000000000002c01"));
    const QByteArray condfmt = QByteArray::fromHex("01000100010001000000010001000000000001000000000000000100");
    const QByteArray cf = QByteArray::fromHex("010503000000ffff3820000000049f171e3c00");
    s.Record(0x01B0, condfmt);
    s.Record(0x01B1, cf);
    // Too short for a real link: behind the eight bytes of its area come only eight more. Just its
    // place in the written order is checked, not its body.
    const QByteArray hlink = QByteArray::fromHex("00000000000000000102030405060708");
    s.Record(0x01B8, hlink);
    s.Record(0x01BE, dv2);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    ASSERT_EQ(root.SheetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TSheet& sheet = root.GetSheet(i);
        EXPECT_EQ(sheet.ConditionalFormats().Count(), i);
        EXPECT_EQ(sheet.Validations().Count(), 2 * i);
        EXPECT_EQ(sheet.MergedCells().Count(), i);
    }
    EXPECT_EQ(m.Manager->Worksheets().GetItems(1)->MergedCells().Count(), 1);
    // Written in the order of the format, after the selection: merged cells,
    // conditional formats, hyperlinks, validations with their true count.
    // A sheet put in front moves nothing from its neighbour.
    for (const bool inserted : {false, true}) {
        if (inserted) {
            // The sheet goes into the model's worksheets and into the root's own list. Both are
            // addressed by the same index, so inserting into one alone would leave them out of
            // step.
            m.Manager->Worksheets().Insert(0)->Name = QStringLiteral("New");
            root.InsertSheet(0);
        }
        const QByteArray file = root.WriteToStream();
        const int at = inserted ? 2 : 1;
        std::vector<uint16_t> ids;
        std::map<uint16_t, QByteArray> bodies;
        for (const auto& [id, body] : SheetRecords(file, at)) {
            // Collecting starts at the selection, 0x001D, so what precedes it does not matter. A
            // validation or merged-cell record written ahead of it would be absent from ids and
            // fail the comparison.
            if (!ids.empty() || id == 0x001D)
                ids.push_back(id);
            // For a repeated id the last body wins. That happens to 0x01BE, whose bodies are not
            // compared below.
            bodies[id] = body;
        }
        const std::vector<uint16_t> expected{0x001D, 0x00E5, 0x01B0, 0x01B1, 0x01B8, 0x01B2, 0x01BE, 0x01BE, 0x000A};
        EXPECT_EQ(ids, expected) << "inserted " << inserted;
        EXPECT_EQ(bodies[0x00E5], QByteArray::fromHex("0100"
                                                      "0100020000000100"));
        EXPECT_EQ(bodies[0x01B0], condfmt);
        EXPECT_EQ(bodies[0x01B1], cf);
        EXPECT_EQ(bodies[0x01B2], QByteArray::fromHex("0000"
                                                      "00000000"
                                                      "00000000"
                                                      "ffffffff"
                                                      "02000000"));
        for (int other = 0; other < at; ++other)
            for (const auto& [id, body] : SheetRecords(file, other))
                EXPECT_TRUE(id != 0x01B0 && id != 0x01B1 && id != 0x01B2 && id != 0x01BE && id != 0x00E5)
                    << "sheet " << other << " record " << id;
    }
}

// A CONDFMT announcing no rule or more than three, or other rules than follow
// it, is read with a warning that says so and written back as read.
TEST(BiffHandMade, BadNumberOfConditionalFormatRules) {
    const QByteArray cf = QByteArray::fromHex("010503000000ffff3820000000049f171e3c00");
    // Two checks are told apart: the announced number must lie between one and three, and it must
    // equal the number of CF records found. 4 and 4 breaks only the first, 2 and 1 only the
    // second, and 0 and 1 breaks both, giving two warnings in that order.
    const struct {
        int Announced, Found;
        std::vector<const char*> Says;
    } cases[] = {
        {1, 1, {}},
        {3, 3, {}},
        {0, 0, {"announces 0 rules, where one to three are allowed"}},
        {4, 4, {"announces 4 rules, where one to three are allowed"}},
        {2, 1, {"announces 2 rules and 1 follow it"}},
        {0, 1, {"announces 0 rules, where one to three are allowed", "announces 0 rules and 1 follow it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Announced) + " announced, " + std::to_string(c.Found) + " found");
        QByteArray condfmt = QByteArray::fromHex("01000100010001000000010001000000000001000000000000000100");
        // The number of rules is the first 16-bit word, low byte first, so replacing one byte is
        // enough for 0 to 4.
        condfmt[0] = char(c.Announced);
        TStreamBuilder s(6);
        s.Bof(0x0005);
        s.BoundSheet("Rules", false);
        s.Record(0x000A, {});
        s.SheetStarts(0);
        s.Number(0, 0, 1);
        s.Record(0x01B0, condfmt);
        for (int k = 0; k < c.Found; ++k)
            s.Record(0x01B1, cf);
        s.Record(0x000A, {});
        TTestModel m;
        TBIFF5 root(*m.Manager);
        QStringList warnings;
        root.OnWarning = [&](const QString& w) { warnings << w; };
        root.ReadFromStream(s.File());
        // Asserted and not just expected, because the loop below indexes warnings by the position
        // in Says.
        ASSERT_EQ(warnings.size(), qsizetype(c.Says.size())) << warnings.join(u'\n').toStdString();
        for (size_t k = 0; k < c.Says.size(); ++k) {
            EXPECT_TRUE(warnings[qsizetype(k)].startsWith(
                QStringLiteral("Bad number of CF records. A conditional format of sheet \"Rules\" ")))
                << warnings[qsizetype(k)].toStdString();
            EXPECT_TRUE(warnings[qsizetype(k)].contains(QLatin1String(c.Says[k])))
                << warnings[qsizetype(k)].toStdString();
        }
        std::vector<std::pair<uint16_t, QByteArray>> kept;
        for (const auto& r : SheetRecords(root.WriteToStream(), 0))
            if (r.first == 0x01B0 || r.first == 0x01B1)
                kept.push_back(r);
        // The CONDFMT and each CF found come back, even when there are four. The number is not
        // corrected: with 0 announced and 1 found, the written record still announces 0.
        ASSERT_EQ(kept.size(), size_t(1 + c.Found));
        EXPECT_EQ(kept[0].second, condfmt);
    }
}

// One word carries settings of two model objects, the page setup and the outline. The writer has
// to set their bits from the model and leave the others as read; 0x0400, the outline symbols,
// stays set through both writes.
TEST(BiffHandMade, WorkspaceWordCarriesPageAndOutlineSettings) {
    // WSBOOL: fit to page, no automatic breaks, summary rows above, outline symbols shown.
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    // Together 0x0580, where 0x0100 is fit to page and 0x0080 summary columns on the right. The
    // clear bits are checked as well: 0x0001 automatic breaks, 0x0040 summary rows below, 0x0020
    // outline styles.
    s.Record(0x0081, Word(0x0400 | 0x0100 | 0x0080));
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    TXc12SheetPr& pr = m.Manager->Worksheets().GetItems(0)->SheetPr();
    EXPECT_TRUE(pr.PageSetupPr.FitToPage);
    EXPECT_FALSE(pr.PageSetupPr.AutoPageBreaks);
    EXPECT_FALSE(pr.OutlinePr.SummaryBelow);
    EXPECT_TRUE(pr.OutlinePr.SummaryRight);
    EXPECT_FALSE(pr.OutlinePr.ApplyStyles);
    // Writes the workbook anew at each call and so sees the model as it is at that moment. The
    // word is stored low byte first. -1 means that the record is absent and cannot be confused
    // with a 16-bit word, which is never negative.
    auto written = [&]() {
        for (const auto& [id, body] : SheetRecords(root.WriteToStream(), 0))
            if (id == 0x0081)
                return uint8_t(body[0]) | (uint8_t(body[1]) << 8);
        return -1;
    };
    EXPECT_EQ(written(), 0x0580);
    pr.PageSetupPr.FitToPage = false;
    pr.PageSetupPr.AutoPageBreaks = true;
    pr.OutlinePr.SummaryBelow = true;
    pr.OutlinePr.ApplyStyles = true;
    // Clearing 0x0100 in 0x0580 leaves 0x0480; adding 0x0001, 0x0040 and 0x0020 gives 0x04E1.
    EXPECT_EQ(written(), 0x04E1);
    // A new sheet: the default word, with what the model says.
    m.AddSheet(QStringLiteral("New"))->SheetPr().PageSetupPr.FitToPage = true;
    // Without this flag a sheet written with no 0x0081 record would pass, since the comparison in
    // the loop would never run.
    bool found = false;
    for (const auto& [id, body] : SheetRecords(root.WriteToStream(), 1))
        if (id == 0x0081) {
            // The default word is 0x04C1, and fit to page adds 0x0100.
            EXPECT_EQ(uint8_t(body[0]) | (uint8_t(body[1]) << 8), 0x05C1);
            found = true;
        }
    EXPECT_TRUE(found);
}

// Macros leave two traces that must be kept or dropped together: the storage _VBA_PROJECT_CUR
// beside the workbook stream and the empty record 0x00D3 among the globals. The builder's compound
// file is opened again to add the storage. The summary stream is no part of the macros and has to
// stay in every step.
TEST(BiffHandMade, MacroProjectIsWrittenBackWhilePreserved) {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.Record(0x00D3, {});  // OBPROJ
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    TCompoundFile file;
    file.LoadFromBytes(s.File());
    file.Root().AddStream(QStringLiteral("\x05SummaryInformation"), QByteArray(64, 'S'));
    TCompoundEntry* vba = file.Root().AddStorage(QStringLiteral("_VBA_PROJECT_CUR"));
    vba->AddStream(QStringLiteral("PROJECT"), QByteArray("ID=\"{00000000}\"\r\n"));
    // A compound file keeps streams under 4096 bytes in its mini stream. These 5000 bytes lie
    // above that limit and the 64 of the summary below it, so both ways of storing are passed
    // through.
    vba->AddStorage(QStringLiteral("VBA"))->AddStream(QStringLiteral("dir"), QByteArray(5000, 'd'));
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(file.SaveToBytes());
    ASSERT_NE(root.VBA(), nullptr);
    // The project is held by VBA() and must not be among the extra objects too, or it could be
    // written when macros are to be dropped.
    EXPECT_EQ(root.ExtraObjects().Root().Find(QStringLiteral("_VBA_PROJECT_CUR")), nullptr);
    // Writes the workbook and reports through its arguments what came out: the storage and the
    // summary from the compound file, 0x00D3 from the record stream.
    auto written = [&](bool& project, bool& obproj, bool& summary) {
        TCompoundFile out;
        out.LoadFromBytes(root.WriteToStream());
        const TCompoundEntry* p = out.Root().Find(QStringLiteral("_VBA_PROJECT_CUR"));
        project = p && p->Find(QStringLiteral("VBA")) &&
                  p->Find(QStringLiteral("VBA"))->Find(QStringLiteral("dir"))->Data == QByteArray(5000, 'd');
        summary = out.Root().Find(QStringLiteral("\x05SummaryInformation")) != nullptr;
        obproj = false;
        TXLSStream st;
        st.OpenBytes(out.SaveToBytes());
        uint16_t id = 0, length = 0;
        // Only the globals are scanned, up to their 0x000A. Each body is read although nothing
        // uses it, because the next header starts behind it.
        while (st.ReadHeader(id, length) && id != 0x000A) {
            st.Read(length, id);
            obproj = obproj || id == 0x00D3;
        }
    };
    // Kept; not kept when macros are not preserved or the project is switched off.
    for (const int step : {0, 1, 2}) {
        if (step == 1)
            root.PreserveMacros = false;
        // The steps share one root, so preserving is switched on again first. The absence of the
        // project is then due to SetVBAEnabled(false) alone.
        if (step == 2) {
            root.PreserveMacros = true;
            root.SetVBAEnabled(false);
        }
        bool project = false, obproj = false, summary = false;
        written(project, obproj, summary);
        EXPECT_EQ(project, step == 0) << step;
        EXPECT_EQ(obproj, step == 0) << step;
        EXPECT_TRUE(summary) << step;
    }
}

// Listing a control must not take its record out of the drawing records, as both OBJ records are
// expected in the written sheet. Type 0x08, the picture, stays out of the list and type 0x0B, the
// check box, is its only entry.
TEST(BiffHandMade, FormControlsAreListedAmongTheDrawingObjects) {
    // A picture and a check box: two OBJ records with their ftCmo and ftEnd.
    auto obj = [](uint16_t ot, uint16_t id) {
        // The length 0x12 is 18: two bytes of type, two of id and 14 zeros. With another length
        // the reader would look for ftEnd in the wrong place.
        QByteArray b;
        Put16(b, 0x15);
        Put16(b, 0x12);
        Put16(b, ot);
        Put16(b, id);
        b.append(QByteArray(14, '\0'));
        Put32(b, 0);  // ftEnd
        return b;
    };
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x00EC, QByteArray::fromHex("0f0002f008000000"));
    s.Record(0x005D, obj(0x08, 1));
    s.Record(0x00EC, QByteArray::fromHex("0f0004f000000000"));
    s.Record(0x005D, obj(0x0B, 2));
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    const TControlObjects& controls = root.GetSheet(0).ControlsObjects();
    ASSERT_EQ(controls.Count(), 1);
    EXPECT_EQ(controls.GetItems(0).ObjectType, 0x0B);
    EXPECT_EQ(controls.GetItems(0).Id, 2);
    // Record is an index into DrawingObjects(), and it has to lead to the check box and not to the
    // picture.
    const TBiffRecord* r = root.GetSheet(0).DrawingObjects().GetItems(controls.GetItems(0).Record);
    EXPECT_EQ(r->Id, 0x005D);
    EXPECT_EQ(r->Body, obj(0x0B, 2));
    // Written back with the other drawing records.
    int objs = 0;
    for (const auto& [id, body] : SheetRecords(root.WriteToStream(), 0))
        objs += id == 0x005D;
    EXPECT_EQ(objs, 2);
}

namespace {

// An HLINK body: the area, the link class id, version 2, the flags, then the given parts.
QByteArray Hlink(int row, int col, uint32_t flags, const QByteArray& parts) {
    QByteArray b;
    // First and last are the same, so a link covers one cell. The first byte of the body is the
    // low byte of its row, which the test below uses as the expected row.
    for (int v : {row, row, col, col})
        Put16(b, uint16_t(v));
    b.append(QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b"));
    Put32(b, 2);
    Put32(b, flags);
    return b + parts;
}

// The count is in characters and includes the closing zero: "go" gives 3, then three 16-bit units.
QByteArray LinkText(const QString& s) {
    QByteArray b;
    Put32(b, uint32_t(s.size() + 1));
    for (QChar ch : s)
        Put16(b, ch.unicode());
    Put16(b, 0);
    return b;
}

// Here the length is in bytes, unlike in LinkText: two for each character and two for the closing
// zero, so 10 characters give 22.
QByteArray UrlMoniker(const QString& url) {
    QByteArray b = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
    Put32(b, uint32_t(2 * url.size() + 2));
    for (QChar ch : url)
        Put16(b, ch.unicode());
    Put16(b, 0);
    return b;
}

// A file moniker with its 8-bit path only.
QByteArray FileMoniker(int up, const QByteArray& path) {
    QByteArray b = QByteArray::fromHex("0303000000000000c000000000000046");
    // The number of levels to climb is kept apart from the path. With 2 and data\book.xls the
    // model has to show ..\..\data\book.xls.
    Put16(b, uint16_t(up));
    Put32(b, uint32_t(path.size() + 1));
    b.append(path);
    b.append('\0');
    b.append(QByteArray::fromHex("ffffadde"));
    b.append(QByteArray(20, '\0'));
    Put32(b, 0);
    return b;
}

}  // namespace

// HLINK records of each kind become the model's hyperlinks and are written
// from it; damaged ones (parts running past the record) are kept as read.
TEST(BiffHandMade, HyperlinksOfEachKindAndDamagedOnes) {
    // Each case has a row of its own, 0 to 7. The types expected in the model are 1 for a URL, 2
    // for a file, 3 for a network path and 4 for a place in the workbook, whose target stands in
    // address and not in location.
    struct TCase {
        const char* name;
        QByteArray body;
        int type;  // 0: kept as read
        const char* address;
        const char* location;
        const char* display;
    };
    // The flags say which parts follow: 0x14 a display text, 0x01 a target, 0x08 a place, and
    // 0x100 a target given as plain text. So 0x17 is a text and a target, with 0x02 for an
    // absolute one. Among the damaged ones the URL part keeps 30 of its 42 bytes, a display text
    // announces 0x7FFFFFFF characters with one there, and the last has no part at all.
    const TCase cases[] = {
        {"url", Hlink(0, 0, 0x17, LinkText("site") + UrlMoniker("https://example.org/a")), 1, "https://example.org/a",
         "", "site"},
        {"url and place", Hlink(1, 0, 0x0B, UrlMoniker("https://example.org/") + LinkText("top")), 1,
         "https://example.org/", "top", ""},
        {"file up two", Hlink(2, 0, 0x01, FileMoniker(2, "data\\book.xls")), 2, "..\\..\\data\\book.xls", "", ""},
        {"network path", Hlink(3, 0, 0x103, LinkText("\\\\server\\share\\a.xls")), 3, "\\\\server\\share\\a.xls", "",
         ""},
        {"place", Hlink(4, 1, 0x1C, LinkText("go") + LinkText("Other!B2")), 4, "Other!B2", "", "go"},
        {"url past the end", Hlink(5, 0, 0x03, UrlMoniker("https://x/").left(30)), 0, "", "", ""},
        {"display count too large", Hlink(6, 0, 0x17, QByteArray::fromHex("ffffff7f4100")), 0, "", "", ""},
        {"no kind", Hlink(7, 0, 0x00, QByteArray()), 0, "", "", ""},
    };
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    for (const TCase& c : cases) {
        s.Record(0x01B8, c.body);
        // A tooltip is a record of its own behind its link. The body repeats the record id and the
        // cell area, all zeros for the cell at row 0 and column 0, and its text has a closing zero
        // but no count.
        if (std::string(c.name) == "url") {
            QByteArray tip;
            for (int v : {0x0800, 0, 0, 0, 0})
                Put16(tip, uint16_t(v));
            for (QChar ch : QStringLiteral("a tip"))
                Put16(tip, ch.unicode());
            Put16(tip, 0);
            s.Record(0x0800, tip);
        }
    }
    s.Record(0x000A, {});
    // Read, then read again from what was written.
    QByteArray file = s.File();
    // The second round reads what the first wrote, so links rebuilt from the model and records
    // kept as read both have to survive a full cycle.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.ReadFromStream(file);
        TXc12Hyperlinks& links = m.Manager->Worksheets().GetItems(0)->Hyperlinks();
        // Counts the sound links only, as the damaged ones do not enter the model; the model's
        // count must equal it at the end.
        int next = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (!c.type)
                continue;
            ASSERT_LT(next, links.Count());
            const TXc12Hyperlink& h = *links.Hyperlink(next++);
            EXPECT_EQ(h.Type, c.type);
            EXPECT_EQ(h.Address, QString::fromUtf8(c.address));
            EXPECT_EQ(h.Location, QString::fromUtf8(c.location));
            EXPECT_EQ(h.Display, QString::fromUtf8(c.display));
            EXPECT_EQ(h.Row1(), int(c.body[0]));
        }
        EXPECT_EQ(links.Count(), next);
        EXPECT_EQ(links.Hyperlink(0)->Tooltip, QStringLiteral("a tip"));
        // The damaged records go back unchanged.
        file = root.WriteToStream();
        int kept = 0;
        for (const auto& [id, body] : SheetRecords(file, 0))
            for (const TCase& c : cases)
                kept += !c.type && id == 0x01B8 && body == c.body;
        EXPECT_EQ(kept, 3);
    }
}

namespace {

// The count comes from the list itself. A test that needs a wrong one overwrites the first two
// bytes of the result.
QByteArray SupBook(const QString& encodedPath, const QStringList& sheets) {
    QByteArray b;
    Put16(b, uint16_t(sheets.size()));
    PutString16(b, encodedPath);
    for (const QString& s : sheets)
        PutString16(b, s);
    return b;
}

// The number of CRN records to follow, then the sheet as an index from zero into the names of the
// SUPBOOK.
QByteArray Xct(int count, int sheet) { return Word(uint16_t(count)) + Word(uint16_t(sheet)); }

// A CRN of one row from column first on, each value its type byte and 8 bytes
// (or a string).
QByteArray Crn(int row, int first, const std::vector<QByteArray>& values) {
    QByteArray b;
    // The last column stands before the first: three values from column 0 give the bytes 2 and 0.
    Put8(b, uint8_t(first + int(values.size()) - 1));
    Put8(b, uint8_t(first));
    Put16(b, uint16_t(row));
    for (const QByteArray& v : values)
        b.append(v);
    return b;
}

QByteArray NumberValue(double v) {
    QByteArray b;
    Put8(b, 0x01);
    PutF64(b, v);
    return b;
}

QByteArray TextValue(const QString& s) {
    QByteArray b;
    Put8(b, 0x02);
    PutString16(b, s);
    return b;
}

// For booleans, errors and empty cells. The seven bytes of padding make it nine long, the same as
// a number with its type byte.
QByteArray CodeValue(uint8_t type, uint8_t code) {
    QByteArray b;
    Put8(b, type);
    Put8(b, code);
    b.append(7, '\0');
    return b;
}

TXLSExternBook Book(const QByteArray& supBook, std::vector<std::pair<uint16_t, QByteArray>> records = {}) {
    TXLSExternBook b;
    b.SupBook = supBook;
    b.Records = std::move(records);
    return b;
}

// Character 1 opens an encoded path, 2 is the root and 3 separates directories, so this is
// other.xls in /tmp.
const QString Encoded = QString(QChar(1)) + QChar(2) + QStringLiteral("tmp") + QChar(3) + QStringLiteral("other.xls");

}  // namespace

// Encoded SUPBOOK paths and the file names they stand for, both ways.
TEST(BiffHandMade, SupBookPathsDecodeAndEncode) {
    // Behind the opening 1, another 1 names a drive, or a server when @ follows. 4 climbs one
    // level. Neither the drive letter nor a 4 has a separator after it.
    const QChar m(1), root(2), sep(3), up(4);
    // A web address is 5, its length as one character, then the plain text: 8 + 11 + 4 characters
    // are the 23 of the last case. The first three cases are used by index further down and must
    // keep their places.
    const struct {
        QString encoded;
        const char* path;
    } cases[] = {
        {QString(m) + m + QStringLiteral("C") + QStringLiteral("dir") + sep + QStringLiteral("book.xls"),
         "file:///C:/dir/book.xls"},
        {QString(m) + m + QStringLiteral("@server") + sep + QStringLiteral("share") + sep + QStringLiteral("b.xls"),
         "file://server/share/b.xls"},
        {QString(m) + root + QStringLiteral("tmp") + sep + QStringLiteral("my books") + sep + QStringLiteral("o.ods"),
         "file:///tmp/my books/o.ods"},
        {QString(m) + up + up + QStringLiteral("data") + sep + QStringLiteral("b.xls"), "../../data/b.xls"},
        {QString(m) + QStringLiteral("b.xls"), "b.xls"},
        {QString(m) + QChar(5) + QChar(23) + QStringLiteral("https://example.org/b.x"), "https://example.org/b.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SupBookPathText(c.encoded), QString::fromUtf8(c.path));
        EXPECT_EQ(SupBookEncodedPath(QString::fromUtf8(c.path)), c.encoded);
    }
    // Other spellings of the same files.
    EXPECT_EQ(SupBookEncodedPath(QStringLiteral("C:\\dir\\book.xls")), cases[0].encoded);
    EXPECT_EQ(SupBookEncodedPath(QStringLiteral("\\\\server\\share\\b.xls")), cases[1].encoded);
    EXPECT_EQ(SupBookEncodedPath(QStringLiteral("/tmp/my books/o.ods")), cases[2].encoded);
    // A path without a file name and one of 300 characters raise instead of giving an encoded
    // path.
    EXPECT_THROW(SupBookEncodedPath(QStringLiteral("/")), Exception);
    EXPECT_THROW(SupBookEncodedPath(QString(300, u'a')), Exception);
}

// SUPBOOK with its XCT and CRN records into an external link, and the link's
// records built again; damaged records raise naming the record, never read past it.
TEST(BiffHandMade, ExternalBooksAndDamagedOnes) {
    const TXLSExternBook good =
        Book(SupBook(Encoded, {QStringLiteral("Sheet1"), QStringLiteral("Prices")}),
             {{0x0059, Xct(2, 0)},
              {0x005A, Crn(0, 0, {NumberValue(42), TextValue(QStringLiteral("pear")), CodeValue(0x10, 0x07)})},
              {0x005A, Crn(3, 1, {CodeValue(0x04, 1), CodeValue(0x00, 0)})},
              {0x0059, Xct(0xFFFF, 1)},  // a negative count: its absolute value
              {0x005A, Crn(0, 0, {NumberValue(7)})}});
    TXc12ExternalLink link;
    ASSERT_TRUE(ExternBookToLink(good, link));
    EXPECT_EQ(link.Path, QStringLiteral("file:///tmp/other.xls"));
    EXPECT_EQ(link.SheetNames, (QStringList{"Sheet1", "Prices"}));
    ASSERT_EQ(link.SheetData.size(), 2u);
    const std::vector<TXc12XRow>& rows = link.SheetData[0].Rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].Cells.size(), 3u);
    EXPECT_EQ(rows[0].Cells[0].Number, 42);
    EXPECT_EQ(rows[0].Cells[1].String, QStringLiteral("pear"));
    // Kind 2 is an error, with code 0x07 read as errDiv0. Kind 0, further down, is an empty cell,
    // which still has its entry in the row.
    EXPECT_EQ(rows[0].Cells[2].Kind, 2);
    EXPECT_EQ(rows[0].Cells[2].Error, uint8_t(errDiv0));
    EXPECT_EQ(rows[1].Row, 3);
    EXPECT_EQ(rows[1].Cells[0].Col, 1);
    EXPECT_TRUE(rows[1].Cells[0].Boolean);
    EXPECT_EQ(rows[1].Cells[1].Kind, 0);
    EXPECT_EQ(link.SheetData[1].Rows[0].Cells[0].Number, 7);

    // Built from the link, the records read into the same link.
    const TXLSExternBook built = ExternBookFromLink(link);
    // Only the SUPBOOK is compared byte for byte. The other records are judged by what they read
    // as, since XCT counts of 1 and 0xFFFF mean the same.
    EXPECT_EQ(built.SupBook, good.SupBook);
    TXc12ExternalLink again;
    ASSERT_TRUE(ExternBookToLink(built, again));
    EXPECT_EQ(again.SheetData.size(), 2u);
    EXPECT_EQ(again.SheetData[0].Rows[1].Cells[0].Boolean, true);
    EXPECT_EQ(again.SheetData[0].Rows[0].Cells[1].String, QStringLiteral("pear"));

    // Messages count from one: columns 1 and 5 are reported as 2 and 6, and sheet 4 as sheet 5.
    // Absent CRN records are noticed at the next XCT or at the end of the records; 3 announced and
    // 1 there leaves 2.
    const struct {
        const char* name;
        TXLSExternBook book;
        // Four cases run out of bytes: a path cut to 8 bytes, three sheet names announced and none
        // there, a 13-byte CRN cut to 9, and a string of 0x7FFF announced characters with one
        // there. The message has to name the record that was too short.
        const char* says;
    } damaged[] = {
        {"path past the end", Book(SupBook(Encoded, {}).left(8)), "Record 01AE is too short"},
        {"sheet names missing", Book(SupBook(Encoded, {}).replace(0, 2, Word(3))), "Record 01AE is too short"},
        {"CRN cut short",
         Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(1, 0)}, {0x005A, Crn(0, 0, {NumberValue(1)}).left(9)}}),
         "Record 005A is too short"},
        {"CRN columns reversed",
         Book(SupBook(Encoded, {"S"}),
              {{0x0059, Xct(1, 0)}, {0x005A, QByteArray::fromHex("0105000001000000000000f03f")}}),
         "last column 2 before the first 6"},
        {"CRN without XCT", Book(SupBook(Encoded, {"S"}), {{0x005A, Crn(0, 0, {NumberValue(1)})}}), "without its XCT"},
        {"CRN missing", Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(2, 0)}, {0x005A, Crn(0, 0, {NumberValue(1)})}}),
         "CRN record missing: 1 CRN records that an XCT record announced are not there"},
        {"CRN missing before the next XCT",
         Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(3, 0)},
                                        {0x005A, Crn(0, 0, {NumberValue(1)})},
                                        {0x0059, Xct(1, 0)},
                                        {0x005A, Crn(0, 0, {NumberValue(2)})}}),
         "CRN record missing: 2 CRN records that an XCT record announced are not there"},
        {"XCT sheet beyond", Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(1, 4)}}), "sheet 5 of the linked workbook"},
        {"unknown value type",
         Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(1, 0)}, {0x005A, Crn(0, 0, {CodeValue(0x09, 0)})}}),
         "unknown value type 9"},
        {"string count too large",
         Book(SupBook(Encoded, {"S"}), {{0x0059, Xct(1, 0)}, {0x005A, Crn(0, 0, {QByteArray::fromHex("02ff7f0041")})}}),
         "Record 005A is too short"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        TXc12ExternalLink l;
        try {
            ExternBookToLink(c.book, l);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
        }
    }
    // Not other workbooks: this workbook, add-in functions, a DDE link.
    const QByteArray self = QByteArray::fromHex("01000104"), addIn = QByteArray::fromHex("0100013a");
    // Laid out like a path but without the leading character 1; character 3 parts the program from
    // the topic.
    const QByteArray dde = SupBook(QStringLiteral("Excel") + QChar(3) + QStringLiteral("topic"), {});
    for (const QByteArray& b : {self, addIn, dde})
        EXPECT_FALSE(ExternBookToLink(Book(b), link));
}

// In a whole workbook: a good SUPBOOK becomes an external link and a damaged
// one stays as read, with a warning; both are written back unchanged.
TEST(BiffHandMade, DamagedExternalBookIsKeptAsRead) {
    const QByteArray goodBook = SupBook(Encoded, {QStringLiteral("Sheet1")});
    const QByteArray badCrn = QByteArray::fromHex("0105000001000000000000f03f");
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x01AE, QByteArray::fromHex("01000104"));
    s.Record(0x01AE, goodBook);
    s.Record(0x0059, Xct(1, 0));
    s.Record(0x005A, Crn(0, 0, {NumberValue(5)}));
    // The same path as in the good book but another sheet name, so the count at the end cannot
    // take this record for goodBook.
    s.Record(0x01AE, SupBook(Encoded, {QStringLiteral("Other")}));
    s.Record(0x0059, Xct(1, 0));
    s.Record(0x005A, badCrn);
    QByteArray externs = Word(3);
    // One reference for each SUPBOOK: this workbook, the good book, the damaged one. The damaged
    // book has to keep its position, or the last reference would lead elsewhere.
    for (int v : {0, 0, 0, 1, 0, 0, 2, 0, 0})
        externs += Word(uint16_t(v));
    s.Record(0x0017, externs);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    // A1 = [1]Sheet1!A1, B1 = [2]Other!A1
    for (int col = 0; col < 2; ++col) {
        // Cell, format, the cached value 5, flags and an unused field, then seven bytes of tokens:
        // one for 0x5A and two each for reference, row and column. 0xC000 sets both relative bits
        // on column 0, which gives A1 without dollar signs.
        QByteArray f;
        Put16(f, 0);
        Put16(f, uint16_t(col));
        Put16(f, 0);
        PutF64(f, 5);
        Put16(f, 0);
        Put32(f, 0);
        Put16(f, 7);
        Put8(f, 0x5A);
        Put16(f, uint16_t(col + 1));
        Put16(f, 0);
        Put16(f, 0xC000);
        s.Record(0x0006, f);
    }
    s.Record(0x000A, {});
    QByteArray file = s.File();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TTestModel m;
        TBIFF5 root(*m.Manager);
        std::vector<QString> warnings;
        root.OnWarning = [&](const QString& w) { warnings.push_back(w); };
        root.ReadFromStream(file);
        ASSERT_EQ(m.Manager->XLinks().Count(), 1);
        EXPECT_EQ(m.Manager->XLinks().GetItems(0)->SheetNames, QStringList{QStringLiteral("Sheet1")});
        // One warning in each round: the damaged book is written as it was read, so the second
        // reading meets it again, still as the third SUPBOOK.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("SUPBOOK record 3"))) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("last column 2"))) << warnings[0].toStdString();
        file = root.WriteToStream();
        int kept = 0;
        for (const TRecordRead& r : WorkbookRecords(file))
            kept += (r.Id == 0x01AE && r.Body == goodBook) + (r.Id == 0x005A && r.Body == badCrn);
        EXPECT_EQ(kept, 2);
    }
}

namespace {

// Characters only, without a count or a closing zero; the count is left to the record around them.
QByteArray Utf16(const QString& text) {
    QByteArray b;
    for (QChar ch : text)
        Put16(b, ch.unicode());
    return b;
}

// A NAME of the globals: its name (option byte 1 when wide), then the tokens.
QByteArray NameRecord(const QString& text, bool wide, const QByteArray& tokens) {
    QByteArray b;
    Put16(b, 0);
    Put8(b, 0);
    // The length is in characters even when the text is wide, so the eight of the first name below
    // take 16 bytes. The option byte is what tells the reader which form follows.
    Put8(b, uint8_t(text.size()));
    Put16(b, uint16_t(tokens.size()));
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put8(b, wide ? 1 : 0);
    b += wide ? Utf16(text) : text.toLatin1();
    return b + tokens;
}

}  // namespace

// Strings of the globals in their forms (a sheet name and defined names in
// UTF-16), error constants of defined names, one that no error has, and a
// fill's back colour past the palette (the system's window colour).
TEST(BiffHandMade, GlobalsStringsErrorConstantsAndFillColours) {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    QByteArray xf;
    for (int v : {0, 0, 0, 0, 0, 0, 0})
        Put16(xf, uint16_t(v));
    Put32(xf, 1u << 26);        // a solid fill
    // Seven bits for each colour: 10 + 65 * 128 is 8330, or 0x208A.
    Put16(xf, 10 | (65 << 7));  // front colour 10, back colour 65
    s.Record(0x00E0, xf);
    // The euro sign is not in Latin-1, so this name needs the UTF-16 form.
    const QString sheet = QStringLiteral("Donn\u00e9es \u20ac");
    s.BoundSheet(Utf16(sheet), true);
    s.Record(0x0018, NameRecord(QStringLiteral("Prix_\u00e9t\u00e9"), true, QByteArray::fromHex("1c07")));
    s.Record(0x0018, NameRecord(QStringLiteral("Caf\u00e9"), false, QByteArray::fromHex("1c2a")));
    s.Record(0x0018, NameRecord(QStringLiteral("Unknown"), false, QByteArray::fromHex("1c08")));
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    s.Record(0x000A, {});
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    EXPECT_EQ(DumpModel(*m.Manager).Names, QStringList{sheet});
    TXc12DefinedNames& names = m.Manager->Workbook().DefinedNames();
    const std::pair<QString, QString> expected[] = {{QStringLiteral("Prix_\u00e9t\u00e9"), QStringLiteral("#DIV/0!")},
                                                    {QStringLiteral("Caf\u00e9"), QStringLiteral("#N/A")},
                                                    {QStringLiteral("Unknown"), QStringLiteral("#???")}};
    ASSERT_EQ(names.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names.GetItems(i)->GetName(), expected[i].first);
        EXPECT_EQ(names.GetItems(i)->GetContent(), expected[i].second);
    }
    TXc12Fills& fills = m.Manager->StyleSheet().Fills();
    // The fill is found by its pattern, as the list may hold others and its position is not given.
    const TXc12Fill* solid = nullptr;
    for (int i = 0; i < fills.Count(); ++i)
        if (fills.GetItems(i)->GetPatternType() == TXc12FillPattern(1))
            solid = fills.GetItems(i);
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->GetFgColor().Index, 10);
    // 65 in the record is 64 in the model, while front colour 10 comes through unchanged.
    EXPECT_EQ(solid->GetBgColor().Index, 64);
}
