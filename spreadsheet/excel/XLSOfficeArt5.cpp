/*
 * Reads and builds Office Drawing records, each an 8-byte header (version with instance, type,
 * body length) followed by its body. Record bodies joined into one stream are walked recursively,
 * while the builders work from the inside out, since a header needs the finished length of its
 * body.
 */
#include "spreadsheet/excel/XLSOfficeArt5.h"

#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

namespace {
constexpr int MaxArtDepth = 16;
}  // namespace

void WalkArt(const QByteArray& s, qsizetype from, qsizetype to, int depth,
             const std::function<void(const TArtRecord&, int)>& f) {
    qsizetype at = from;
    while (at + 8 <= to) {
        const int verInst = BodyU16(s, at);
        TArtRecord r;
        r.Instance = verInst >> 4;
        r.Container = (verInst & 0x0F) == 0x0F;
        r.Type = BodyU16(s, at + 2);
        const quint32 length = BodyU32(s, at + 4);
        // The loop condition keeps to - at - 8 from going negative, so the unsigned comparison
        // also rejects lengths of 2^31 and more.
        if (length > quint32(to - at - 8))
            return;
        r.Body = s.mid(at + 8, qsizetype(length));
        f(r, depth);
        if (r.Container && depth < MaxArtDepth)
            WalkArt(s, at + 8, at + 8 + qsizetype(length), depth + 1, f);
        at += 8 + qsizetype(length);
    }
}

QByteArray ArtStream(const TBaseRecordStorage& records, uint16_t id) {
    QByteArray s;
    bool in = false;
    for (int i = 0; i < records.Count(); ++i) {
        const TBiffRecord* r = records.GetItems(i);
        if (r->Id == id) {
            s += r->Body;
            in = true;
        } else if (r->Id == ridCONTINUE && in && id == ridMSODRAWINGGROUP) {
            // Any other record clears in, so a CONTINUE that follows something else is left out.
            s += r->Body;
        } else {
            in = false;
        }
    }
    return s;
}

QByteArray Art(int version, int instance, int type, const QByteArray& body) {
    QByteArray b;
    // Version 2 with instance 1 packs to 0x0012.
    Put16(b, uint16_t((instance << 4) | version));
    Put16(b, uint16_t(type));
    Put32(b, quint32(body.size()));
    return b + body;
}

QByteArray ArtContainer(int type, const QByteArray& children, int instance) {
    return Art(0xF, instance, type, children);
}

QByteArray ArtShape(int type, quint32 spid, quint32 flags) {
    QByteArray b;
    Put32(b, spid);
    Put32(b, flags);
    return Art(2, type, oaFSP, b);
}

QByteArray ObjBody(int kind, int id, int flags, const QByteArray& more) {
    QByteArray obj;
    Put16(obj, ftCmo);
    Put16(obj, 0x12);  // its size
    Put16(obj, uint16_t(kind));
    Put16(obj, uint16_t(id));
    Put16(obj, uint16_t(flags));
    // Three 16-bit fields and these 12 bytes make up the 0x12 (18) written above.
    obj.append(12, '\0');
    return obj + more;
}
