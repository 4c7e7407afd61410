/*
 * Turns the pictures placed on one sheet into a drawing part with one anchor per picture, and
 * stores the bytes of each image once. The workbook's image list and the caller's set of written
 * names carry the state from sheet to sheet: an image found by its data is reused, a new one gets
 * a free name and joins the list. The anchors are collected while the image parts are written,
 * since each names the relationship id its image part was given, so the drawing itself is written
 * last.
 */
#include "spreadsheet/xlsx/XLSWritePictures5.h"

#include "spreadsheet/package/XLSKeptParts5.h"

namespace {

const QString DrawingContentType = QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml");

// QString::arg fills the lowest marker still open, so the calls must keep the order of %1 to %9;
// %5 and %6 stand twice, and one call fills both places. The object id is one above the picture's
// number: picture 1 gets the id 2 and the name 1.
QByteArray AnchorXml(const TXc12Picture& p, int id, const QString& relId) {
    const QString xml =
        QStringLiteral(
            "<xdr:oneCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>%2</xdr:colOff><xdr:row>%3</xdr:row>"
            "<xdr:rowOff>%4</xdr:rowOff></xdr:from><xdr:ext cx=\"%5\" cy=\"%6\"/>"
            "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%7\" name=\"%8\"/><xdr:cNvPicPr><a:picLocks "
            "noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"%9\"/>"
            "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
            "<a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
            "</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>")
            .arg(p.Col)
            .arg(p.ColOffset)
            .arg(p.Row)
            .arg(p.RowOffset)
            .arg(p.Width)
            .arg(p.Height)
            .arg(id + 1)
            .arg(id)
            .arg(relId);
    return xml.toUtf8();
}

// Case is ignored because part names in a package that differ in case alone count as the same
// name.
bool NameTaken(const TXc12GraphicImages& images, const QString& name) {
    for (int i = 0; i < images.Count(); ++i)
        if (images.GetItems(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QString WriteSheetPictures(TOPC_XLSX& container, TOPCItem* sheetPart, const TXc12DataWorksheet& sheet,
                           TXc12GraphicImages& images, QSet<QString>& written) {
    if (sheet.Pictures.empty())
        return QString();
    const int n = sheet.Index + 1;
    TOPCItem* drawing = container.AddPart(sheetPart, OPCTypes::Office("drawing"),
                                          QStringLiteral("../drawings/pictures%1.xml").arg(n), DrawingContentType);
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    int k = 0;
    for (const TXc12Picture& p : sheet.Pictures) {
        ++k;
        const QString ext = p.Extension.toLower();
        TXc12GraphicImage* image = images.Find(p.Data);
        if (!image) {
            // A name no image of the list and no written part has.
            QString name;
            // The empty name makes the loop run at least once. For a png that is picture 2 of the
            // first sheet it tries xl/media/picture1_2.png, then xl/media/picture1_2_1.png, and so
            // on until a name is free.
            for (int extra = 0; name.isEmpty() || written.contains(name) || NameTaken(images, name); ++extra)
                name = extra == 0 ? QStringLiteral("xl/media/picture%1_%2.%3").arg(n).arg(k).arg(ext)
                                  : QStringLiteral("xl/media/picture%1_%2_%3.%4").arg(n).arg(k).arg(extra).arg(ext);
            image = images.Add();
            image->Name = name;
            image->ContentType = TOPC_XLSX::ImageContentType(ext);
            image->Data = p.Data;
        }
        const QString target = TXLSKeptParts::RelativeTarget(drawing->GetFolder(), image->Name);
        TOPCItem* part = drawing->AddChild(OPCTypes::Office("image"), target);
        if (written.contains(image->Name)) {
            part->State = 0;  // named again, stored once
        } else {
            // Entered at once, so that a later picture with the same data takes the branch above
            // and adds a relationship without bytes.
            written.insert(image->Name);
            container.ContentTypes().AddOverride(image->Name, image->ContentType);
            container.WriteItem(part, image->Data);
            container.CloseItem(part);
        }
        xml += AnchorXml(p, k, part->GetId());
    }
    xml += "</xdr:wsDr>";
    container.WriteItem(drawing, xml);
    container.CloseItem(drawing);
    return drawing->GetId();
}
