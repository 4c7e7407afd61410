// What a loaded .xls workbook's drawing records hold: the notes of a sheet,
// its pictures with their anchors, and the picture store of the drawing group.
#include "spreadsheet/excel/XLSBiffDrawings5.h"

#include "spreadsheet/excel/XLSOfficeArt5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <zlib.h>

#include <algorithm>
#include <map>

namespace {

// Characters of a BIFF8 string piece: one byte each or UTF-16.
QString Chars(const QByteArray& b, qsizetype at, int count, bool wide) {
    QString s;
    for (int i = 0; i < count; ++i) {
        const qsizetype p = at + (wide ? 2 * i : i);
        if (p + (wide ? 2 : 1) > b.size())
            break;
        s += QChar(char16_t(wide ? BodyU16(b, p) : uint8_t(b[p])));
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

int S16(const QByteArray& b, qsizetype at) { return int(int16_t(uint16_t(BodyU16(b, at)))); }

// The window a WMF's records set (origin and extent, the first of each), as
// left, top, right, bottom; box is left as it is when no extent is set.
void WindowOf(const QByteArray& wmf, qint32 box[4]) {
    constexpr int SetWindowOrg = 0x020B, SetWindowExt = 0x020C, MaxRecords = 4096;
    if (wmf.size() < 18)
        return;
    qsizetype at = qsizetype(BodyU16(wmf, 2)) * 2;
    int x = 0, y = 0;
    for (int n = 0; n < MaxRecords && at + 6 <= wmf.size(); ++n) {
        const quint32 words = BodyU32(wmf, at);
        const int function = BodyU16(wmf, at + 4);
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
    const quint32 size = BodyU32(r.Body, at);
    const qint32 left = qint32(BodyU32(r.Body, at + 4)), top = qint32(BodyU32(r.Body, at + 8)),
                 right = qint32(BodyU32(r.Body, at + 12)), bottom = qint32(BodyU32(r.Body, at + 16));
    const qint64 cx = qint32(BodyU32(r.Body, at + 20));
    const quint32 stored = BodyU32(r.Body, at + 28);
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
            check ^= BodyU16(head, i);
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
    case oaBlipEMF:
        b.Type = 2;
        b.Data = Metafile(r, r.Instance == 0x3D5, 2);
        return b;
    case oaBlipWMF:
        b.Type = 3;
        b.Data = Metafile(r, r.Instance == 0x217, 3);
        return b;
    case oaBlipPICT:
        b.Type = 4;
        b.Data = Metafile(r, r.Instance == 0x543, 4);
        return b;
    case oaBlipJPEG:
    case oaBlipJPEGCMYK: {
        b.Type = 5;
        const bool two = r.Instance == 0x46B || r.Instance == 0x6E3;
        b.Data = r.Body.mid(oneUid + (two ? 16 : 0));
        return b;
    }
    case oaBlipPNG: {
        b.Type = 6;
        b.Data = r.Body.mid(oneUid + (r.Instance == 0x6E1 ? 16 : 0));
        return b;
    }
    case oaBlipDIB: {
        b.Type = 7;
        const QByteArray dib = r.Body.mid(oneUid + (r.Instance == 0x7A9 ? 16 : 0));
        if (dib.size() < 40)
            return b;
        // A bitmap file: the file header, then the DIB; the pixels follow the
        // info header and the colour table.
        const quint32 header = BodyU32(dib, 0);
        const int bits = BodyU16(dib, 14);
        quint32 colors = BodyU32(dib, 32);
        if (colors == 0 && bits <= 8)
            colors = 1u << bits;
        const quint32 offset = 14 + header + 4 * colors;
        QByteArray file("BM");
        Put32(file, quint32(14 + dib.size()));
        Put32(file, 0);
        Put32(file, offset);
        b.Data = file + dib;
        return b;
    }
    case oaBlipTIFF:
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
        if (r->Id == ridOBJ && b.size() >= 8 && BodyU16(b, 0) == ftCmo) {
            lastObject = BodyU16(b, 6);
        } else if (r->Id == ridTXO && b.size() >= 14) {
            const int length = BodyU16(b, 10);
            QString text;
            // The text comes in the continue records that follow, each with its own width flag.
            for (int k = i + 1; k < objects.Count() && text.size() < length; ++k) {
                const TBiffRecord* c = objects.GetItems(k);
                if (c->Id != ridCONTINUE || c->Body.isEmpty())
                    break;
                const bool wide = c->Body[0] & 1;
                const int chars = int((c->Body.size() - 1) / (wide ? 2 : 1));
                text += Chars(c->Body, 1, std::min(chars, int(length - text.size())), wide);
            }
            if (lastObject >= 0)
                texts[lastObject] = text;
        } else if (r->Id == ridNOTE && b.size() >= 8) {
            TXLSBiffNote n;
            n.Row = BodyU16(b, 0);
            n.Col = BodyU16(b, 2);
            const int id = BodyU16(b, 6);
            if (b.size() >= 11) {
                const int length = BodyU16(b, 8);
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
    const QByteArray s = ArtStream(objects, ridMSODRAWING);
    std::vector<TXLSBiffPicture> pictures;
    // Each shape container: its properties name the picture, its anchor the cells.
    WalkArt(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type != oaSpContainer)
            return;
        TXLSBiffPicture p;
        bool anchored = false;
        WalkArt(r.Body, 0, r.Body.size(), 0, [&](const TArtRecord& c, int depth) {
            if (depth != 0)
                return;
            if (c.Type == oaFOPT) {
                for (int k = 0; k < c.Instance && 6 * (k + 1) <= c.Body.size(); ++k)
                    if ((BodyU16(c.Body, 6 * k) & 0x3FFF) == 0x0104 && !(BodyU16(c.Body, 6 * k) & 0x8000))
                        p.BlipIndex = int(BodyU32(c.Body, 6 * k + 2));
            } else if (c.Type == oaClientAnchor && c.Body.size() >= 18) {
                p.Col1 = BodyU16(c.Body, 2);
                p.Dx1 = BodyU16(c.Body, 4);
                p.Row1 = BodyU16(c.Body, 6);
                p.Dy1 = BodyU16(c.Body, 8);
                p.Col2 = BodyU16(c.Body, 10);
                p.Dx2 = BodyU16(c.Body, 12);
                p.Row2 = BodyU16(c.Body, 14);
                p.Dy2 = BodyU16(c.Body, 16);
                anchored = true;
            }
        });
        if (anchored && p.BlipIndex > 0)
            pictures.push_back(p);
    });
    return pictures;
}

std::vector<TXLSBiffBlip> ReadBiffBlips(const TBaseRecordStorage& group) {
    const QByteArray s = ArtStream(group, ridMSODRAWINGGROUP);
    std::vector<TXLSBiffBlip> blips;
    WalkArt(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type != oaBStoreContainer)
            return;
        WalkArt(r.Body, 0, r.Body.size(), 0, [&](const TArtRecord& bse, int depth) {
            if (depth != 0 || bse.Type != oaFBSE)
                return;
            // The entry's fixed part, its name, then the picture record when it is held here.
            TXLSBiffBlip blip;
            if (bse.Body.size() >= 36) {
                const qsizetype at = 36 + uint8_t(bse.Body[33]);
                WalkArt(bse.Body, at, bse.Body.size(), 0, [&](const TArtRecord& b, int d) {
                    if (d == 0 && b.Type >= oaBlipFirst && b.Type <= oaBlipLast && blip.Type == 0)
                        blip = Blip(b);
                });
            }
            blips.push_back(blip);
        });
    });
    return blips;
}
