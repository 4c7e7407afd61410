#include "spreadsheet/excel/XLSBiffDrawings5.h"

#include "spreadsheet/xls/BIFF_RecordStorage5.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

constexpr uint16_t ObjRecord = 0x005D, TxoRecord = 0x01B6, NoteRecord = 0x001C, ContinueRecord = 0x003C,
                   DrawingRecord = 0x00EC, DrawingGroupRecord = 0x00EB;
constexpr int MaxDepth = 16;

int U16(const QByteArray& b, qsizetype at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

quint32 U32(const QByteArray& b, qsizetype at) { return quint32(U16(b, at)) | (quint32(U16(b, at + 2)) << 16); }

// Characters of a BIFF8 string piece: one byte each or UTF-16.
QString Chars(const QByteArray& b, qsizetype at, int count, bool wide) {
    QString s;
    for (int i = 0; i < count; ++i) {
        const qsizetype p = at + (wide ? 2 * i : i);
        if (p + (wide ? 2 : 1) > b.size())
            break;
        s += QChar(char16_t(wide ? U16(b, p) : uint8_t(b[p])));
    }
    return s;
}

// The records of one Office Drawing stream: header fields and body.
struct TArtRecord {
    int Instance = 0;
    int Type = 0;
    bool Container = false;
    QByteArray Body;
};

// Walks the records of a stream, containers depth first; f sees each record.
void Walk(const QByteArray& s, qsizetype from, qsizetype to, int depth,
          const std::function<void(const TArtRecord&, int)>& f) {
    qsizetype at = from;
    while (at + 8 <= to) {
        const int verInst = U16(s, at);
        TArtRecord r;
        r.Instance = verInst >> 4;
        r.Container = (verInst & 0x0F) == 0x0F;
        r.Type = U16(s, at + 2);
        const quint32 length = U32(s, at + 4);
        if (length > quint32(to - at - 8))
            return;
        r.Body = s.mid(at + 8, qsizetype(length));
        f(r, depth);
        if (r.Container && depth < MaxDepth)
            Walk(s, at + 8, at + 8 + qsizetype(length), depth + 1, f);
        at += 8 + qsizetype(length);
    }
}

QByteArray Stream(const TBaseRecordStorage& records, uint16_t id) {
    QByteArray s;
    bool in = false;
    for (int i = 0; i < records.Count(); ++i) {
        const TBiffRecord* r = records.GetItems(i);
        if (r->Id == id) {
            s += r->Body;
            in = true;
        } else if (r->Id == ContinueRecord && in && id == DrawingGroupRecord) {
            s += r->Body;
        } else {
            in = false;
        }
    }
    return s;
}

// The largest metafile a blip is inflated to.
constexpr quint32 MaxMetafile = 64u * 1024 * 1024;

// Inflates a zlib stream, or a raw deflate stream, of exactly size bytes; empty when it is damaged.
QByteArray Inflate(const QByteArray& in, quint32 size) {
    if (size == 0 || size > MaxMetafile)
        return QByteArray();
    for (const int bits : {15, -15}) {
        QByteArray out(qsizetype(size), '\0');
        z_stream z{};
        if (inflateInit2(&z, bits) != Z_OK)
            return QByteArray();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        if ((rc == Z_STREAM_END || rc == Z_BUF_ERROR) && produced == size)
            return out;
    }
    return QByteArray();
}

void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

int S16(const QByteArray& b, qsizetype at) { return int(int16_t(uint16_t(U16(b, at)))); }

// The window a WMF's records set (origin and extent, the first of each), as
// left, top, right, bottom; box is left as it is when no extent is set.
void WindowOf(const QByteArray& wmf, qint32 box[4]) {
    constexpr int SetWindowOrg = 0x020B, SetWindowExt = 0x020C, MaxRecords = 4096;
    if (wmf.size() < 18)
        return;
    qsizetype at = qsizetype(U16(wmf, 2)) * 2;
    int x = 0, y = 0;
    for (int n = 0; n < MaxRecords && at + 6 <= wmf.size(); ++n) {
        const quint32 words = U32(wmf, at);
        const int function = U16(wmf, at + 4);
        if (words < 3 || function == 0 || words > quint32(wmf.size() - at) / 2)
            return;
        if (function == SetWindowOrg && words >= 5) {
            y = S16(wmf, at + 6);
            x = S16(wmf, at + 8);
        } else if (function == SetWindowExt && words >= 5) {
            const int h = S16(wmf, at + 6), w = S16(wmf, at + 8);
            if (w <= 0 || h <= 0)
                return;
            box[0] = x;
            box[1] = y;
            box[2] = x + w;
            box[3] = y + h;
            return;
        }
        at += qsizetype(words) * 2;
    }
}

// A metafile blip: the record's ids, the metafile header (size, bounds, size
// in EMUs, stored size, compression), then the metafile, deflated or not. A
// WMF gets the placeable header a .wmf file starts with, a PICT the 512 bytes
// before a PICT file's data.
QByteArray Metafile(const TArtRecord& r, bool twoUids, int type) {
    const qsizetype at = 16 + (twoUids ? 16 : 0);
    if (r.Body.size() < at + 34)
        return QByteArray();
    const quint32 size = U32(r.Body, at);
    const qint32 left = qint32(U32(r.Body, at + 4)), top = qint32(U32(r.Body, at + 8)),
                 right = qint32(U32(r.Body, at + 12)), bottom = qint32(U32(r.Body, at + 16));
    const qint64 cx = qint32(U32(r.Body, at + 20));
    const quint32 stored = U32(r.Body, at + 28);
    const uint8_t compression = uint8_t(r.Body[at + 32]);
    const QByteArray data = r.Body.mid(at + 34, qsizetype(std::min<quint32>(stored, quint32(r.Body.size()))));
    QByteArray file;
    if (compression == 0x00)
        file = Inflate(data, size);
    else if (compression == 0xFE)
        file = data.left(qsizetype(std::min<quint32>(size, quint32(data.size()))));
    if (file.isEmpty())
        return file;
    if (type == 3 && !file.startsWith("\xD7\xCD\xC6\x9A")) {
        // The bounds: the window the metafile sets, else the blip's bounds;
        // logical units per inch from their width and the size in EMUs.
        qint32 box[4] = {left, top, right, bottom};
        WindowOf(file, box);
        const qint64 width = qint64(box[2]) - box[0];
        qint64 inch = cx > 0 && width > 0 ? (width * 914400 + cx / 2) / cx : 1440;
        inch = std::clamp<qint64>(inch, 1, 0xFFFF);
        QByteArray head("\xD7\xCD\xC6\x9A", 4);
        Put16(head, 0);
        for (const qint32 v : box)
            Put16(head, int(std::clamp<qint32>(v, -32768, 32767)));
        Put16(head, int(inch));
        head.append(4, '\0');
        int check = 0;
        for (qsizetype i = 0; i + 1 < head.size(); i += 2)
            check ^= U16(head, i);
        Put16(head, check);
        file = head + file;
    } else if (type == 4) {
        file = QByteArray(512, '\0') + file;
    }
    return file;
}

// The picture of one blip record; the type follows the record type.
TXLSBiffBlip Blip(const TArtRecord& r) {
    TXLSBiffBlip b;
    const qsizetype oneUid = 16 + 1;
    switch (r.Type) {
    case 0xF01A:
        b.Type = 2;
        b.Data = Metafile(r, r.Instance == 0x3D5, 2);
        return b;
    case 0xF01B:
        b.Type = 3;
        b.Data = Metafile(r, r.Instance == 0x217, 3);
        return b;
    case 0xF01C:
        b.Type = 4;
        b.Data = Metafile(r, r.Instance == 0x543, 4);
        return b;
    case 0xF01D:
    case 0xF02A: {
        b.Type = 5;
        const bool two = r.Instance == 0x46B || r.Instance == 0x6E3;
        b.Data = r.Body.mid(oneUid + (two ? 16 : 0));
        return b;
    }
    case 0xF01E: {
        b.Type = 6;
        b.Data = r.Body.mid(oneUid + (r.Instance == 0x6E1 ? 16 : 0));
        return b;
    }
    case 0xF01F: {
        b.Type = 7;
        const QByteArray dib = r.Body.mid(oneUid + (r.Instance == 0x7A9 ? 16 : 0));
        if (dib.size() < 40)
            return b;
        // A bitmap file: the file header, then the DIB; the pixels follow the
        // info header and the colour table.
        const quint32 header = U32(dib, 0);
        const int bits = U16(dib, 14);
        quint32 colors = U32(dib, 32);
        if (colors == 0 && bits <= 8)
            colors = 1u << bits;
        const quint32 offset = 14 + header + 4 * colors;
        QByteArray file("BM");
        auto put32 = [&file](quint32 v) {
            for (int i = 0; i < 4; ++i)
                file.append(char((v >> (8 * i)) & 0xFF));
        };
        put32(quint32(14 + dib.size()));
        put32(0);
        put32(offset);
        b.Data = file + dib;
        return b;
    }
    case 0xF029:
        b.Type = 17;
        b.Data = r.Body.mid(oneUid + (r.Instance == 0x6E5 ? 16 : 0));
        return b;
    default: return b;
    }
}

}  // namespace

std::vector<TXLSBiffNote> ReadBiffNotes(const TBaseRecordStorage& objects) {
    std::map<int, QString> texts;  // object id to text
    std::vector<TXLSBiffNote> notes;
    int lastObject = -1;
    for (int i = 0; i < objects.Count(); ++i) {
        const TBiffRecord* r = objects.GetItems(i);
        const QByteArray& b = r->Body;
        if (r->Id == ObjRecord && b.size() >= 8 && U16(b, 0) == 0x15) {
            lastObject = U16(b, 6);
        } else if (r->Id == TxoRecord && b.size() >= 14) {
            const int length = U16(b, 10);
            QString text;
            // The text comes in the continue records that follow, each with its own width flag.
            for (int k = i + 1; k < objects.Count() && text.size() < length; ++k) {
                const TBiffRecord* c = objects.GetItems(k);
                if (c->Id != ContinueRecord || c->Body.isEmpty())
                    break;
                const bool wide = c->Body[0] & 1;
                const int chars = int((c->Body.size() - 1) / (wide ? 2 : 1));
                text += Chars(c->Body, 1, std::min(chars, int(length - text.size())), wide);
            }
            if (lastObject >= 0)
                texts[lastObject] = text;
        } else if (r->Id == NoteRecord && b.size() >= 8) {
            TXLSBiffNote n;
            n.Row = U16(b, 0);
            n.Col = U16(b, 2);
            const int id = U16(b, 6);
            if (b.size() >= 11) {
                const int length = U16(b, 8);
                n.Author = Chars(b, 11, length, b[10] & 1);
            }
            const auto t = texts.find(id);
            if (t == texts.end())
                continue;
            n.Text = t->second;
            notes.push_back(n);
        }
    }
    return notes;
}

std::vector<TXLSBiffPicture> ReadBiffPictures(const TBaseRecordStorage& objects) {
    const QByteArray s = Stream(objects, DrawingRecord);
    std::vector<TXLSBiffPicture> pictures;
    // Each shape container: its properties name the picture, its anchor the cells.
    Walk(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type != 0xF004)
            return;
        TXLSBiffPicture p;
        bool anchored = false;
        Walk(r.Body, 0, r.Body.size(), 0, [&](const TArtRecord& c, int depth) {
            if (depth != 0)
                return;
            if (c.Type == 0xF00B) {
                for (int k = 0; k < c.Instance && 6 * (k + 1) <= c.Body.size(); ++k)
                    if ((U16(c.Body, 6 * k) & 0x3FFF) == 0x0104 && !(U16(c.Body, 6 * k) & 0x8000))
                        p.BlipIndex = int(U32(c.Body, 6 * k + 2));
            } else if (c.Type == 0xF010 && c.Body.size() >= 18) {
                p.Col1 = U16(c.Body, 2);
                p.Dx1 = U16(c.Body, 4);
                p.Row1 = U16(c.Body, 6);
                p.Dy1 = U16(c.Body, 8);
                p.Col2 = U16(c.Body, 10);
                p.Dx2 = U16(c.Body, 12);
                p.Row2 = U16(c.Body, 14);
                p.Dy2 = U16(c.Body, 16);
                anchored = true;
            }
        });
        if (anchored && p.BlipIndex > 0)
            pictures.push_back(p);
    });
    return pictures;
}

std::vector<TXLSBiffBlip> ReadBiffBlips(const TBaseRecordStorage& group) {
    const QByteArray s = Stream(group, DrawingGroupRecord);
    std::vector<TXLSBiffBlip> blips;
    Walk(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type != 0xF001)
            return;
        Walk(r.Body, 0, r.Body.size(), 0, [&](const TArtRecord& bse, int depth) {
            if (depth != 0 || bse.Type != 0xF007)
                return;
            // The entry's fixed part, its name, then the picture record when it is held here.
            TXLSBiffBlip blip;
            if (bse.Body.size() >= 36) {
                const qsizetype at = 36 + uint8_t(bse.Body[33]);
                Walk(bse.Body, at, bse.Body.size(), 0, [&](const TArtRecord& b, int d) {
                    if (d == 0 && b.Type >= 0xF018 && b.Type <= 0xF117 && blip.Type == 0)
                        blip = Blip(b);
                });
            }
            blips.push_back(blip);
        });
    });
    return blips;
}

namespace {

void ArtPut16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void ArtPut32(QByteArray& b, quint32 v) {
    ArtPut16(b, int(v & 0xFFFF));
    ArtPut16(b, int(v >> 16));
}

// One Office Drawing record: version, instance, type and body.
QByteArray Art(int version, int instance, int type, const QByteArray& body) {
    QByteArray b;
    ArtPut16(b, (instance << 4) | version);
    ArtPut16(b, type);
    ArtPut32(b, quint32(body.size()));
    return b + body;
}

QByteArray Container(int type, const QByteArray& children, int instance = 0) {
    return Art(0xF, instance, type, children);
}

QByteArray Shape(int type, quint32 spid, quint32 flags) {
    QByteArray b;
    ArtPut32(b, spid);
    ArtPut32(b, flags);
    return Art(2, type, 0xF00A, b);
}

}  // namespace

namespace {

// Characters of a continue record: the width flag, then UTF-16.
QByteArray WidePiece(const QString& text) {
    QByteArray b(1, char(1));
    for (const QChar c : text)
        ArtPut16(b, c.unicode());
    return b;
}

// A note's shape: a hidden text box in the note colour beside its cell,
// closed by the client text box record, which stands in a drawing record of
// its own after the object record.
QByteArray NoteShape(quint32 spid, const TXLSBiffNewNote& n) {
    QByteArray opt;
    int props = 0;
    const auto prop = [&](int id, quint32 v) {
        ArtPut16(opt, id);
        ArtPut32(opt, v);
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
    ArtPut16(anchor, 0x0003);
    const int col2 = std::min(n.Col + 3, 255), row1 = n.Row < 1 ? 0 : n.Row - 1, row2 = std::min(n.Row + 3, 65535);
    for (int v : {std::min(n.Col + 1, 255), 240, row1, 128, col2, 496, row2, 115})
        ArtPut16(anchor, v);
    return Container(0xF004, Shape(202, spid, 0x0A00) + Art(3, props, 0xF00B, opt) + Art(0, 0, 0xF010, anchor) +
                                 Art(0, 0, 0xF011, QByteArray()) + Art(0, 0, 0xF00D, QByteArray()));
}

QByteArray ObjectRecord(int kind, int id, int flags, const QByteArray& more) {
    QByteArray obj;
    ArtPut16(obj, 0x15);
    ArtPut16(obj, 0x12);
    ArtPut16(obj, kind);
    ArtPut16(obj, id);
    ArtPut16(obj, flags);
    obj.append(12, '\0');
    return obj + more;
}

// A note's object, text and formatting records.
void AddNoteRecords(TBaseRecordStorage& objects, int id, const TXLSBiffNewNote& n, const QByteArray& textbox) {
    QByteArray nts;
    ArtPut16(nts, 0x0D);
    ArtPut16(nts, 0x16);
    nts += QCryptographicHash::hash(QStringLiteral("%1:%2:%3").arg(id).arg(n.Col).arg(n.Row).toUtf8(),
                                    QCryptographicHash::Md5);
    nts.append(6, '\0');
    nts.append(4, '\0');  // the end
    objects.AddRecord(ObjRecord, ObjectRecord(0x19, id, 0x4011, nts));
    objects.AddRecord(DrawingRecord, textbox);
    const QString text = n.Text.left(32767);
    QByteArray txo;
    ArtPut16(txo, 0x0212);
    ArtPut16(txo, 0);
    txo.append(6, '\0');
    ArtPut16(txo, int(text.size()));
    ArtPut16(txo, text.isEmpty() ? 0 : 16);
    txo.append(4, '\0');
    objects.AddRecord(TxoRecord, txo);
    if (text.isEmpty())
        return;
    for (qsizetype at = 0; at < text.size(); at += 4000)
        objects.AddRecord(ContinueRecord, WidePiece(text.mid(at, 4000)));
    QByteArray runs;
    ArtPut16(runs, 0);
    ArtPut16(runs, 0);
    ArtPut32(runs, 0);
    ArtPut16(runs, int(text.size()));
    ArtPut16(runs, 0);
    ArtPut32(runs, 0);
    objects.AddRecord(ContinueRecord, runs);
}

QByteArray NoteRecordBody(int id, const TXLSBiffNewNote& n) {
    QByteArray b;
    ArtPut16(b, n.Row);
    ArtPut16(b, n.Col);
    ArtPut16(b, 0);  // hidden
    ArtPut16(b, id);
    const QString author = n.Author.left(255);
    ArtPut16(b, int(author.size()));
    b.append(char(1));
    for (const QChar c : author)
        ArtPut16(b, c.unicode());
    b.append('\0');
    return b;
}

}  // namespace

void BuildBiffPictures(const std::vector<TXLSBiffNewPicture>& pictures, TBaseRecordStorage& group,
                       const std::function<TBaseRecordStorage&(int)>& sheetObjects,
                       const std::vector<TXLSBiffNewNote>& notes) {
    if (pictures.empty() && notes.empty())
        return;
    // The store: one entry per picture, each holding its image.
    QByteArray store;
    for (const TXLSBiffNewPicture& p : pictures) {
        const QByteArray uid = QCryptographicHash::hash(p.Data, QCryptographicHash::Md5);
        const int instance = p.BlipType == 5 ? 0x46A : p.BlipType == 7 ? 0x7A8 : 0x6E0;
        const QByteArray blip = Art(0, instance, 0xF018 + p.BlipType, uid + char(0xFF) + p.Data);
        QByteArray bse;
        bse.append(char(p.BlipType)).append(char(p.BlipType));
        bse += uid;
        ArtPut16(bse, 0xFF);
        ArtPut32(bse, quint32(blip.size()));
        ArtPut32(bse, 1);  // one shape uses it
        ArtPut32(bse, 0);
        bse.append(4, '\0');
        store += Art(2, p.BlipType, 0xF007, bse + blip);
    }
    // One drawing per sheet: a group shape (the patriarch), one picture frame
    // per picture and one text box per note, shape ids from 1024 times the
    // drawing's number.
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
        const quint32 base = quint32(drawing) * 1024;
        const quint32 count = quint32(list.size() + noteList.size()) + 1;
        spidMax = base + count;
        shapes += count;
        ArtPut32(clusters, quint32(drawing));
        ArtPut32(clusters, count);
        TBaseRecordStorage& objects = sheetObjects(sheet);
        QByteArray fdg;
        ArtPut32(fdg, count);
        ArtPut32(fdg, base + count - 1);
        QByteArray patriarch = Container(0xF004, Art(1, 0, 0xF009, QByteArray(16, '\0')) + Shape(0, base, 0x0005));
        const QByteArray head = Art(0, drawing, 0xF008, fdg);
        std::vector<QByteArray> frames;
        for (size_t k = 0; k < list.size(); ++k) {
            const TXLSBiffNewPicture& p = pictures[list[k]];
            QByteArray opt;
            ArtPut16(opt, 0x4104);  // the picture, by its place in the store
            ArtPut32(opt, quint32(list[k] + 1));
            QByteArray anchor;
            ArtPut16(anchor, 0x0002);
            for (int v : {p.Anchor.Col1, p.Anchor.Dx1, p.Anchor.Row1, p.Anchor.Dy1, p.Anchor.Col2, p.Anchor.Dx2,
                          p.Anchor.Row2, p.Anchor.Dy2})
                ArtPut16(anchor, v);
            frames.push_back(Container(0xF004, Shape(75, base + quint32(k) + 1, 0x0A00) + Art(3, 1, 0xF00B, opt) +
                                                   Art(0, 0, 0xF010, anchor) + Art(0, 0, 0xF011, QByteArray())));
        }
        for (size_t k = 0; k < noteList.size(); ++k)
            frames.push_back(NoteShape(base + quint32(list.size() + k) + 1, notes[noteList[k]]));
        // The first drawing record opens the containers whose lengths cover
        // every shape; each shape's record is followed by its object record.
        qsizetype framesSize = 0;
        for (const QByteArray& f : frames)
            framesSize += f.size();
        QByteArray groupHeader;
        ArtPut16(groupHeader, 0xF);
        ArtPut16(groupHeader, 0xF003);
        ArtPut32(groupHeader, quint32(patriarch.size() + framesSize));
        QByteArray dgHeader;
        ArtPut16(dgHeader, 0xF);
        ArtPut16(dgHeader, 0xF002);
        ArtPut32(dgHeader, quint32(head.size() + groupHeader.size() + patriarch.size() + framesSize));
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
            objects.AddRecord(DrawingRecord, record);
            const int id = int(k + 1);
            if (note) {
                AddNoteRecords(objects, id, notes[noteList[k - list.size()]], textbox);
                continue;
            }
            QByteArray more;
            ArtPut16(more, 0x07);
            ArtPut16(more, 0x02);
            ArtPut16(more, 0xFFFF);
            ArtPut16(more, 0x08);
            ArtPut16(more, 0x02);
            ArtPut16(more, 0x0001);
            ArtPut32(more, 0);
            objects.AddRecord(ObjRecord, ObjectRecord(0x08, id, 0x6011, more));  // a picture
        }
        for (size_t k = 0; k < noteList.size(); ++k)
            objects.AddRecord(NoteRecord, NoteRecordBody(int(list.size() + k + 1), notes[noteList[k]]));
    }
    QByteArray dgg;
    ArtPut32(dgg, spidMax);
    ArtPut32(dgg, quint32(bySheet.size()) + 1);
    ArtPut32(dgg, shapes);
    ArtPut32(dgg, quint32(bySheet.size()));
    QByteArray groupBody = Art(0, 0, 0xF006, dgg + clusters);
    if (!pictures.empty())
        groupBody += Container(0xF001, store, int(pictures.size()));
    group.AddRecord(DrawingGroupRecord, Container(0xF000, groupBody));
}

namespace {

constexpr uint16_t DrawingSelectionRecord = 0x00ED;

// A sheet's drawing records in pieces: each MSODRAWING record's body with the
// records that follow it up to the next one.
struct TDrawingUnit {
    QByteArray Art;
    std::vector<std::pair<uint16_t, QByteArray>> Tail;
};

struct TFoundArrow {
    size_t Unit = 0;
    qsizetype Start = 0, End = 0;  // the shape's container in the drawing stream
    quint32 Spid = 0;
    TXLSBiffFilterArrow Arrow;
};

// What the editor needs of a sheet's drawing: one drawing container holding
// the drawing record and the patriarch's group, whose headers stand in the
// first MSODRAWING record.
struct TSheetDrawing {
    std::vector<TDrawingUnit> Units;
    std::vector<qsizetype> UnitStart;
    QByteArray Stream;
    qsizetype FdgAt = -1, GroupAt = -1, GroupEnd = 0;
    int Dg = 0;
    std::vector<quint32> Spids;
    std::vector<TFoundArrow> Arrows;
    int MaxObjectId = 0;
};

// Whether an OBJ record body is a combo box of the filter kind, and then
// whether its drop-down marks the column as filtered.
bool IsFilterArrowObject(const QByteArray& b, bool* filtered) {
    if (b.size() < 22 || U16(b, 0) != 0x15 || U16(b, 2) != 0x12 || U16(b, 4) != 0x14)
        return false;
    qsizetype p = 22;
    while (p + 4 <= b.size()) {
        const int ft = U16(b, p), cb = U16(b, p + 2);
        if (ft == 0)
            return false;
        if (ft == 0x13) {
            // The list data: its formula, line count, selection, flags (the
            // list kind in the high byte), edit id, then the drop-down's flags.
            if (p + 6 > b.size())
                return false;
            const qsizetype q = p + 6 + (U16(b, p + 4) & 0x7FFF);
            if (q + 10 > b.size() || uint8_t(b[q + 5]) != 3)
                return false;
            if (filtered)
                *filtered = U16(b, q + 8) & 0x08;
            return true;
        }
        p += 4 + cb;
    }
    return false;
}

bool ScanDrawing(const TBaseRecordStorage& objects, TSheetDrawing& d) {
    for (int i = 0; i < objects.Count(); ++i) {
        const TBiffRecord* r = objects.GetItems(i);
        if (r->Id == DrawingRecord) {
            d.Units.push_back({r->Body, {}});
            continue;
        }
        // A drawing record continued, or records before the first drawing record.
        if (d.Units.empty() || (r->Id == ContinueRecord && d.Units.back().Tail.empty()))
            return false;
        d.Units.back().Tail.emplace_back(r->Id, r->Body);
        if (r->Id == ObjRecord && r->Body.size() >= 8 && U16(r->Body, 0) == 0x15)
            d.MaxObjectId = std::max(d.MaxObjectId, U16(r->Body, 6));
    }
    for (const TDrawingUnit& u : d.Units) {
        d.UnitStart.push_back(d.Stream.size());
        d.Stream += u.Art;
    }
    const QByteArray& s = d.Stream;
    if (s.size() < 8 || (U16(s, 0) & 0x0F) != 0x0F || U16(s, 2) != 0xF002 || 8 + qsizetype(U32(s, 4)) != s.size())
        return false;
    std::vector<std::pair<qsizetype, qsizetype>> children;
    qsizetype at = 8;
    while (at + 8 <= s.size()) {
        const int type = U16(s, at);
        const qsizetype end = at + 8 + qsizetype(U32(s, at + 4));
        if (end > s.size())
            return false;
        if (U16(s, at + 2) == 0xF008 && d.FdgAt < 0 && end - at >= 16) {
            d.FdgAt = at;
            d.Dg = type >> 4;
        } else if (U16(s, at + 2) == 0xF003 && d.GroupAt < 0) {
            d.GroupAt = at;
            d.GroupEnd = end;
            for (qsizetype c = at + 8; c + 8 <= end;) {
                const qsizetype cend = c + 8 + qsizetype(U32(s, c + 4));
                if (cend > end)
                    return false;
                children.emplace_back(c, cend);
                c = cend;
            }
        }
        at = end;
    }
    if (d.FdgAt < 0 || d.GroupAt < 0 || children.empty() ||
        d.Units[0].Art.size() < std::max(d.FdgAt + 16, d.GroupAt + 8))
        return false;
    Walk(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type == 0xF00A && r.Body.size() >= 4)
            d.Spids.push_back(U32(r.Body, 0));
    });
    // A filter arrow: a shape of the patriarch's group that ends its drawing
    // record, followed by the arrow's object record.
    for (size_t u = 0; u < d.Units.size(); ++u) {
        const TDrawingUnit& unit = d.Units[u];
        bool filtered = false;
        if (unit.Tail.empty() || unit.Tail[0].first != ObjRecord ||
            !IsFilterArrowObject(unit.Tail[0].second, &filtered))
            continue;
        const qsizetype end = d.UnitStart[u] + unit.Art.size();
        for (size_t c = 1; c < children.size(); ++c) {
            if (children[c].second != end || children[c].first < d.UnitStart[u] ||
                U16(s, children[c].first + 2) != 0xF004)
                continue;
            TFoundArrow a;
            a.Unit = u;
            a.Start = children[c].first;
            a.End = end;
            a.Arrow.Filtered = filtered;
            bool anchored = false;
            Walk(s, a.Start + 8, a.End, 0, [&](const TArtRecord& r, int depth) {
                if (depth != 0)
                    return;
                if (r.Type == 0xF00A && r.Body.size() >= 4)
                    a.Spid = U32(r.Body, 0);
                if (r.Type == 0xF010 && r.Body.size() >= 18) {
                    a.Arrow.Col = U16(r.Body, 2);
                    a.Arrow.Row = U16(r.Body, 6);
                    anchored = true;
                }
            });
            if (anchored)
                d.Arrows.push_back(a);
        }
    }
    return true;
}

void SetU32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// An arrow's shape as LibreOffice writes it: a control frame on its cell,
// locked, without fill or line, not printed.
QByteArray ArrowShape(quint32 spid, const TXLSBiffFilterArrow& a) {
    QByteArray opt;
    for (const auto& [id, v] : {std::pair<int, quint32>{0x007F, 0x01040104},
                                {0x00BF, 0x00080008},
                                {0x01BF, 0x00010000},
                                {0x01FF, 0x00080000},
                                {0x03BF, 0x000A0000}}) {
        ArtPut16(opt, id);
        ArtPut32(opt, v);
    }
    QByteArray anchor;
    ArtPut16(anchor, 0x0001);
    for (int v : {a.Col, 0, a.Row, 0, std::min(a.Col + 1, 255), 0, std::min(a.Row + 1, 65535), 0})
        ArtPut16(anchor, v);
    return Container(0xF004, Shape(201, spid, 0x0A00) + Art(3, 5, 0xF00B, opt) + Art(0, 0, 0xF010, anchor) +
                                 Art(0, 0, 0xF011, QByteArray()));
}

// An arrow's object: a combo box with its scroll bar and list data of the
// filter kind; the drop-down marked when the column is filtered.
QByteArray ArrowObject(int id, bool filtered) {
    QByteArray more;
    ArtPut16(more, 0x0C);  // scroll bar
    ArtPut16(more, 0x14);
    more.append(20, '\0');
    ArtPut16(more, 0x13);  // list data
    ArtPut16(more, 0x10);
    ArtPut16(more, 0);       // no formula
    ArtPut32(more, 0);       // lines, selection
    ArtPut16(more, 0x0301);  // the filter kind
    ArtPut16(more, 0);
    ArtPut16(more, filtered ? 0x0A : 0x02);
    ArtPut16(more, 20);   // lines shown
    ArtPut16(more, 130);  // least width
    ArtPut32(more, 0);    // no text
    return ObjectRecord(0x14, id, 0x2101, more);
}

// The drawing group's record of ids and counts.
struct TDgg {
    quint32 SpidMax = 0, Shapes = 0, Drawings = 0;
    std::vector<std::pair<quint32, quint32>> Clusters;  // drawing, ids used
};

bool ReadDgg(const QByteArray& group, qsizetype& at, TDgg& dgg) {
    if (group.size() < 8 || U16(group, 2) != 0xF000 || 8 + qsizetype(U32(group, 4)) != group.size())
        return false;
    at = -1;
    for (qsizetype p = 8; p + 8 <= group.size(); p += 8 + qsizetype(U32(group, p + 4))) {
        if (U16(group, p + 2) != 0xF006)
            continue;
        const qsizetype length = qsizetype(U32(group, p + 4));
        if (length < 16 || p + 8 + length > group.size())
            return false;
        const QByteArray b = group.mid(p + 8, length);
        dgg.SpidMax = U32(b, 0);
        const quint32 clusters = U32(b, 4);
        dgg.Shapes = U32(b, 8);
        dgg.Drawings = U32(b, 12);
        if (clusters == 0 || qsizetype(clusters - 1) * 8 + 16 > b.size())
            return false;
        for (quint32 i = 0; i + 1 < clusters; ++i)
            dgg.Clusters.emplace_back(U32(b, 16 + 8 * i), U32(b, 20 + 8 * i));
        at = p;
        return true;
    }
    return false;
}

QByteArray DggBody(const TDgg& dgg) {
    QByteArray b;
    ArtPut32(b, dgg.SpidMax);
    ArtPut32(b, quint32(dgg.Clusters.size() + 1));
    ArtPut32(b, dgg.Shapes);
    ArtPut32(b, dgg.Drawings);
    for (const auto& [dg, used] : dgg.Clusters) {
        ArtPut32(b, dg);
        ArtPut32(b, used);
    }
    return b;
}

}  // namespace

std::vector<TXLSBiffFilterArrow> ReadBiffFilterArrows(const TBaseRecordStorage& objects) {
    TSheetDrawing d;
    std::vector<TXLSBiffFilterArrow> arrows;
    if (ScanDrawing(objects, d))
        for (const TFoundArrow& a : d.Arrows)
            arrows.push_back(a.Arrow);
    return arrows;
}

bool SetBiffFilterArrows(TBaseRecordStorage& objects, TBaseRecordStorage& group,
                         const std::vector<TXLSBiffFilterArrow>& arrows) {
    if (objects.Count() == 0 && arrows.empty())
        return false;
    QByteArray g = Stream(group, DrawingGroupRecord);
    if (g.isEmpty() && objects.Count() == 0)
        g = Container(0xF000, Art(0, 0, 0xF006, DggBody(TDgg())));
    TDgg dgg;
    qsizetype dggAt = -1;
    if (!ReadDgg(g, dggAt, dgg))
        return false;
    TBaseRecordStorage fresh;
    const TBaseRecordStorage* source = &objects;
    if (objects.Count() == 0) {
        // A new drawing: the next drawing number, a cluster of ids of its own,
        // the patriarch's group with no shapes yet.
        quint32 dg = 0;
        for (const auto& c : dgg.Clusters)
            dg = std::max(dg, c.first);
        ++dg;
        dgg.Clusters.emplace_back(dg, 1);
        const quint32 base = quint32(dgg.Clusters.size()) * 1024;
        ++dgg.Drawings;
        ++dgg.Shapes;
        dgg.SpidMax = std::max(dgg.SpidMax, base + 1);
        QByteArray fdg;
        ArtPut32(fdg, 1);
        ArtPut32(fdg, base);
        const QByteArray patriarch =
            Container(0xF004, Art(1, 0, 0xF009, QByteArray(16, '\0')) + Shape(0, base, 0x0005));
        fresh.AddRecord(DrawingRecord, Container(0xF002, Art(0, int(dg), 0xF008, fdg) + Container(0xF003, patriarch)));
        source = &fresh;
    }
    TSheetDrawing d;
    if (!ScanDrawing(*source, d))
        return false;
    std::vector<TXLSBiffFilterArrow> found;
    for (const TFoundArrow& a : d.Arrows)
        found.push_back(a.Arrow);
    if (found == arrows && source == &objects)
        return false;
    // The old arrows go, last first; records left after an emptied drawing
    // record join the one before.
    std::vector<TDrawingUnit>& units = d.Units;
    qsizetype removed = 0;
    for (auto a = d.Arrows.rbegin(); a != d.Arrows.rend(); ++a) {
        TDrawingUnit& u = units[a->Unit];
        u.Art.truncate(a->Start - d.UnitStart[a->Unit]);
        u.Tail.erase(u.Tail.begin());
        removed += a->End - a->Start;
        // An arrow whose shape id the drawing does not list leaves the list as it is.
        const auto spid = std::find(d.Spids.begin(), d.Spids.end(), a->Spid);
        if (spid != d.Spids.end())
            d.Spids.erase(spid);
        if (u.Art.isEmpty() && a->Unit > 0) {
            auto& before = units[a->Unit - 1].Tail;
            before.insert(before.end(), u.Tail.begin(), u.Tail.end());
            units.erase(units.begin() + qsizetype(a->Unit));
        }
    }
    const int removedShapes = int(d.Arrows.size());
    // New shape ids follow the drawing's last one within its clusters; a
    // cluster of another drawing, or a full one, starts a new cluster.
    quint32 next = 0;
    for (quint32 spid : d.Spids)
        next = std::max(next, spid);
    ++next;
    std::vector<TDrawingUnit> added;
    int objectId = d.MaxObjectId;
    qsizetype addedBytes = 0;
    for (const TXLSBiffFilterArrow& a : arrows) {
        const qsizetype cluster = qsizetype(next / 1024) - 1;
        if (cluster < 0 || cluster >= qsizetype(dgg.Clusters.size()) ||
            dgg.Clusters[size_t(cluster)].first != quint32(d.Dg)) {
            dgg.Clusters.emplace_back(quint32(d.Dg), 0);
            next = quint32(dgg.Clusters.size()) * 1024;
        }
        const quint32 spid = next++;
        d.Spids.push_back(spid);
        TDrawingUnit u;
        u.Art = ArrowShape(spid, a);
        u.Tail.emplace_back(ObjRecord, ArrowObject(++objectId, a.Filtered));
        addedBytes += u.Art.size();
        added.push_back(std::move(u));
    }
    // The new shapes close the patriarch's group; notes and the selection
    // stay after every drawing record.
    if (!added.empty()) {
        const qsizetype groupEnd = d.GroupEnd - removed;
        qsizetype start = 0;
        size_t k = 0;
        while (k < units.size() && start + units[k].Art.size() < groupEnd)
            start += units[k++].Art.size();
        if (k == units.size())
            return false;
        if (start + units[k].Art.size() > groupEnd) {
            TDrawingUnit rest{units[k].Art.mid(groupEnd - start), std::move(units[k].Tail)};
            units[k].Art.truncate(groupEnd - start);
            units[k].Tail.clear();
            units.insert(units.begin() + qsizetype(k) + 1, std::move(rest));
        }
        auto& tail = units[k].Tail;
        const auto late = std::find_if(tail.begin(), tail.end(), [](const auto& r) {
            return r.first == NoteRecord || r.first == DrawingSelectionRecord;
        });
        added.back().Tail.insert(added.back().Tail.end(), late, tail.end());
        tail.erase(late, tail.end());
        units.insert(units.begin() + qsizetype(k) + 1, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    }
    // The container lengths, the drawing's shape count and last id.
    QByteArray& head = units[0].Art;
    qsizetype total = 0;
    for (const TDrawingUnit& u : units)
        total += u.Art.size();
    SetU32(head, 4, quint32(total - 8));
    SetU32(head, d.GroupAt + 4, quint32(d.GroupEnd - d.GroupAt - 8 - removed + addedBytes));
    quint32 last = 0;
    for (quint32 spid : d.Spids)
        last = std::max(last, spid);
    SetU32(head, d.FdgAt + 8, quint32(d.Spids.size()));
    SetU32(head, d.FdgAt + 12, last);
    // The group: its shape count, the largest id and each cluster's ids used.
    dgg.Shapes = quint32(std::max<qint64>(0, qint64(dgg.Shapes) - removedShapes + qint64(arrows.size())));
    dgg.SpidMax = std::max(dgg.SpidMax, last + 1);
    for (size_t c = 0; c < dgg.Clusters.size(); ++c) {
        if (dgg.Clusters[c].first != quint32(d.Dg))
            continue;
        const quint32 base = quint32(c + 1) * 1024;
        quint32 used = 0;
        for (quint32 spid : d.Spids)
            if (spid >= base && spid < base + 1024)
                used = std::max(used, spid - base + 1);
        dgg.Clusters[c].second = used;
    }
    const qsizetype oldLength = qsizetype(U32(g, dggAt + 4));
    const QByteArray body = DggBody(dgg);
    g.replace(dggAt + 8, oldLength, body);
    SetU32(g, dggAt + 4, quint32(body.size()));
    SetU32(g, 4, quint32(g.size() - 8));
    TBaseRecordStorage built;
    for (const TDrawingUnit& u : units) {
        built.AddRecord(DrawingRecord, u.Art);
        for (const auto& [id, b] : u.Tail)
            built.AddRecord(id, b);
    }
    // A damaged drawing may not hold the arrows where they were put: it is
    // then left as it was read.
    if (ReadBiffFilterArrows(built) != arrows)
        return false;
    group.Clear();
    group.AddRecord(DrawingGroupRecord, g);
    objects.Clear();
    built.CopyTo(objects);
    return true;
}
