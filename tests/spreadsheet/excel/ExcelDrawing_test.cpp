// A sheet's drawing document: drawing parts read into it and written from it
// (hand-written parts), workbooks of xlsxwriter and openpyxl with pictures
// and a chart given one more picture through the program, and metafile
// pictures of .xls files LibreOffice wrote carried into .xlsx drawings
// (drawing_check.py reads the results with openpyxl, LibreOffice and from
// the package itself).
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSBiffDrawings5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "spreadsheet/model/Xc12Drawing.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Checks how drawing anchors are read, changed and written, at two levels. The plain tests hand
// XML or binary records built in memory, or record files, straight to the reader, compare the
// decoded fields, and mostly save and read again, so content the model does not interpret must
// come back byte for byte. The fixture's tests load workbooks that a script made once into a
// temporary directory shared by the suite, change or merely save them through the component, and
// compare the script's JSON readings of the results. Those expectations come largely from the
// source's own reading with the intended change applied, so an unintended change elsewhere in the
// reading shows as well.
const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Leaves the root element open, so whoever appends to it must close it with the matching end tag.
// The prefixes bound here are the ones the fragments below use; a fragment with another prefix has
// to bind it itself, as the chart fragment does with c.
const QByteArray XdrRoot =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">";
// What follows the position elements of an anchor, up to its end tag, client data included. The
// escaped ampersand, the alpha effect, the crop and the attribute of clientData are there so that
// a reader which rebuilt the picture from decoded fields would fail the byte comparison.
const QByteArray PicContent =
    "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Logo\" descr=\"a &amp; b\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
    "<xdr:blipFill><a:blip r:embed=\"rId7\"><a:alphaModFix amt=\"50000\"/></a:blip><a:srcRect l=\"10\"/>"
    "</xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic><xdr:clientData fLocksWithSheet=\"0\"/>";
// A chart frame: its relationship is an r:id on the chart and not an r:embed on a blip, so an
// anchor holding it must not count as a picture.
const QByteArray FrameContent =
    "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Chart 1\"/>"
    "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
    "</xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
    "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId2\"/></a:graphicData>"
    "</a:graphic></xdr:graphicFrame><xdr:clientData/>";
// An absolute anchor wrapped in alternate content. The reader has to keep the wrapper whole as one
// item of kind Other; the anchor inside must not appear as an item of its own.
const QByteArray Alternate =
    "<mc:AlternateContent><mc:Choice Requires=\"a14\"><xdr:absoluteAnchor><xdr:pos x=\"1\" y=\"2\"/>"
    "<xdr:ext cx=\"3\" cy=\"4\"/><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"9\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
    "<xdr:spPr/></xdr:sp><xdr:clientData/></xdr:absoluteAnchor></mc:Choice></mc:AlternateContent>";

// Builds a from or to corner, the name going into both the start and the end tag. Columns and rows
// count from zero and offsets are EMUs: ("from", 2, 100, 3, 200) starts 100 EMUs into the third
// column and 200 EMUs into the fourth row.
QByteArray Marker(const char* name, int col, qint64 colOff, int row, qint64 rowOff) {
    // The first literal is wrapped in a byte array because two plain char pointers can not be
    // added; from there on each + joins bytes.
    return QByteArray("<xdr:") + name + "><xdr:col>" + QByteArray::number(col) + "</xdr:col><xdr:colOff>" +
           QByteArray::number(colOff) + "</xdr:colOff><xdr:row>" + QByteArray::number(row) + "</xdr:row><xdr:rowOff>" +
           QByteArray::number(rowOff) + "</xdr:rowOff></xdr:" + name + ">";
}

// A drawing of every anchor kind and an alternate-content element.
QByteArray Part() {
    // The order fixes the indexes the tests use: 0 is the two-cell picture, 1 the one-cell chart
    // frame, 2 the absolute chart frame and 3 the alternate content.
    return Head + XdrRoot + "<xdr:twoCellAnchor editAs=\"oneCell\">" + Marker("from", 2, 100, 3, 200) +
           Marker("to", 5, 0, 9, 50) + PicContent + "</xdr:twoCellAnchor><xdr:oneCellAnchor>" +
           Marker("from", 7, 0, 11, 9525) + "<xdr:ext cx=\"990000\" cy=\"440000\"/>" + FrameContent +
           "</xdr:oneCellAnchor><xdr:absoluteAnchor><xdr:pos x=\"12\" y=\"34\"/><xdr:ext cx=\"56\" cy=\"78\"/>" +
           FrameContent + "</xdr:absoluteAnchor>" + Alternate + "</xdr:wsDr>";
}

TEST(ExcelDrawing, PartReadWithEveryAnchorKindAndWrittenBack) {
    TXPGDocXLSXDrawing d;
    d.LoadFromBytes(Part(), QStringLiteral("xl/drawings/drawing1.xml"));
    // Four and not five: the anchor nested in the alternate content does not count. The assertion
    // also stops the test before an index past the end is used.
    ASSERT_EQ(d.Count(), 4);
    const TXc12DrawingAnchor& pic = d.Items(0);
    EXPECT_EQ(pic.Kind, TXc12AnchorKind::TwoCell);
    EXPECT_EQ(pic.From.Col, 2);
    EXPECT_EQ(pic.From.ColOff, 100);
    EXPECT_EQ(pic.From.Row, 3);
    EXPECT_EQ(pic.From.RowOff, 200);
    EXPECT_EQ(pic.To.Col, 5);
    EXPECT_EQ(pic.To.Row, 9);
    EXPECT_EQ(pic.To.RowOff, 50);
    EXPECT_TRUE(pic.IsPicture);
    EXPECT_EQ(pic.PictureName, QStringLiteral("Logo"));
    EXPECT_EQ(pic.ImageRelId, QStringLiteral("rId7"));
    // The content begins right after the to corner and is raw XML, so the entity in descr stays
    // escaped here.
    EXPECT_EQ(pic.Content, PicContent);
    EXPECT_EQ(d.Items(1).Kind, TXc12AnchorKind::OneCell);
    EXPECT_EQ(d.Items(1).Cx, 990000);
    EXPECT_FALSE(d.Items(1).IsPicture);
    EXPECT_EQ(d.Items(2).Kind, TXc12AnchorKind::Absolute);
    EXPECT_EQ(d.Items(2).X, 12);
    EXPECT_EQ(d.Items(2).Cy, 78);
    EXPECT_EQ(d.Items(3).Kind, TXc12AnchorKind::Other);
    EXPECT_EQ(d.Items(3).Content, Alternate);

    // Unchanged, the part goes back as read; a moved anchor changes its position only.
    const auto noImage = [](const TXc12Picture&, int) { return QString(); };
    // The callback supplies the relationship id for a picture added through the model. This
    // drawing has only anchors that were read, which carry their ids in their content, so the
    // empty string must not turn up in the output.
    QByteArray again = d.SaveToBytes(noImage);
    // Compared from the root element on, which leaves the wording of the XML declaration out of
    // the check.
    EXPECT_EQ(again.mid(again.indexOf("<xdr:wsDr")), Part().mid(Part().indexOf("<xdr:wsDr")));
    // Items gives a reference into the drawing, so the assignments change what is saved next. The
    // row and the height belong to the one-cell anchor's position elements, which are written from
    // the fields, while the content beside them must stay as read.
    d.Items(1).From.Row = 40;
    d.Items(1).Cy = 1;
    TXPGDocXLSXDrawing moved;
    moved.LoadFromBytes(d.SaveToBytes(noImage), QStringLiteral("moved"));
    ASSERT_EQ(moved.Count(), 4);
    EXPECT_EQ(moved.Items(1).From.Row, 40);
    EXPECT_EQ(moved.Items(1).Cy, 1);
    EXPECT_EQ(moved.Items(1).Content, FrameContent);
    EXPECT_EQ(moved.Items(0).Content, PicContent);
}

// Offsets and positions given as universal measures are read as EMUs (cm and
// mm halves round to even) and written back as EMUs; an extent, a cell number
// or any other text is no measure and raises naming the part and the place.
TEST(ExcelDrawing, PositionsGivenAsMeasuresReadAsEmus) {
    // Places each text in one kind of field: offset in both offsets of the one-cell anchor, row in
    // its row, pos in x and y of the absolute anchor and extent in its cx. The remaining numbers
    // are fixed and valid, so a failure can come only from the argument a case spoils.
    const auto part = [](const QByteArray& offset, const QByteArray& pos, const QByteArray& extent,
                         const QByteArray& row) {
        return Head + XdrRoot + "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>" + offset +
               "</xdr:colOff><xdr:row>" + row + "</xdr:row><xdr:rowOff>" + offset +
               "</xdr:rowOff></xdr:from><xdr:ext cx=\"5\" cy=\"6\"/>" + FrameContent +
               "</xdr:oneCellAnchor><xdr:absoluteAnchor><xdr:pos x=\"" + pos + "\" y=\"" + pos + "\"/><xdr:ext cx=\"" +
               extent + "\" cy=\"8\"/>" + FrameContent + "</xdr:absoluteAnchor></xdr:wsDr>";
    };
    // The factors are 360000 EMUs a centimetre, 36000 a millimetre, 914400 an inch, 12700 a point
    // and 152400 a pica (pc or pi). Three rows are exact halves: 0.0000125 cm is 4.5 and gives 4,
    // 0.0000875 cm is 31.5 and gives 32, 0.000625 mm is 22.5 and gives 22. Rounding halves up
    // would give 5 and 23, cutting them off 31. A number without unit is already EMUs, and blanks
    // around it are allowed.
    const struct {
        const char* Text;
        qint64 Emu;
    } measures[] = {
        {"0.5cm", 180000},   {"3mm", 108000},    {"0.1in", 91440},    {"2pt", 25400},
        {"1.5pc", 228600},   {"1pi", 152400},    {"-0.25cm", -90000}, {"0.0000125cm", 4},
        {"0.0000875cm", 32}, {"0.000625mm", 22}, {"12700", 12700},    {" 7 ", 7},
    };
    for (const auto& m : measures) {
        SCOPED_TRACE(m.Text);
        TXPGDocXLSXDrawing d;
        d.LoadFromBytes(part(m.Text, m.Text, "7", "2"), QStringLiteral("xl/drawings/drawing1.xml"));
        ASSERT_EQ(d.Count(), 2);
        EXPECT_EQ(d.Items(0).From.ColOff, m.Emu);
        EXPECT_EQ(d.Items(0).From.RowOff, m.Emu);
        EXPECT_EQ(d.Items(1).X, m.Emu);
        EXPECT_EQ(d.Items(1).Y, m.Emu);
        TXPGDocXLSXDrawing again;
        again.LoadFromBytes(d.SaveToBytes([](const TXc12Picture&, int) { return QString(); }), QStringLiteral("again"));
        EXPECT_EQ(again.Items(0).From.ColOff, m.Emu);
        EXPECT_EQ(again.Items(1).Y, m.Emu);
        // Reading back alone would not show that EMUs were written, since a measure copied through
        // as text reads to the same value. Looking for the plain number in the saved bytes does.
        EXPECT_TRUE(again.SaveToBytes([](const TXc12Picture&, int) { return QString(); })
                        .contains("<xdr:colOff>" + QByteArray::number(m.Emu) + "</xdr:colOff>"));
    }
    // Each row spoils one argument of an otherwise valid part, whose plain values are 0, 0, 7 and
    // 2. The last two rows use 1cm, which is good as an offset or a position, to show that extents
    // and cell numbers take no units. The overlong number has twenty digits, more than a 64-bit
    // integer holds.
    const struct {
        const char* What;
        QByteArray Xml;
    } bad[] = {
        {"no digit before the point", part(".5cm", "0", "7", "2")},
        {"a point without digits", part("1.cm", "0", "7", "2")},
        {"a blank before the unit", part("0", "1 cm", "7", "2")},
        {"a unit in capitals", part("1CM", "0", "7", "2")},
        {"an exponent", part("0", "1e3mm", "7", "2")},
        {"a fraction without unit", part("1.5", "0", "7", "2")},
        {"no number", part("cm", "0", "7", "2")},
        {"no unit of the list", part("0", "1km", "7", "2")},
        {"too large", part("99999999999999999999cm", "0", "7", "2")},
        {"an extent as a measure", part("0", "0", "1cm", "2")},
        {"a row as a measure", part("0", "0", "7", "1cm")},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.What);
        TXPGDocXLSXDrawing d;
        const QString message =
            testsupport::ExceptionMessage([&] { d.LoadFromBytes(c.Xml, QStringLiteral("xl/drawings/drawing1.xml")); });
        // The message goes on with the byte where the value stands; that number differs from case
        // to case and is left out of the comparison.
        EXPECT_TRUE(message.contains(
            QStringLiteral("The drawing part \"xl/drawings/drawing1.xml\" has a bad position value at byte ")))
            << message.toStdString();
        // A failed read must leave the flag false. The workbook test with a damaged part relies on
        // the same flag: such a sheet refuses new pictures.
        EXPECT_FALSE(d.Loaded);
    }
}

// A picture placed beside anchors of a part whose root binds other prefixes
// (the drawing namespace as the default one, "a" to something else).
TEST(ExcelDrawing, PicturePlacedBesideAnchorsOfAnyPrefixes) {
    // The root binds no xdr prefix and gives a to a foreign namespace. A picture written with
    // those prefixes and no bindings of its own would be unreadable or belong to urn:other, so
    // reading the saved part back as a picture proves that the names resolve properly.
    const QByteArray part =
        Head +
        "<wsDr xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"urn:other\">"
        "<oneCellAnchor><from><col>1</col><colOff>0</colOff><row>1</row><rowOff>0</rowOff></from>"
        "<ext cx=\"5\" cy=\"5\"/><sp><a:thing/></sp><clientData/></oneCellAnchor></wsDr>";
    TXPGDocXLSXDrawing d;
    d.LoadFromBytes(part, QStringLiteral("p"));
    TXc12Picture p;
    // One byte that is no real image is enough here: the drawing part refers to an image by
    // relationship id and does not hold its bytes.
    p.Data = "x";
    p.Extension = QStringLiteral("png");
    p.Col = 4;
    p.Row = 6;
    p.Width = 100;
    p.Height = 50;
    d.AddPicture(p);
    // Plays the role of the package writer, which has to store the image and answer with its
    // relationship id. The id returned must end up as the reference of the new picture.
    const QByteArray saved = d.SaveToBytes([](const TXc12Picture&, int) { return QStringLiteral("rId9"); });
    TXPGDocXLSXDrawing back;
    back.LoadFromBytes(saved, QStringLiteral("saved"));
    // The new picture comes after the anchor that was read, so existing indexes keep their
    // meaning.
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Content, QByteArray("<sp><a:thing/></sp><clientData/>"));
    EXPECT_TRUE(back.Items(1).IsPicture);
    EXPECT_EQ(back.Items(1).ImageRelId, QStringLiteral("rId9"));
    EXPECT_EQ(back.Items(1).From.Col, 4);
    EXPECT_EQ(back.Items(1).From.Row, 6);
    // The width comes back as the extent unchanged, so the picture's sizes are in EMUs like the
    // part's.
    EXPECT_EQ(back.Items(1).Cx, 100);
}

// A group shape's pictures, nested groups too, are decoded; the group goes
// back byte for byte, moved only where its anchor was changed.
TEST(ExcelDrawing, GroupPicturesDecodedAndGroupKeptWhole) {
    const QByteArray pic =
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%1\" name=\"%2\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
        "<a:blip r:embed=\"%3\"/></xdr:blipFill><xdr:spPr/></xdr:pic>";
    // The number fills %1 first, then the two texts fill %2 and %3 in a single pass, so a percent
    // sign within a text is not taken for a placeholder. The name is pasted in as XML and has to
    // be escaped by the caller.
    auto picture = [&pic](int id, const char* name, const char* rel) {
        return QString::fromLatin1(pic).arg(id).arg(QLatin1String(name), QLatin1String(rel)).toLatin1();
    };
    // The outer group holds a picture, a plain shape and an inner group with the second picture.
    // The shape lies between them to show that only pictures are collected, and the nesting that
    // the search goes deeper than the first level.
    const QByteArray group =
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"1\" name=\"Outer\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9\" cy=\"9\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"9\" cy=\"9\"/></a:xfrm></xdr:grpSpPr>" +
        picture(2, "First", "rId3") +
        "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Box\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp>"
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"4\" name=\"Inner\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr/>" +
        picture(5, "Second &amp; last", "rId4") + "</xdr:grpSp></xdr:grpSp><xdr:clientData/>";
    const QByteArray part = Head + XdrRoot + "<xdr:twoCellAnchor editAs=\"absolute\">" + Marker("from", 1, 10, 4, 20) +
                            Marker("to", 3, 0, 8, 0) + group + "</xdr:twoCellAnchor><xdr:oneCellAnchor>" +
                            Marker("from", 7, 0, 11, 0) + "<xdr:ext cx=\"1\" cy=\"1\"/>" + PicContent +
                            "</xdr:oneCellAnchor></xdr:wsDr>";
    TXPGDocXLSXDrawing d;
    d.LoadFromBytes(part, QStringLiteral("xl/drawings/drawing1.xml"));
    ASSERT_EQ(d.Count(), 2);
    const TXc12DrawingAnchor& g = d.Items(0);
    // An anchor whose object is a group is no picture itself, even though it contains some; they
    // are listed in GroupPictures in document order, through the nested group.
    EXPECT_FALSE(g.IsPicture);
    ASSERT_EQ(g.GroupPictures.size(), 2u);
    EXPECT_EQ(g.GroupPictures[0].Name, QStringLiteral("First"));
    EXPECT_EQ(g.GroupPictures[0].ImageRelId, QStringLiteral("rId3"));
    // The decoded name has a plain ampersand, while the raw content compared below still has the
    // entity.
    EXPECT_EQ(g.GroupPictures[1].Name, QStringLiteral("Second & last"));
    EXPECT_EQ(g.GroupPictures[1].ImageRelId, QStringLiteral("rId4"));
    EXPECT_EQ(g.Content, group);
    // The picture after the group is one of its own, not of the group.
    EXPECT_TRUE(d.Items(1).IsPicture);
    EXPECT_TRUE(d.Items(1).GroupPictures.empty());
    EXPECT_EQ(d.Items(1).ImageRelId, QStringLiteral("rId7"));

    const auto noImage = [](const TXc12Picture&, int) { return QString(); };
    const QByteArray again = d.SaveToBytes(noImage);
    EXPECT_EQ(again.mid(again.indexOf("<xdr:wsDr")), part.mid(part.indexOf("<xdr:wsDr")));
    // Both corners move by ten rows, 4 to 14 and 8 to 18, so the group keeps its height. Moving
    // just one of them would stretch or shrink the range.
    d.Items(0).From.Row = 14;
    d.Items(0).To.Row = 18;
    TXPGDocXLSXDrawing moved;
    moved.LoadFromBytes(d.SaveToBytes(noImage), QStringLiteral("moved"));
    EXPECT_EQ(moved.Items(0).From.Row, 14);
    EXPECT_EQ(moved.Items(0).From.ColOff, 10);
    EXPECT_EQ(moved.Items(0).To.Row, 18);
    EXPECT_EQ(moved.Items(0).Content, group);
    EXPECT_EQ(moved.Items(0).GroupPictures.size(), 2u);
}

// Four ways to fail: XML that ends midway, well-formed XML with a foreign root, a row that is no
// number, and no bytes at all. Each must raise the program's own exception with the part's name in
// it, since a workbook can hold many drawing parts.
TEST(ExcelDrawing, DamagedPartsRaiseNamingThePart) {
    const struct {
        const char* What;
        QByteArray Xml;
    } cases[] = {
        {"cut", Part().left(Part().size() / 2)},
        {"not a drawing", Head + "<worksheet xmlns=\"x\"/>"},
        {"bad number", Head + XdrRoot + "<xdr:oneCellAnchor>" +
                           Marker("from", 1, 0, 1, 0).replace("<xdr:row>1", "<xdr:row>x1") +
                           "</xdr:oneCellAnchor></xdr:wsDr>"},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TXPGDocXLSXDrawing d;
        try {
            d.LoadFromBytes(c.Xml, QStringLiteral("xl/drawings/bad.xml"));
            // Reached only when the damaged part was accepted. An exception of a type not derived
            // from the one caught below leaves the test body and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("xl/drawings/bad.xml"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(d.Loaded);
    }
}

// Low byte first, as the binary records need it; bits above the sixteenth are dropped. 0xF007
// becomes the bytes 07 F0.
void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// The low half goes first, and each half has its own low byte first: 1270000 is 0x001360F0 and
// becomes F0 60 13 00.
void Put32(QByteArray& b, quint32 v) {
    Put16(b, int(v & 0xFFFF));
    Put16(b, int(v >> 16));
}

// Wraps a body in the eight-byte header of an Office drawing record: version in the low four bits
// and instance in the twelve above, then the type, then the length of the body without the header.
// Version 0xF marks a container, so version 0xF with instance 1 gives the first word 0x001F. A
// version above 15 would spill into the instance.
QByteArray Art(int version, int instance, int type, const QByteArray& body) {
    QByteArray b;
    Put16(b, (instance << 4) | version);
    Put16(b, type);
    Put32(b, quint32(body.size()));
    return b + body;
}

// A drawing group whose store holds one metafile blip.
void GroupWith(TBaseRecordStorage& group, int blipType, int instance, const QByteArray& file, int compression,
               const QByteArray& stored) {
    // Sixteen filler bytes stand for the image's identifier. The metafile header that follows
    // takes 34 bytes: 4 for the size, 16 for the bounds, 8 for the extent, 4 for the stored length
    // and one each for compression and filter.
    QByteArray blip(16, '\x11');
    // The size of the unpacked file, taken from a separate argument than the stored bytes, so that
    // a case can declare a size its data does not have.
    Put32(blip, quint32(file.size()));
    for (int v : {0, 0, 2000, 1000})
        Put32(blip, quint32(v));
    Put32(blip, 1270000);  // 2000 units over 1270000 EMUs: 1440 a inch
    // The same scale as the width: 635000 / 1000 is 635 EMUs a unit, and 914400 / 635 is 1440, the
    // resolution expected in the header made for a bare WMF.
    Put32(blip, 635000);
    Put32(blip, quint32(stored.size()));
    blip.append(char(compression)).append(char(0xFE));
    blip += stored;
    // The fixed 36 bytes of the store entry are left zero and the blip follows directly. The entry
    // thus says nothing of the image's type, and the types the test expects have to come from the
    // blip record itself.
    QByteArray bse(36, '\0');
    const QByteArray store = Art(2, 0, 0xF007, bse + Art(0, instance, blipType, blip));
    // Nests the store, whose instance gives its one entry, in the drawing group container and adds
    // the whole as a single record. The filter arrow test below puts records of the same id into
    // its group storage.
    group.AddRecord(0x00EB, Art(0xF, 0, 0xF000, Art(0xF, 1, 0xF001, store)));
}

// qCompress puts a four-byte length before the zlib stream; without it the rest is what a blip
// stores.
QByteArray Deflated(const QByteArray& data) { return qCompress(data).mid(4); }

// The same compression as a bare deflate stream, without the two-byte zlib header and the checksum
// at the end, so a decoder has to recognise the difference from the data.
QByteArray RawDeflated(const QByteArray& data) {
    // The spare 64 bytes leave room for small input that hardly shrinks, so that the single
    // finishing call below can write the whole stream.
    QByteArray out(data.size() + 64, '\0');
    z_stream z{};
    // The negative window size is how zlib is told to leave out its header and checksum; 15 alone
    // would give the same kind of stream as qCompress.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Metafile blips: inflated (a zlib stream or a raw deflate stream) or stored;
// a WMF without its placeable header gets one; damaged data gives no image.
TEST(ExcelDrawing, MetafileBlipsDecoded) {
    // The signature stands at offset 40, after 4 + 36 bytes, where an EMF header has it. The
    // explicit length is needed because the literal contains zero bytes and would otherwise end at
    // the first one.
    const QByteArray emf = QByteArray("\x01\0\0\0", 4) + QByteArray(36, 'e') + " EMF" + QByteArray(60, 'f');
    const QByteArray wmf = QByteArray("\x01\0\x09\0\0\x03", 6) + QByteArray(40, 'w');
    // A WMF that already has its 22-byte placeable header, 4 bytes of key and 18 more. The decoder
    // must leave it as it is and not put a second header before it.
    const QByteArray placeable = QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(18, '\0') + wmf;
    // The header expected before a bare WMF, built from the numbers of the blip: key, handle and
    // the left and top edges at zero make ten bytes, then right 2000, bottom 1000, 1440 units an
    // inch and four reserved bytes.
    QByteArray head("\xD7\xCD\xC6\x9A\0\0\0\0\0\0", 10);
    Put16(head, 2000);
    Put16(head, 1000);
    Put16(head, 1440);
    head.append(4, '\0');
    int check = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it. The key's words give
    // 0xCDD7 ^ 0x9AC6 = 0x5711; with 0x07D0, 0x03E8 and 0x05A0 it becomes 0x50C1, 0x5329 and
    // 0x5689, and the zero words change nothing.
    for (int i = 0; i < 20; i += 2)
        check ^= uint8_t(head[i]) | (uint8_t(head[i + 1]) << 8);
    Put16(head, check);
    // File gives the declared size, Stored the bytes put into the blip, Expected the type and
    // Image the decoded file, empty where decoding must fail. A PICT is expected with 512 zero
    // bytes before its data. The failing rows have a stream broken after ten bytes, a declared
    // size one byte more than the data unpacks to, and a compression value the decoder does not
    // know.
    const struct {
        const char* What;
        int Type, Instance;
        QByteArray File;
        int Compression;
        QByteArray Stored;
        int Expected;
        QByteArray Image;
    } cases[] = {
        {"emf deflated", 0xF01A, 0x3D4, emf, 0, Deflated(emf), 2, emf},
        {"emf raw deflate", 0xF01A, 0x3D4, emf, 0, RawDeflated(emf), 2, emf},
        {"emf stored", 0xF01A, 0x3D4, emf, 0xFE, emf, 2, emf},
        {"wmf gets its header", 0xF01B, 0x216, wmf, 0, Deflated(wmf), 3, head + wmf},
        {"wmf with its header", 0xF01B, 0x216, placeable, 0, Deflated(placeable), 3, placeable},
        {"pict", 0xF01C, 0x542, wmf, 0, Deflated(wmf), 4, QByteArray(512, '\0') + wmf},
        {"damaged", 0xF01A, 0x3D4, emf, 0, Deflated(emf).left(10) + QByteArray(20, 'z'), 2, QByteArray()},
        {"size disagrees", 0xF01A, 0x3D4, emf + "x", 0, Deflated(emf), 2, QByteArray()},
        {"unknown compression", 0xF01A, 0x3D4, emf, 7, emf, 2, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TBaseRecordStorage group;
        GroupWith(group, c.Type, c.Instance, c.File, c.Compression, c.Stored);
        const std::vector<TXLSBiffBlip> blips = ReadBiffBlips(group);
        // A blip that can not be decoded still takes its place in the list with its type; only its
        // data is empty.
        ASSERT_EQ(blips.size(), 1u);
        EXPECT_EQ(blips[0].Type, c.Expected);
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(blips[0].Data.toHex().toStdString(), c.Image.toHex().toStdString());
    }
}

// The filter arrows of a damaged drawing (found by the fuzz target): an arrow
// whose shape id the drawing does not list is replaced all the same, and the
// arrows put in its place read back. The file is a list of records: id and
// length (16 bits each) and the body.
TEST(ExcelDrawing, FilterArrowsReplacedInADamagedDrawing) {
    // A shape id the drawing does not list; a drawing whose arrows, once
    // placed, would not read back: that one is left as it was.
    const struct {
        const char* File;
        bool Editable;
    } cases[] = {{"xls-filter-arrow-unlisted-shape-id.bin", true}, {"xls-filter-arrow-damaged-drawing.bin", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        QFile f(QStringLiteral(QUORLANE_SOURCE_DATA "/") + QLatin1String(c.File));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        TBaseRecordStorage objects, group;
        // Stops when fewer than four bytes are left, since a record header needs that many. Each
        // pass moves on by at least four bytes, so the loop ends even on records of length zero.
        for (qsizetype at = 0; at + 4 <= data.size();) {
            const uint16_t id = uint16_t(uint8_t(data[at]) | (uint8_t(data[at + 1]) << 8));
            // The length is cut to what remains, so a last record that claims more than the file
            // has gets a shorter body and the position never passes the end.
            const qsizetype length =
                std::min<qsizetype>(uint8_t(data[at + 2]) | (uint8_t(data[at + 3]) << 8), data.size() - at - 4);
            (id == 0x00EB ? group : objects).AddRecord(id, data.mid(at + 4, length));
            at += 4 + length;
        }
        // Makes sure that there are arrows to replace; otherwise the editable case would only show
        // arrows being added.
        if (c.Editable) {
            ASSERT_FALSE(ReadBiffFilterArrows(objects).empty());
        }
        // Turns a storage into a list of id and body, so that two storages can be compared record
        // by record, order included.
        const auto bodies = [](const TBaseRecordStorage& r) {
            QList<QByteArray> all;
            for (int i = 0; i < r.Count(); ++i)
                all << QByteArray::number(r.GetItems(i)->Id) + ':' + r.GetItems(i)->Body;
            return all;
        };
        const std::vector<TXLSBiffFilterArrow> two = {{0, 0, false}, {1, 0, true}};
        bool anyRefused = false;
        // Once with no arrows, which removes those present, and once with two. Each round works on
        // fresh copies, because setting arrows changes the storages passed in and the originals
        // serve as the reference.
        for (const auto& arrows : {std::vector<TXLSBiffFilterArrow>(), two}) {
            TBaseRecordStorage o, g;
            objects.CopyTo(o);
            group.CopyTo(g);
            // The result decides which promise is checked: on success the arrows read back exactly
            // as given, on refusal neither storage has changed, even if the work had already begun
            // on one of them.
            if (SetBiffFilterArrows(o, g, arrows)) {
                EXPECT_EQ(ReadBiffFilterArrows(o), arrows);
            } else {
                anyRefused = true;
                EXPECT_EQ(bodies(o), bodies(objects));
                EXPECT_EQ(bodies(g), bodies(group));
            }
        }
        // An editable drawing must accept both lists. For the other one a single refusal of the
        // two is enough, as removing the arrows may succeed where placing new ones does not.
        EXPECT_EQ(anyRefused, !c.Editable);
    }
}

// --- against the peers ---

const QString Script = QStringLiteral(DRAWING_CHECK_SCRIPT);

QByteArray RunScript(const QStringList& args) { return testsupport::ScriptOutput(Script, args, 900000); }

// Output that is no JSON object, an array included, gives an empty object. Script commands that
// answer with an array are therefore parsed directly where they are used.
QJsonObject Json(const QStringList& args) { return QJsonDocument::fromJson(RunScript(args)).object(); }

// A file that can not be opened gives empty bytes, the same as an empty file, so tests that depend
// on the content assert first that it is not empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first twelve hex digits of the SHA-1. The script's readings carry digests of the same form,
// so the length and the algorithm have to agree on both sides.
QString Digest(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(12));
}

// The source workbooks are made once for the suite, as the script runs are costly to repeat. Tests
// write their results into the same directory, so an output name has to differ from the sources
// and from the outputs of other tests.
class ExcelDrawingPeers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new QTemporaryDir;
        RunScript({QStringLiteral("make"), Dir->path()});
        RunScript({QStringLiteral("make-sheets"), Dir->path()});
    }
    static void TearDownTestSuite() {
        // Deleting the object also removes the directory and the files in it.
        delete Dir;
        Dir = nullptr;
    }
    // Usable only between the suite's setup and teardown, as the directory pointer is null outside
    // them.
    static QString File(const char* name) { return Dir->filePath(QString::fromLatin1(name)); }
    static QTemporaryDir* Dir;
};

QTemporaryDir* ExcelDrawingPeers::Dir = nullptr;

// One picture in the form the script's reading has it. The objects are compared whole, so the keys
// must be exactly these.
QJsonObject Picture(int col, int row, const QString& digest) {
    return QJsonObject{{QStringLiteral("col"), col}, {QStringLiteral("row"), row}, {QStringLiteral("digest"), digest}};
}

// A workbook with two pictures and a chart on a sheet, given a third picture
// through the program on that sheet: openpyxl and LibreOffice find the
// pictures and the chart of the file beside the new picture, and so again
// after the result is read and written once more.
TEST_F(ExcelDrawingPeers, PictureAddedBesidePicturesAndChartOfAWorkbookRead) {
    const QByteArray png = ReadAll(File("new.png"));
    ASSERT_FALSE(png.isEmpty());
    for (const char* producer : {"xlsxwriter", "openpyxl"}) {
        SCOPED_TRACE(producer);
        const QString source = File(producer) + QStringLiteral(".xlsx");
        // The reading of the untouched source is the base of the expectation, so the test need not
        // know where each producer placed its pictures.
        const QJsonObject original = Json({QStringLiteral("read"), source});
        TXLSComponent5 book;
        book.LoadFromFile(source);
        const TXPGDocXLSXDrawing& drawing = book.GetItems(0).ModelSheet().Drawing();
        ASSERT_TRUE(drawing.Loaded);
        ASSERT_EQ(drawing.Count(), 3);
        int pictures = 0;
        for (int i = 0; i < drawing.Count(); ++i)
            if (drawing.Items(i).IsPicture) {
                ++pictures;
                EXPECT_TRUE(drawing.Items(i).ImagePart.startsWith(QStringLiteral("xl/media/")));
            } else {
                EXPECT_TRUE(drawing.Items(i).Content.contains("graphicFrame"));
            }
        EXPECT_EQ(pictures, 2);

        // The chart moved ten rows down through its anchor.
        TXPGDocXLSXDrawing& model = book.GetItems(0).ModelSheet().Drawing();
        // Both corners move together, which keeps the chart's height.
        for (int i = 0; i < model.Count(); ++i)
            if (!model.Items(i).IsPicture) {
                model.Items(i).From.Row += 10;
                model.Items(i).To.Row += 10;
            }
        TXLSPicture pic;
        pic.Data = png;
        pic.Col = 5;
        pic.Row = 30;
        ASSERT_TRUE(book.GetItems(0).InsertPicture(pic));
        const QString out = Dir->filePath(QStringLiteral("%1-added.xlsx").arg(QLatin1String(producer)));
        book.SaveToFile(out);

        // Qt's JSON values are copies, so the inner array is changed first, put back into its
        // sheet's object, and that into the whole.
        QJsonObject expected = original;
        QJsonObject chart = expected[QStringLiteral("Chart")].toObject();
        QJsonArray list = chart[QStringLiteral("pictures")].toArray();
        // The new picture goes last in the list, since it lies at row 30 and the readings list
        // pictures by row.
        list.append(Picture(5, 30, Digest(png)));
        chart[QStringLiteral("pictures")] = list;
        ASSERT_EQ(chart[QStringLiteral("chart_rows")].toArray().size(), 1);
        const int chartRow = chart[QStringLiteral("chart_rows")].toArray()[0].toInt() + 10;
        chart[QStringLiteral("chart_rows")] = QJsonArray{chartRow};
        expected[QStringLiteral("Chart")] = chart;
        // Compares the whole reading, so the other sheets must have stayed as they were too.
        EXPECT_EQ(Json({QStringLiteral("read"), out}), expected);

        // LibreOffice may store the images anew: their places and the chart count.
        const QJsonObject lo = Json({QStringLiteral("lo"), out, Dir->path()});
        const QJsonArray loPictures = lo[QStringLiteral("Chart")].toObject()[QStringLiteral("pictures")].toArray();
        ASSERT_EQ(loPictures.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(loPictures[i].toObject()[QStringLiteral("col")], list[i].toObject()[QStringLiteral("col")]);
            EXPECT_EQ(loPictures[i].toObject()[QStringLiteral("row")], list[i].toObject()[QStringLiteral("row")]);
        }
        EXPECT_EQ(lo[QStringLiteral("Chart")].toObject()[QStringLiteral("charts")].toInt(), 1);
        EXPECT_EQ(lo[QStringLiteral("Chart")].toObject()[QStringLiteral("chart_rows")], QJsonArray{chartRow});
        EXPECT_EQ(lo[QStringLiteral("Plain")].toObject()[QStringLiteral("pictures")].toArray().size(), 1);

        TXLSComponent5 again;
        again.LoadFromFile(out);
        EXPECT_EQ(again.GetItems(0).ModelSheet().Drawing().Count(), 4);
        const QString twice = Dir->filePath(QStringLiteral("%1-twice.xlsx").arg(QLatin1String(producer)));
        again.SaveToFile(twice);
        // The same expectation after a second round: the ten rows are not applied again and the
        // new picture is neither lost nor doubled.
        EXPECT_EQ(Json({QStringLiteral("read"), twice}), expected);
    }
}

// A drawing part that can not be read is kept as it was: the read warns
// naming the sheet and the part, no picture can be added to the sheet, and
// the part is written back unchanged beside the rest of the workbook.
TEST_F(ExcelDrawingPeers, DamagedDrawingPartKeptAsRead) {
    const QString damaged = Dir->filePath(QStringLiteral("damaged.xlsx"));
    RunScript({QStringLiteral("damage"), File("xlsxwriter.xlsx"), damaged});
    TXLSComponent5 book;
    QStringList warnings;
    // Set before loading, because the warning comes while the file is read.
    book.OnWarning = [&warnings](int, const QString& text) { warnings << text; };
    book.LoadFromFile(damaged);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Sheet \"Chart\"")) &&
                warnings[0].contains(QStringLiteral("xl/drawings/drawing1.xml")))
        << warnings[0].toStdString();
    EXPECT_FALSE(book.GetItems(0).ModelSheet().Drawing().Loaded);
    TXLSPicture pic;
    pic.Data = ReadAll(File("new.png"));
    // The drawing could not be read, so adding to it would mean losing its unread content. The
    // same picture goes into the next sheet without trouble, which shows that the refusal concerns
    // this sheet alone.
    EXPECT_THROW(book.GetItems(0).InsertPicture(pic), Exception);
    EXPECT_TRUE(book.GetItems(1).InsertPicture(pic));
    const QString out = Dir->filePath(QStringLiteral("damaged-out.xlsx"));
    book.SaveToFile(out);
    EXPECT_EQ(RunScript({QStringLiteral("drawing"), out}), RunScript({QStringLiteral("drawing"), damaged}));
    const QJsonArray plain = Json({QStringLiteral("media"), out})[QStringLiteral("Plain")].toArray();
    // The picture the sheet had and the one just added: the damaged part of one sheet does not
    // keep another sheet's drawing from being written.
    EXPECT_EQ(plain.size(), 2);
}

// Picture offsets of an openpyxl workbook given as universal measures: the
// read anchors hold EMUs, written as EMUs that openpyxl reads, and LibreOffice
// finds both pictures at their cells.
TEST_F(ExcelDrawingPeers, PictureOffsetsGivenAsMeasures) {
    const QString measured = Dir->filePath(QStringLiteral("measured.xlsx"));
    RunScript({QStringLiteral("measures"), File("openpyxl.xlsx"), measured});
    TXLSComponent5 book;
    book.LoadFromFile(measured);
    const TXPGDocXLSXDrawing& drawing = book.GetItems(0).ModelSheet().Drawing();
    ASSERT_TRUE(drawing.Loaded);
    QList<QList<qint64>> offsets;
    for (int i = 0; i < drawing.Count(); ++i)
        if (drawing.Items(i).IsPicture)
            offsets.append({drawing.Items(i).From.ColOff, drawing.Items(i).From.RowOff});
    // In centimetres and millimetres the first pair is 0.5 cm and 3 mm; the second is 0.1 inch and
    // 2 points. These are the same conversions as in the table of the parsing test.
    EXPECT_EQ(offsets, (QList<QList<qint64>>{{180000, 108000}, {91440, 25400}}));
    const QString out = Dir->filePath(QStringLiteral("measured-out.xlsx"));
    book.SaveToFile(out);
    const QJsonArray read = Json({QStringLiteral("anchors"), out})[QStringLiteral("Chart")].toArray();
    ASSERT_EQ(read.size(), 2);
    // The corner is listed as column, row, column offset and row offset.
    EXPECT_EQ(read[0].toObject()[QStringLiteral("from")], (QJsonArray{2, 2, 180000, 108000}));
    EXPECT_EQ(read[1].toObject()[QStringLiteral("from")], (QJsonArray{7, 11, 91440, 25400}));
    const QJsonArray lo = Json({QStringLiteral("lo-anchors"), out, Dir->path()})[QStringLiteral("Chart")].toArray();
    ASSERT_EQ(lo.size(), 2);
    // For LibreOffice the cell and the image are compared with openpyxl's reading, the offsets
    // within the cell are not.
    for (int i = 0; i < 2; ++i) {
        const QJsonArray from = lo[i].toObject()[QStringLiteral("from")].toArray();
        EXPECT_EQ(from[0], read[i].toObject()[QStringLiteral("from")].toArray()[0]);
        EXPECT_EQ(from[1], read[i].toObject()[QStringLiteral("from")].toArray()[1]);
        EXPECT_EQ(lo[i].toObject()[QStringLiteral("digest")], read[i].toObject()[QStringLiteral("digest")]);
    }
}

// An .xls picture of a WMF or an EMF image, as LibreOffice stores it, becomes
// a picture of the sheet's drawing; written as .xlsx its image part holds the
// metafile inserted, with its extension and content type, and LibreOffice
// finds the picture at its cell.
TEST_F(ExcelDrawingPeers, XlsMetafilePictureCarriedIntoXlsx) {
    for (const char* kind : {"wmf", "emf"}) {
        SCOPED_TRACE(kind);
        const QByteArray image = ReadAll(File("pic.") + QLatin1String(kind));
        ASSERT_FALSE(image.isEmpty());
        TXLSComponent5 book;
        book.LoadFromFile(File(kind) + QStringLiteral(".xls"));
        // Shows that the book really is in the older format, so that the change of version below
        // is a conversion.
        ASSERT_EQ(book.Version(), xvExcel97);
        const std::vector<const TXc12Picture*> pictures = book.GetItems(0).ModelSheet().Drawing().Pictures();
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->Extension, QLatin1String(kind));
        EXPECT_EQ(pictures[0]->Name, QStringLiteral("Pict1_1.%1").arg(QLatin1String(kind)));
        EXPECT_EQ(pictures[0]->Data.toHex().toStdString(), image.toHex().toStdString());

        // Must come before saving: the book still has the version it was loaded with, and the
        // result has to be an .xlsx package.
        book.SetVersion(xvExcel2007);
        const QString out = Dir->filePath(QStringLiteral("%1.xlsx").arg(QLatin1String(kind)));
        book.SaveToFile(out);
        const QJsonArray media = Json({QStringLiteral("media"), out})[QStringLiteral("Pics")].toArray();
        ASSERT_EQ(media.size(), 1);
        const QJsonObject m = media[0].toObject();
        // The digest of the file inserted at the start, so the metafile went through both formats
        // without being converted or given another header.
        EXPECT_EQ(m[QStringLiteral("digest")].toString(), Digest(image));
        EXPECT_TRUE(m[QStringLiteral("part")].toString().endsWith(QLatin1Char('.') + QLatin1String(kind)));
        EXPECT_EQ(m[QStringLiteral("type")].toString(), QStringLiteral("image/x-%1").arg(QLatin1String(kind)));
        EXPECT_EQ(m[QStringLiteral("col")].toInt(), 1);
        EXPECT_EQ(m[QStringLiteral("row")].toInt(), 1);

        // LibreOffice shows it at its cell.
        const QJsonArray lo = Json({QStringLiteral("lo-media"), out, Dir->path()})[QStringLiteral("Pics")].toArray();
        ASSERT_EQ(lo.size(), 1);
        EXPECT_EQ(lo[0].toObject()[QStringLiteral("col")].toInt(), 1);
        EXPECT_EQ(lo[0].toObject()[QStringLiteral("row")].toInt(), 1);
    }
}

// Chart sheets beside worksheets (xlsxwriter, openpyxl, and a chart sheet
// showing a worksheet's drawing): each chart sheet's drawing is read into its
// drawing document and written from it. Written back, and written again with
// a sheet appended, openpyxl and LibreOffice read the same charts on the same
// sheets, and a drawing two sheets share is still one part.
TEST_F(ExcelDrawingPeers, ChartSheetDrawingsWrittenFromTheModel) {
    for (const char* producer : {"xlsxwriter-cs", "openpyxl-cs", "shared-cs"}) {
        SCOPED_TRACE(producer);
        const QString source = File(producer) + QStringLiteral(".xlsx");
        const QJsonArray charts = QJsonDocument::fromJson(RunScript({QStringLiteral("charts"), source})).array();
        const QJsonObject parts = Json({QStringLiteral("drawings"), source});
        TXLSComponent5 book;
        book.LoadFromFile(source);
        int chartSheets = 0;
        for (int i = 0; i < book.GetCount(); ++i) {
            // The script lists the sheets in workbook order, chart sheets included, so the index
            // of the book's sheet serves for both.
            if (!charts[i].toObject()[QStringLiteral("chartsheet")].toBool())
                continue;
            ++chartSheets;
            const TXPGDocXLSXDrawing& d = book.GetItems(i).ModelSheet().Drawing();
            ASSERT_TRUE(d.Loaded) << i;
            ASSERT_EQ(d.Count(), 1) << i;
            EXPECT_TRUE(d.Items(0).Content.contains("graphicFrame")) << i;
        }
        // Without this a workbook whose chart sheets were not recognised would pass the loop with
        // nothing checked.
        EXPECT_GE(chartSheets, 1);

        const QString again = Dir->filePath(QStringLiteral("%1-again.xlsx").arg(QLatin1String(producer)));
        // Saved before the sheet is added, so the two files differ by that sheet alone. The second
        // save also shows that the first one left the book fit to be written again.
        book.SaveToFile(again);
        book.Add();
        const QString appended = Dir->filePath(QStringLiteral("%1-appended.xlsx").arg(QLatin1String(producer)));
        book.SaveToFile(appended);
        // The appended sheet is expected last, under the name the book gave it, and without
        // charts.
        QJsonArray more = charts;
        more.append(QJsonObject{{QStringLiteral("sheet"), book.GetItems(book.GetCount() - 1).GetName()},
                                {QStringLiteral("chartsheet"), false},
                                {QStringLiteral("charts"), QJsonArray()}});
        EXPECT_EQ(QJsonDocument::fromJson(RunScript({QStringLiteral("charts"), again})).array(), charts);
        EXPECT_EQ(QJsonDocument::fromJson(RunScript({QStringLiteral("charts"), appended})).array(), more);

        // As many drawing parts as the source had, shared by the same sheets.
        for (const QString& out : {again, appended}) {
            const QJsonObject written = Json({QStringLiteral("drawings"), out});
            EXPECT_EQ(written[QStringLiteral("parts")].toArray().size(),
                      parts[QStringLiteral("parts")].toArray().size());
            const QJsonObject was = parts[QStringLiteral("sheets")].toObject();
            const QJsonObject now = written[QStringLiteral("sheets")].toObject();
            // Part names may change when a workbook is written, so the check is whether two sheets
            // refer to the same part before and after. Pairs that shared a drawing must still
            // share it, and pairs that did not must not begin to.
            for (const QString& a : was.keys())
                for (const QString& b : was.keys())
                    EXPECT_EQ(was[a] == was[b], now[a] == now[b]) << a.toStdString() << " " << b.toStdString();
        }

        const QByteArray lo = RunScript({QStringLiteral("lo-charts"), source, Dir->path()});
        // Two failed readings would be equal as well, so the one of the source must hold something
        // before the others are compared with it.
        EXPECT_FALSE(QJsonDocument::fromJson(lo).array().isEmpty());
        EXPECT_EQ(RunScript({QStringLiteral("lo-charts"), again, Dir->path()}), lo);
        QJsonArray loMore = QJsonDocument::fromJson(lo).array();
        loMore.append(more.last());
        EXPECT_EQ(QJsonDocument::fromJson(RunScript({QStringLiteral("lo-charts"), appended, Dir->path()})).array(),
                  loMore);
    }
}

// LibreOffice's group of two pictures: the pictures are decoded, their
// images are those of the workbook's image list, and the group moved through
// its anchor goes back whole at its new place, for openpyxl's reading of the
// package and for LibreOffice.
TEST_F(ExcelDrawingPeers, GroupOfPicturesMovedThroughTheModel) {
    const QString source = File("group.xlsx");
    TXLSComponent5 book;
    book.LoadFromFile(source);
    // A reference to the model's own drawing and not a copy: the rows changed below are what the
    // save writes.
    TXPGDocXLSXDrawing& d = book.GetItems(0).ModelSheet().Drawing();
    ASSERT_TRUE(d.Loaded);
    ASSERT_EQ(d.Count(), 1);
    TXc12DrawingAnchor& g = d.Items(0);
    ASSERT_EQ(g.GroupPictures.size(), 2u);
    const TXc12GraphicImages& images = book.Manager().GraphicManager().Images();
    const char* files[] = {"red.png", "blue.png"};
    const char* names[] = {"Red", "Blue"};
    for (int i = 0; i < 2; ++i) {
        const TXc12GroupPicture& p = g.GroupPictures[size_t(i)];
        EXPECT_EQ(p.Name, QLatin1String(names[i]));
        const TXc12GraphicImage* image = nullptr;
        // Looks the image up by the name of its package part, which is how the group's picture and
        // the workbook's image list are tied together. No match leaves the pointer null, and the
        // assertion stops the test before it is used.
        for (int k = 0; k < images.Count(); ++k)
            if (images.GetItems(k)->Name == p.ImagePart)
                image = images.GetItems(k);
        ASSERT_NE(image, nullptr) << p.ImagePart.toStdString();
        EXPECT_EQ(Digest(image->Data), Digest(ReadAll(File(files[i]))));
    }
    // A copy taken before the move, since the group must come back with the same bytes although
    // its anchor changed.
    const QByteArray content = g.Content;
    g.From.Row += 10;
    g.To.Row += 10;
    const QString out = Dir->filePath(QStringLiteral("group-moved.xlsx"));
    book.SaveToFile(out);

    QJsonObject expected = Json({QStringLiteral("groups"), source});
    QJsonArray list = expected[QStringLiteral("Group")].toArray();
    ASSERT_EQ(list.size(), 1);
    QJsonObject moved = list[0].toObject();
    // The row is the one value expected to change; the rest of the group's entry is taken over
    // from the source's reading.
    moved[QStringLiteral("row")] = moved[QStringLiteral("row")].toInt() + 10;
    expected[QStringLiteral("Group")] = QJsonArray{moved};
    EXPECT_EQ(Json({QStringLiteral("groups"), out}), expected);
    TXLSComponent5 again;
    again.LoadFromFile(out);
    ASSERT_EQ(again.GetItems(0).ModelSheet().Drawing().Count(), 1);
    EXPECT_EQ(again.GetItems(0).ModelSheet().Drawing().Items(0).Content, content);

    // LibreOffice's reading of the source is the base here, so the test checks the distance moved
    // and not how LibreOffice counts the position.
    const QJsonArray before =
        Json({QStringLiteral("lo-groups"), source, Dir->path()})[QStringLiteral("Group")].toArray();
    const QJsonArray after = Json({QStringLiteral("lo-groups"), out, Dir->path()})[QStringLiteral("Group")].toArray();
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].toObject()[QStringLiteral("row")].toInt(),
              before[0].toObject()[QStringLiteral("row")].toInt() + 10);
    EXPECT_EQ(after[0].toObject()[QStringLiteral("col")], before[0].toObject()[QStringLiteral("col")]);
    EXPECT_EQ(after[0].toObject()[QStringLiteral("pictures")], before[0].toObject()[QStringLiteral("pictures")]);
}

// Pictures placed over a cell range: moved with the cells, or moved and sized
// with them; openpyxl reads the anchors as written, LibreOffice places them
// over the same cells. A range that does not run down and right is refused.
TEST_F(ExcelDrawingPeers, PicturePlacedOverACellRange) {
    const QByteArray png = ReadAll(File("new.png"));
    ASSERT_FALSE(png.isEmpty());
    struct TCase {
        int Col, Row, Col2, Row2;
        qint64 ColOffset, RowOffset, Col2Offset, Row2Offset;
        bool TwoCell, SizeWithCells;
        // The editAs value expected in the part. A null pointer means that the attribute is
        // absent, as for a picture sized with its cells, because moving and sizing is what the
        // format assumes without it.
        const char* EditAs;
    };
    // In the order of their rows, as the readings list them.
    const TCase placed[] = {
        {1, 1, 0, 0, 0, 0, 0, 0, false, false, nullptr},
        {7, 2, 7, 3, 0, 0, 95250, 19050, true, true, nullptr},
        {2, 5, 5, 9, 9525, 0, 19050, 28575, true, false, "oneCell"},
    };
    // A new book already has a sheet 0, so nothing needs to be loaded. In the list above, the
    // second picture starts and ends in column 7; its end offset of 95250 still gives it a width,
    // so it is accepted.
    TXLSComponent5 book;
    QJsonArray expected;
    for (const TCase& c : placed) {
        TXLSPicture p;
        p.Data = png;
        p.Col = c.Col;
        p.Row = c.Row;
        p.ColOffset = c.ColOffset;
        p.RowOffset = c.RowOffset;
        p.TwoCell = c.TwoCell;
        p.SizeWithCells = c.SizeWithCells;
        p.Col2 = c.Col2;
        p.Row2 = c.Row2;
        p.Col2Offset = c.Col2Offset;
        p.Row2Offset = c.Row2Offset;
        ASSERT_TRUE(book.InsertPicture(p, 0));
        QJsonObject a{{QStringLiteral("kind"), c.TwoCell ? "twoCellAnchor" : "oneCellAnchor"},
                      {QStringLiteral("from"), QJsonArray{c.Col, c.Row, c.ColOffset, c.RowOffset}},
                      {QStringLiteral("digest"), Digest(png)}};
        // The end corner and editAs exist only for a two-cell anchor, so the one-cell entry must
        // not have these keys.
        if (c.TwoCell) {
            a[QStringLiteral("to")] = QJsonArray{c.Col2, c.Row2, c.Col2Offset, c.Row2Offset};
            a[QStringLiteral("editAs")] = c.EditAs ? QJsonValue(QLatin1String(c.EditAs)) : QJsonValue();
        }
        expected.append(a);
    }
    // Rows count from zero, so 1048575 is the last one and 1048576 the first that does not exist.
    // In the second case both corners lie at row 4 with offset 100, and the height is 100 - 100 =
    // 0.
    const TCase refused[] = {
        {4, 4, 3, 6, 0, 0, 0, 0, true, false, nullptr},        // ends left of its start
        {4, 4, 6, 4, 0, 100, 0, 100, true, false, nullptr},    // no height
        {4, 4, 6, 1048576, 0, 0, 0, 0, true, false, nullptr},  // below the last row
        {4, 4, 6, 8, 0, 0, -1, 0, true, false, nullptr},       // a negative offset
    };
    for (const TCase& c : refused) {
        TXLSPicture p;
        p.Data = png;
        p.Col = c.Col;
        p.Row = c.Row;
        p.RowOffset = c.RowOffset;
        p.TwoCell = true;
        p.Col2 = c.Col2;
        p.Row2 = c.Row2;
        p.Col2Offset = c.Col2Offset;
        p.Row2Offset = c.Row2Offset;
        EXPECT_THROW(book.InsertPicture(p, 0), Exception) << c.Col2 << "," << c.Row2;
    }
    // A refused picture leaves nothing behind in the drawing: the count is still that of the three
    // placed before.
    EXPECT_EQ(book.GetItems(0).ModelSheet().Drawing().Count(), 3);
    const QString out = Dir->filePath(QStringLiteral("ranges.xlsx"));
    book.SaveToFile(out);
    const QString sheet = book.GetItems(0).GetName();
    EXPECT_EQ(Json({QStringLiteral("anchors"), out})[sheet].toArray(), expected);

    const QJsonArray lo = Json({QStringLiteral("lo-anchors"), out, Dir->path()})[sheet].toArray();
    ASSERT_EQ(lo.size(), 3);
    // Starts at 1 because the first picture has a one-cell anchor and no end corner to compare.
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject a = lo[i].toObject(), e = expected[i].toObject();
        EXPECT_EQ(a[QStringLiteral("kind")], e[QStringLiteral("kind")]);
        // Only the column and the row of each corner are compared, the first two numbers; the
        // offsets within the cells are checked in openpyxl's reading above.
        for (const char* corner : {"from", "to"})
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(a[QLatin1String(corner)].toArray()[k].toInt(), e[QLatin1String(corner)].toArray()[k].toInt())
                    << corner;
    }
}

}  // namespace
