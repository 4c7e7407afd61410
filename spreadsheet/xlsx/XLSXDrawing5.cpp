#include "spreadsheet/xlsx/XLSXDrawing5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include <QRegularExpression>

#include <map>

namespace {

const QString DrawingContentType = QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml");

bool IsDrawingRel(const TXLSKeptRel& r) { return !r.External && r.Part && r.Type.endsWith(QLatin1String("/drawing")); }

bool NameTaken(const TXc12GraphicImages& images, const QString& name) {
    for (int i = 0; i < images.Count(); ++i)
        if (images.GetItems(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The name of new media part m: the package's own pattern.
QString MediaName(int m, const QString& ext) { return QStringLiteral("xl/media/image%1.%2").arg(m).arg(ext); }

// m when name is media part m of that extension, else 0.
int MediaNumber(const QString& name, const QString& ext) {
    static const QRegularExpression pattern(QStringLiteral("^xl/media/image([1-9][0-9]{0,8})\\.(.+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || match.captured(2) != ext)
        return 0;
    return match.captured(1).toInt();
}

bool IsRel(const TXLSKeptRel& r, const char* type) {
    return !r.External && r.Part && !r.Part->Add && r.Type == OPCTypes::Office(type);
}

// A chart's colour or style part under the chart's number, where that name is free for it.
TOPCItem* AddChartPart(TOPC_XLSX& container, TOPCItem* chart, const TXLSKeptRel& r, QSet<QString>& written,
                       TXLSXNewPartNames& names) {
    const bool colors = r.Type.endsWith(QLatin1String("/chartColorStyle"));
    if (r.External || !r.Part || r.Part->Add || (!colors && !r.Type.endsWith(QLatin1String("/chartStyle"))) ||
        !r.Type.startsWith(QLatin1String("http://schemas.microsoft.com/office/2011/relationships/")))
        return nullptr;
    const QString chartName = chart->GetPartName();
    const QString number = chartName.mid(chartName.lastIndexOf(QLatin1String("chart")) + 5).chopped(4);
    const QString name = chart->GetFolder() + (colors ? QStringLiteral("/colors") : QStringLiteral("/style")) + number +
                         QStringLiteral(".xml");
    if (written.contains(name) || (name != r.Part->PartName && names.IsTaken(name)))
        return nullptr;
    TOPCItem* item = colors ? container.AddChartColorStyle(chart, r.Id) : container.AddChartStyle(chart, r.Id);
    written.insert(name);
    container.WriteItem(item, r.Part->Data);
    container.CloseItem(item);
    return item;
}

// The relationships of a drawing read: each chart added as a chart of the
// drawing (with its colour and style parts), the rest as kept. A chart
// written before (named by another drawing) is related again, as kept.
void WriteDrawingRels(TOPC_XLSX& container, TOPCItem* drawing, const std::vector<TXLSKeptRel>& rels,
                      QSet<QString>& written, TXLSXNewPartNames& names, bool ownType) {
    std::vector<TXLSKeptRel> rest;
    for (const TXLSKeptRel& r : rels) {
        if (!ownType || !IsRel(r, "chart") || written.contains(r.Part->PartName)) {
            rest.push_back(r);
            continue;
        }
        TOPCItem* chart = names.AddAnew(r.Part->PartName, [&] { return container.AddChart(r.Id); });
        written.insert(chart->GetPartName());
        container.WriteItem(chart, r.Part->Data);
        container.CloseItem(chart);
        std::vector<TXLSKeptRel> chartRels;
        for (const TXLSKeptRel& c : r.Part->Rels)
            if (!AddChartPart(container, chart, c, written, names))
                chartRels.push_back(c);
        TXLSKeptParts::Write(container, chart, chartRels, written);
    }
    TXLSKeptParts::Write(container, drawing, rest, written);
}

}  // namespace

void TXLSReadXLSX::ReadDrawing(const std::vector<TXLSKeptRel>& rels, const QString& relId,
                               const std::shared_ptr<TXLSKeptParts>& parts, TXc12DataWorksheet& sheet,
                               const std::function<void(const QString&)>& warn) {
    TXPGDocXLSXDrawing& drawing = sheet.Drawing();
    if (relId.isEmpty())
        return;
    for (const TXLSKeptRel& r : rels) {
        if (r.Id != relId || !IsDrawingRel(r))
            continue;
        try {
            drawing.LoadFromBytes(r.Part->Data, r.Part->PartName);
        } catch (const Exception& e) {
            drawing.Clear();
            if (warn)
                warn(QStringLiteral("Sheet \"%1\": %2; the drawing is kept as read").arg(sheet.Name, e.Message()));
            return;
        }
        drawing.RelId = relId;
        auto kept = std::make_shared<TXLSXKeptDrawing>();
        kept->Parts = parts;
        kept->Part = r.Part;
        kept->RelType = r.Type;
        drawing.Kept = kept;
        ReadDrawingImages(*r.Part, drawing);
        return;
    }
}

void TXLSReadXLSX::ReadDrawingImages(const TXLSKeptPart& part, TXPGDocXLSXDrawing& drawing) {
    for (int i = 0; i < drawing.Count(); ++i) {
        TXc12DrawingAnchor& a = drawing.Items(i);
        for (const TXLSKeptRel& image : part.Rels) {
            if (image.External || !image.Part)
                continue;
            if (!a.ImageRelId.isEmpty() && image.Id == a.ImageRelId)
                a.ImagePart = image.Part->PartName;
            for (TXc12GroupPicture& g : a.GroupPictures)
                if (!g.ImageRelId.isEmpty() && image.Id == g.ImageRelId)
                    g.ImagePart = image.Part->PartName;
        }
    }
}

bool XLSXDrawing::IsReadDrawing(const TXLSKeptRel& rel, const TXc12DataWorksheet& sheet) {
    const TXPGDocXLSXDrawing& drawing = sheet.Drawing();
    const auto* kept = dynamic_cast<const TXLSXKeptDrawing*>(drawing.Kept.get());
    return drawing.Loaded && kept && IsDrawingRel(rel) && rel.Id == drawing.RelId && rel.Part == kept->Part;
}

QString TXLSWriteXLSX::WriteDrawing(TOPC_XLSX& container, TOPCItem* sheetPart, const TXc12DataWorksheet& sheet,
                                    TXc12GraphicImages& images, QSet<QString>& written, TXLSXNewPartNames& names) {
    const TXPGDocXLSXDrawing& d = sheet.Drawing();
    // A drawing read from the file is written back even without anchors.
    if (d.IsEmpty() && !d.Loaded)
        return QString();
    // A drawing read keeps the relationship id and type it was read with, where the id is free.
    const auto* kept = dynamic_cast<const TXLSXKeptDrawing*>(d.Kept.get());
    const QString relType = kept && !kept->RelType.isEmpty() ? kept->RelType : OPCTypes::Office("drawing");
    // A part read once and shared by sheets is written once while no sheet changed its copy.
    QByteArray unchanged;
    if (kept && kept->Part && d.Loaded && d.Pictures().empty()) {
        unchanged = d.SaveToBytes([](const TXc12Picture&, int) { return QString(); });
        const auto same = names.Drawings.find(kept->Part);
        if (same != names.Drawings.end() && same->second.second == unchanged) {
            TOPCItem* again = sheetPart->AddChildAs(
                d.RelId, relType, TXLSKeptParts::RelativeTarget(sheetPart->GetFolder(), same->second.first), false);
            again->State = 0;
            return again->GetId();
        }
    }
    const int number = names.TakeNumber(QStringLiteral("xl/drawings/drawing"), QStringLiteral(".xml"), sheet.Index + 1);
    const QString relId = d.Loaded ? d.RelId : QString();
    // A drawing read under a relationship type of another vocabulary keeps it.
    const bool ownType = relType == OPCTypes::Office("drawing");
    TOPCItem* drawing = nullptr;
    if (ownType) {
        drawing = container.AddDrawing(sheetPart, number, relId);
    } else {
        drawing =
            sheetPart->AddChildAs(relId, relType,
                                  TXLSKeptParts::RelativeTarget(
                                      sheetPart->GetFolder(), QStringLiteral("xl/drawings/drawing%1.xml").arg(number)),
                                  false);
        container.ContentTypes().AddOverride(drawing->GetPartName(), DrawingContentType);
    }
    const QString name = drawing->GetPartName();
    if (!unchanged.isEmpty())
        names.Drawings.emplace(kept->Part, std::make_pair(name, unchanged));
    // The relationships the anchors read name keep their ids; the pictures
    // placed since take ids left free.
    std::map<QString, QString> keptImages;  // part name to relationship id
    if (kept && kept->Part) {
        WriteDrawingRels(container, drawing, kept->Part->Rels, written, names, ownType);
        for (const TXLSKeptRel& r : kept->Part->Rels)
            if (!r.External && r.Part && r.Type.endsWith(QLatin1String("/image")))
                keptImages.emplace(r.Part->PartName, r.Id);
    }
    std::map<int, QString> relIds;
    for (int i = 0; i < d.Count(); ++i) {
        const TXc12Picture* p = d.Items(i).Picture.get();
        if (!p)
            continue;
        const QString ext = p->Extension.toLower();
        TXc12GraphicImage* image = images.Find(p->Data);
        if (!image) {
            // A number no image of the list, no kept part and no written part has.
            int m = 1;
            while (names.IsTaken(MediaName(m, ext)) || NameTaken(images, MediaName(m, ext)))
                ++m;
            image = images.Add();
            image->Name = MediaName(m, ext);
            image->ContentType = TOPC_XLSX::ImageContentType(ext);
            image->Data = p->Data;
        }
        if (const auto same = keptImages.find(image->Name); same != keptImages.end()) {
            relIds[i] = same->second;
            continue;
        }
        TOPCItem* part = nullptr;
        const int m = MediaNumber(image->Name, ext);
        if (ownType && m > 0 && !image->ContentType.isEmpty() &&
            image->ContentType == TOPC_XLSX::ImageContentType(ext)) {
            // Named again by another drawing, the image is stored once.
            part = container.AddImage(m, ext);
        } else {
            // An image of the list under a name of its own keeps it.
            part = drawing->AddChild(OPCTypes::Office("image"),
                                     TXLSKeptParts::RelativeTarget(drawing->GetFolder(), image->Name));
            if (!written.contains(image->Name) && !image->ContentType.isEmpty())
                container.ContentTypes().AddOverride(image->Name, image->ContentType);
        }
        if (written.contains(image->Name)) {
            part->State = 0;  // named again, stored once
        } else {
            written.insert(image->Name);
            container.WriteItem(part, image->Data);
            container.CloseItem(part);
        }
        relIds[i] = part->GetId();
    }
    container.WriteItem(drawing, d.SaveToBytes([&relIds](const TXc12Picture&, int index) { return relIds[index]; }));
    container.CloseItem(drawing);
    return drawing->GetId();
}
