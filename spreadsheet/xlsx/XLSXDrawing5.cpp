#include "spreadsheet/xlsx/XLSXDrawing5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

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
    const QString name = names.Take(QStringLiteral("xl/drawings/drawing"), QStringLiteral(".xml"));
    TOPCItem* drawing = sheetPart->AddChildAs(d.Loaded ? d.RelId : QString(), relType,
                                              TXLSKeptParts::RelativeTarget(sheetPart->GetFolder(), name), false);
    if (!unchanged.isEmpty())
        names.Drawings.emplace(kept->Part, std::make_pair(name, unchanged));
    container.ContentTypes().AddOverride(drawing->GetPartName(), DrawingContentType);
    // The relationships the anchors read name keep their ids; the pictures
    // placed since take ids left free.
    std::map<QString, QString> keptImages;  // part name to relationship id
    if (kept && kept->Part) {
        TXLSKeptParts::Write(container, drawing, kept->Part->Rels, written);
        for (const TXLSKeptRel& r : kept->Part->Rels)
            if (!r.External && r.Part && r.Type.endsWith(QLatin1String("/image")))
                keptImages.emplace(r.Part->PartName, r.Id);
    }
    const int n = sheet.Index + 1;
    std::map<int, QString> relIds;
    int k = 0;
    for (int i = 0; i < d.Count(); ++i) {
        const TXc12Picture* p = d.Items(i).Picture.get();
        if (!p)
            continue;
        ++k;
        const QString ext = p->Extension.toLower();
        TXc12GraphicImage* image = images.Find(p->Data);
        if (!image) {
            // A name no image of the list and no written part has.
            QString media;
            for (int extra = 0; media.isEmpty() || written.contains(media) || NameTaken(images, media) ||
                                (names.Kept && names.Kept->Contains(media));
                 ++extra)
                media = extra == 0 ? QStringLiteral("xl/media/picture%1_%2.%3").arg(n).arg(k).arg(ext)
                                   : QStringLiteral("xl/media/picture%1_%2_%3.%4").arg(n).arg(k).arg(extra).arg(ext);
            image = images.Add();
            image->Name = media;
            image->ContentType = TOPC_XLSX::ImageContentType(ext);
            image->Data = p->Data;
        }
        if (const auto same = keptImages.find(image->Name); same != keptImages.end()) {
            relIds[i] = same->second;
            continue;
        }
        const QString target = TXLSKeptParts::RelativeTarget(drawing->GetFolder(), image->Name);
        TOPCItem* part = drawing->AddChild(OPCTypes::Office("image"), target);
        if (written.contains(image->Name)) {
            part->State = 0;  // named again, stored once
        } else {
            written.insert(image->Name);
            if (!image->ContentType.isEmpty())
                container.ContentTypes().AddOverride(image->Name, image->ContentType);
            container.WriteItem(part, image->Data);
            container.CloseItem(part);
        }
        relIds[i] = part->GetId();
    }
    container.WriteItem(drawing, d.SaveToBytes([&relIds](const TXc12Picture&, int index) { return relIds[index]; }));
    container.CloseItem(drawing);
    return drawing->GetId();
}
