// Drawing records made for a workbook without drawings: the picture store of
// the drawing group, and each sheet's pictures and notes.
#include "spreadsheet/excel/XLSBiffDrawings5.h"

#include "spreadsheet/excel/XLSOfficeArt5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QCryptographicHash>

#include <map>

namespace {

// Characters of a continue record: the width flag, then UTF-16.
QByteArray WidePiece(const QString& text) {
    QByteArray b(1, char(1));
    for (const QChar c : text)
        Put16(b, c.unicode());
    return b;
}

// A note's shape: a hidden text box in the note colour beside its cell,
// closed by the client text box record, which stands in a drawing record of
// its own after the object record.
QByteArray NoteShape(quint32 spid, const TXLSBiffNewNote& n) {
    QByteArray opt;
    int props = 0;
    const auto prop = [&](int id, quint32 v) {
        Put16(opt, id);
        Put32(opt, v);
        ++props;
    };
    prop(0x0080, 0);           // text id
    prop(0x0181, 0x08000050);  // fill: the info background colour
    prop(0x0183, 0x08000050);
    prop(0x01BF, 0x00100010);
    prop(0x0201, 0);           // shadow colour
    prop(0x023F, 0x00030003);  // shadowed
    prop(0x03BF, 0x00020002);  // hidden
    QByteArray anchor;
    Put16(anchor, 0x0003);
    const int col2 = std::min(n.Col + 3, 255), row1 = n.Row < 1 ? 0 : n.Row - 1, row2 = std::min(n.Row + 3, 65535);
    for (int v : {std::min(n.Col + 1, 255), 240, row1, 128, col2, 496, row2, 115})
        Put16(anchor, v);
    return ArtContainer(oaSpContainer, ArtShape(202, spid, 0x0A00) + Art(3, props, oaFOPT, opt) +
                                           Art(0, 0, oaClientAnchor, anchor) + Art(0, 0, oaClientData, QByteArray()) +
                                           Art(0, 0, oaClientTextbox, QByteArray()));
}

// A note's object, text and formatting records.
void AddNoteRecords(TBaseRecordStorage& objects, int id, const TXLSBiffNewNote& n, const QByteArray& textbox) {
    QByteArray nts;
    Put16(nts, ftNts);
    Put16(nts, 0x16);
    nts += QCryptographicHash::hash(QStringLiteral("%1:%2:%3").arg(id).arg(n.Col).arg(n.Row).toUtf8(),
                                    QCryptographicHash::Md5);
    nts.append(6, '\0');
    nts.append(4, '\0');  // the end
    objects.AddRecord(ridOBJ, ObjBody(otNote, id, 0x4011, nts));
    objects.AddRecord(ridMSODRAWING, textbox);
    const QString text = n.Text.left(32767);
    QByteArray txo;
    Put16(txo, 0x0212);
    Put16(txo, 0);
    txo.append(6, '\0');
    Put16(txo, int(text.size()));
    Put16(txo, text.isEmpty() ? 0 : 16);
    txo.append(4, '\0');
    objects.AddRecord(ridTXO, txo);
    if (text.isEmpty())
        return;
    for (qsizetype at = 0; at < text.size(); at += 4000)
        objects.AddRecord(ridCONTINUE, WidePiece(text.mid(at, 4000)));
    QByteArray runs;
    Put16(runs, 0);
    Put16(runs, 0);
    Put32(runs, 0);
    Put16(runs, int(text.size()));
    Put16(runs, 0);
    Put32(runs, 0);
    objects.AddRecord(ridCONTINUE, runs);
}

QByteArray NoteRecordBody(int id, const TXLSBiffNewNote& n) {
    QByteArray b;
    Put16(b, n.Row);
    Put16(b, n.Col);
    Put16(b, 0);  // hidden
    Put16(b, id);
    const QString author = n.Author.left(255);
    Put16(b, int(author.size()));
    b.append(char(1));
    for (const QChar c : author)
        Put16(b, c.unicode());
    b.append('\0');
    return b;
}

// The store of the pictures: one entry per picture, each holding its image.
QByteArray BlipStore(const std::vector<TXLSBiffNewPicture>& pictures) {
    QByteArray store;
    for (const TXLSBiffNewPicture& p : pictures) {
        const QByteArray uid = QCryptographicHash::hash(p.Data, QCryptographicHash::Md5);
        const int instance = p.BlipType == 5 ? 0x46A : p.BlipType == 7 ? 0x7A8 : 0x6E0;
        const QByteArray blip = Art(0, instance, oaBlipFirst + p.BlipType, uid + char(0xFF) + p.Data);
        QByteArray bse;
        bse.append(char(p.BlipType)).append(char(p.BlipType));
        bse += uid;
        Put16(bse, 0xFF);
        Put32(bse, quint32(blip.size()));
        Put32(bse, 1);  // one shape uses it
        Put32(bse, 0);
        bse.append(4, '\0');
        store += Art(2, p.BlipType, oaFBSE, bse + blip);
    }
    return store;
}

// A picture's frame: the picture by its place in the store, and its anchor.
QByteArray PictureShape(quint32 spid, const TXLSBiffNewPicture& p, size_t storeIndex) {
    QByteArray opt;
    Put16(opt, 0x4104);  // the picture, by its place in the store
    Put32(opt, quint32(storeIndex + 1));
    QByteArray anchor;
    Put16(anchor, 0x0002);
    for (int v : {p.Anchor.Col1, p.Anchor.Dx1, p.Anchor.Row1, p.Anchor.Dy1, p.Anchor.Col2, p.Anchor.Dx2, p.Anchor.Row2,
                  p.Anchor.Dy2})
        Put16(anchor, uint16_t(v));
    return ArtContainer(oaSpContainer, ArtShape(75, spid, 0x0A00) + Art(3, 1, oaFOPT, opt) +
                                           Art(0, 0, oaClientAnchor, anchor) + Art(0, 0, oaClientData, QByteArray()));
}

// A picture's object: its clipboard format and picture options.
QByteArray PictureObject(int id) {
    QByteArray more;
    Put16(more, ftCf);
    Put16(more, 0x02);
    Put16(more, 0xFFFF);
    Put16(more, ftPioGrbit);
    Put16(more, 0x02);
    Put16(more, 0x0001);
    Put32(more, 0);
    return ObjBody(otPicture, id, 0x6011, more);
}

// The header of a container whose children follow in other records.
QByteArray ContainerHeader(int type, qsizetype size) {
    QByteArray b;
    Put16(b, 0xF);
    Put16(b, uint16_t(type));
    Put32(b, quint32(size));
    return b;
}

// One sheet's drawing, the number drawing of the workbook: a group shape (the
// patriarch), one picture frame per picture and one text box per note,
// shape ids from 1024 times the drawing's number. Its first drawing record
// opens the containers whose lengths cover every shape; each shape's record
// is followed by its object record, the notes' records close it.
void AddSheetDrawing(TBaseRecordStorage& objects, int drawing, const std::vector<TXLSBiffNewPicture>& pictures,
                     const std::vector<size_t>& list, const std::vector<TXLSBiffNewNote>& notes,
                     const std::vector<size_t>& noteList) {
    const quint32 base = quint32(drawing) * 1024;
    const quint32 count = quint32(list.size() + noteList.size()) + 1;
    QByteArray fdg;
    Put32(fdg, count);
    Put32(fdg, base + count - 1);
    const QByteArray patriarch =
        ArtContainer(oaSpContainer, Art(1, 0, oaFSPGR, QByteArray(16, '\0')) + ArtShape(0, base, 0x0005));
    const QByteArray head = Art(0, drawing, oaFDG, fdg);
    std::vector<QByteArray> frames;
    for (size_t k = 0; k < list.size(); ++k)
        frames.push_back(PictureShape(base + quint32(k) + 1, pictures[list[k]], list[k]));
    for (size_t k = 0; k < noteList.size(); ++k)
        frames.push_back(NoteShape(base + quint32(list.size() + k) + 1, notes[noteList[k]]));
    qsizetype framesSize = 0;
    for (const QByteArray& f : frames)
        framesSize += f.size();
    const QByteArray groupHeader = ContainerHeader(oaSpgrContainer, patriarch.size() + framesSize);
    const QByteArray dgHeader =
        ContainerHeader(oaDgContainer, head.size() + groupHeader.size() + patriarch.size() + framesSize);
    for (size_t k = 0; k < frames.size(); ++k) {
        QByteArray record = frames[k];
        const bool note = k >= list.size();
        QByteArray textbox;
        if (note) {
            // The client text box (8 bytes) goes after the object record.
            textbox = record.right(8);
            record.chop(8);
        }
        if (k == 0)
            record = dgHeader + head + groupHeader + patriarch + record;
        objects.AddRecord(ridMSODRAWING, record);
        const int id = int(k + 1);
        if (note)
            AddNoteRecords(objects, id, notes[noteList[k - list.size()]], textbox);
        else
            objects.AddRecord(ridOBJ, PictureObject(id));
    }
    for (size_t k = 0; k < noteList.size(); ++k)
        objects.AddRecord(ridNOTE, NoteRecordBody(int(list.size() + k + 1), notes[noteList[k]]));
}

}  // namespace

void BuildBiffPictures(const std::vector<TXLSBiffNewPicture>& pictures, TBaseRecordStorage& group,
                       const std::function<TBaseRecordStorage&(int)>& sheetObjects,
                       const std::vector<TXLSBiffNewNote>& notes) {
    if (pictures.empty() && notes.empty())
        return;
    // One drawing per sheet, in sheet order.
    std::map<int, std::pair<std::vector<size_t>, std::vector<size_t>>> bySheet;
    for (size_t i = 0; i < pictures.size(); ++i)
        bySheet[pictures[i].Sheet].first.push_back(i);
    for (size_t i = 0; i < notes.size(); ++i)
        bySheet[notes[i].Sheet].second.push_back(i);
    QByteArray clusters;
    quint32 spidMax = 0, shapes = 0;
    int drawing = 0;
    for (const auto& [sheet, lists] : bySheet) {
        const auto& [list, noteList] = lists;
        ++drawing;
        const quint32 count = quint32(list.size() + noteList.size()) + 1;
        spidMax = quint32(drawing) * 1024 + count;
        shapes += count;
        Put32(clusters, quint32(drawing));
        Put32(clusters, count);
        AddSheetDrawing(sheetObjects(sheet), drawing, pictures, list, notes, noteList);
    }
    QByteArray dgg;
    Put32(dgg, spidMax);
    Put32(dgg, quint32(bySheet.size()) + 1);
    Put32(dgg, shapes);
    Put32(dgg, quint32(bySheet.size()));
    QByteArray groupBody = Art(0, 0, oaFDGGBlock, dgg + clusters);
    if (!pictures.empty())
        groupBody += ArtContainer(oaBStoreContainer, BlipStore(pictures), int(pictures.size()));
    group.AddRecord(ridMSODRAWINGGROUP, ArtContainer(oaDggContainer, groupBody));
}
