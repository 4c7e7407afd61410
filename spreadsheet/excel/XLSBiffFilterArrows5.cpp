// The drop-down arrows of a sheet's filter among its drawing records: found,
// and put in place of the ones there, with the drawing's and the drawing
// group's counts and id clusters following.
#include "spreadsheet/excel/XLSBiffDrawings5.h"

#include "spreadsheet/excel/XLSOfficeArt5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <algorithm>

namespace {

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
    if (b.size() < 22 || BodyU16(b, 0) != ftCmo || BodyU16(b, 2) != 0x12 || BodyU16(b, 4) != otComboBox)
        return false;
    qsizetype p = 22;
    while (p + 4 <= b.size()) {
        const int ft = BodyU16(b, p), cb = BodyU16(b, p + 2);
        if (ft == ftEnd)
            return false;
        if (ft == ftLbsData) {
            // The list data: its formula, line count, selection, flags (the
            // list kind in the high byte), edit id, then the drop-down's flags.
            if (p + 6 > b.size())
                return false;
            const qsizetype q = p + 6 + (BodyU16(b, p + 4) & 0x7FFF);
            if (q + 10 > b.size() || uint8_t(b[q + 5]) != 3)
                return false;
            if (filtered)
                *filtered = BodyU16(b, q + 8) & 0x08;
            return true;
        }
        p += 4 + cb;
    }
    return false;
}

bool ScanDrawing(const TBaseRecordStorage& objects, TSheetDrawing& d) {
    for (int i = 0; i < objects.Count(); ++i) {
        const TBiffRecord* r = objects.GetItems(i);
        if (r->Id == ridMSODRAWING) {
            d.Units.push_back({r->Body, {}});
            continue;
        }
        // A drawing record continued, or records before the first drawing record.
        if (d.Units.empty() || (r->Id == ridCONTINUE && d.Units.back().Tail.empty()))
            return false;
        d.Units.back().Tail.emplace_back(r->Id, r->Body);
        if (r->Id == ridOBJ && r->Body.size() >= 8 && BodyU16(r->Body, 0) == ftCmo)
            d.MaxObjectId = std::max(d.MaxObjectId, BodyU16(r->Body, 6));
    }
    for (const TDrawingUnit& u : d.Units) {
        d.UnitStart.push_back(d.Stream.size());
        d.Stream += u.Art;
    }
    const QByteArray& s = d.Stream;
    if (s.size() < 8 || (BodyU16(s, 0) & 0x0F) != 0x0F || BodyU16(s, 2) != oaDgContainer ||
        8 + qsizetype(BodyU32(s, 4)) != s.size())
        return false;
    std::vector<std::pair<qsizetype, qsizetype>> children;
    qsizetype at = 8;
    while (at + 8 <= s.size()) {
        const int type = BodyU16(s, at);
        const qsizetype end = at + 8 + qsizetype(BodyU32(s, at + 4));
        if (end > s.size())
            return false;
        if (BodyU16(s, at + 2) == oaFDG && d.FdgAt < 0 && end - at >= 16) {
            d.FdgAt = at;
            d.Dg = type >> 4;
        } else if (BodyU16(s, at + 2) == oaSpgrContainer && d.GroupAt < 0) {
            d.GroupAt = at;
            d.GroupEnd = end;
            for (qsizetype c = at + 8; c + 8 <= end;) {
                const qsizetype cend = c + 8 + qsizetype(BodyU32(s, c + 4));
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
    WalkArt(s, 0, s.size(), 0, [&](const TArtRecord& r, int) {
        if (r.Type == oaFSP && r.Body.size() >= 4)
            d.Spids.push_back(BodyU32(r.Body, 0));
    });
    // A filter arrow: a shape of the patriarch's group that ends its drawing
    // record, followed by the arrow's object record.
    for (size_t u = 0; u < d.Units.size(); ++u) {
        const TDrawingUnit& unit = d.Units[u];
        bool filtered = false;
        if (unit.Tail.empty() || unit.Tail[0].first != ridOBJ || !IsFilterArrowObject(unit.Tail[0].second, &filtered))
            continue;
        const qsizetype end = d.UnitStart[u] + unit.Art.size();
        for (size_t c = 1; c < children.size(); ++c) {
            if (children[c].second != end || children[c].first < d.UnitStart[u] ||
                BodyU16(s, children[c].first + 2) != oaSpContainer)
                continue;
            TFoundArrow a;
            a.Unit = u;
            a.Start = children[c].first;
            a.End = end;
            a.Arrow.Filtered = filtered;
            bool anchored = false;
            WalkArt(s, a.Start + 8, a.End, 0, [&](const TArtRecord& r, int depth) {
                if (depth != 0)
                    return;
                if (r.Type == oaFSP && r.Body.size() >= 4)
                    a.Spid = BodyU32(r.Body, 0);
                if (r.Type == oaClientAnchor && r.Body.size() >= 18) {
                    a.Arrow.Col = BodyU16(r.Body, 2);
                    a.Arrow.Row = BodyU16(r.Body, 6);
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
        Put16(opt, id);
        Put32(opt, v);
    }
    QByteArray anchor;
    Put16(anchor, 0x0001);
    for (int v : {a.Col, 0, a.Row, 0, std::min(a.Col + 1, 255), 0, std::min(a.Row + 1, 65535), 0})
        Put16(anchor, v);
    return ArtContainer(oaSpContainer, ArtShape(201, spid, 0x0A00) + Art(3, 5, oaFOPT, opt) +
                                           Art(0, 0, oaClientAnchor, anchor) + Art(0, 0, oaClientData, QByteArray()));
}

// An arrow's object: a combo box with its scroll bar and list data of the
// filter kind; the drop-down marked when the column is filtered.
QByteArray ArrowObject(int id, bool filtered) {
    QByteArray more;
    Put16(more, ftSbs);  // scroll bar
    Put16(more, 0x14);
    more.append(20, '\0');
    Put16(more, ftLbsData);  // list data
    Put16(more, 0x10);
    Put16(more, 0);       // no formula
    Put32(more, 0);       // lines, selection
    Put16(more, 0x0301);  // the filter kind
    Put16(more, 0);
    Put16(more, filtered ? 0x0A : 0x02);
    Put16(more, 20);   // lines shown
    Put16(more, 130);  // least width
    Put32(more, 0);    // no text
    return ObjBody(otComboBox, id, 0x2101, more);
}

// The drawing group's record of ids and counts.
struct TDgg {
    quint32 SpidMax = 0, Shapes = 0, Drawings = 0;
    std::vector<std::pair<quint32, quint32>> Clusters;  // drawing, ids used
};

bool ReadDgg(const QByteArray& group, qsizetype& at, TDgg& dgg) {
    if (group.size() < 8 || BodyU16(group, 2) != oaDggContainer || 8 + qsizetype(BodyU32(group, 4)) != group.size())
        return false;
    at = -1;
    for (qsizetype p = 8; p + 8 <= group.size(); p += 8 + qsizetype(BodyU32(group, p + 4))) {
        if (BodyU16(group, p + 2) != oaFDGGBlock)
            continue;
        const qsizetype length = qsizetype(BodyU32(group, p + 4));
        if (length < 16 || p + 8 + length > group.size())
            return false;
        const QByteArray b = group.mid(p + 8, length);
        dgg.SpidMax = BodyU32(b, 0);
        const quint32 clusters = BodyU32(b, 4);
        dgg.Shapes = BodyU32(b, 8);
        dgg.Drawings = BodyU32(b, 12);
        if (clusters == 0 || qsizetype(clusters - 1) * 8 + 16 > b.size())
            return false;
        for (quint32 i = 0; i + 1 < clusters; ++i)
            dgg.Clusters.emplace_back(BodyU32(b, 16 + 8 * i), BodyU32(b, 20 + 8 * i));
        at = p;
        return true;
    }
    return false;
}

QByteArray DggBody(const TDgg& dgg) {
    QByteArray b;
    Put32(b, dgg.SpidMax);
    Put32(b, quint32(dgg.Clusters.size() + 1));
    Put32(b, dgg.Shapes);
    Put32(b, dgg.Drawings);
    for (const auto& [dg, used] : dgg.Clusters) {
        Put32(b, dg);
        Put32(b, used);
    }
    return b;
}

// A new drawing: the next drawing number, a cluster of ids of its own, the
// patriarch's group with no shapes yet.
void NewDrawing(TDgg& dgg, TBaseRecordStorage& fresh) {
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
    Put32(fdg, 1);
    Put32(fdg, base);
    const QByteArray patriarch =
        ArtContainer(oaSpContainer, Art(1, 0, oaFSPGR, QByteArray(16, '\0')) + ArtShape(0, base, 0x0005));
    fresh.AddRecord(ridMSODRAWING, ArtContainer(oaDgContainer, Art(0, int(dg), oaFDG, fdg) +
                                                                   ArtContainer(oaSpgrContainer, patriarch)));
}

// The old arrows go, last first; records left after an emptied drawing
// record join the one before. Returns the bytes removed from the stream.
qsizetype RemoveArrows(TSheetDrawing& d) {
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
    return removed;
}

// The new arrows' shapes and objects. New shape ids follow the drawing's last
// one within its clusters; a cluster of another drawing, or a full one,
// starts a new cluster.
std::vector<TDrawingUnit> ArrowUnits(TSheetDrawing& d, TDgg& dgg, const std::vector<TXLSBiffFilterArrow>& arrows) {
    quint32 next = 0;
    for (quint32 spid : d.Spids)
        next = std::max(next, spid);
    ++next;
    std::vector<TDrawingUnit> added;
    int objectId = d.MaxObjectId;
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
        u.Tail.emplace_back(ridOBJ, ArrowObject(++objectId, a.Filtered));
        added.push_back(std::move(u));
    }
    return added;
}

// The new shapes close the patriarch's group, which ends at groupEnd of the
// stream; notes and the selection stay after every drawing record. False
// when the group's end lies past the stream.
bool PlaceArrows(std::vector<TDrawingUnit>& units, std::vector<TDrawingUnit>& added, qsizetype groupEnd) {
    if (added.empty())
        return true;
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
        return r.first == ridNOTE || r.first == ridMSODRAWINGSELECTION;
    });
    added.back().Tail.insert(added.back().Tail.end(), late, tail.end());
    tail.erase(late, tail.end());
    units.insert(units.begin() + qsizetype(k) + 1, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    return true;
}

// The container lengths, the drawing's shape count and last id; the group's
// shape count, largest id and each cluster's ids used.
void UpdateCounts(TSheetDrawing& d, TDgg& dgg, qsizetype removed, qsizetype addedBytes, int shapesChange) {
    QByteArray& head = d.Units[0].Art;
    qsizetype total = 0;
    for (const TDrawingUnit& u : d.Units)
        total += u.Art.size();
    SetU32(head, 4, quint32(total - 8));
    SetU32(head, d.GroupAt + 4, quint32(d.GroupEnd - d.GroupAt - 8 - removed + addedBytes));
    quint32 last = 0;
    for (quint32 spid : d.Spids)
        last = std::max(last, spid);
    SetU32(head, d.FdgAt + 8, quint32(d.Spids.size()));
    SetU32(head, d.FdgAt + 12, last);
    dgg.Shapes = quint32(std::max<qint64>(0, qint64(dgg.Shapes) + shapesChange));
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
    QByteArray g = ArtStream(group, ridMSODRAWINGGROUP);
    if (g.isEmpty() && objects.Count() == 0)
        g = ArtContainer(oaDggContainer, Art(0, 0, oaFDGGBlock, DggBody(TDgg())));
    TDgg dgg;
    qsizetype dggAt = -1;
    if (!ReadDgg(g, dggAt, dgg))
        return false;
    TBaseRecordStorage fresh;
    const TBaseRecordStorage* source = &objects;
    if (objects.Count() == 0) {
        NewDrawing(dgg, fresh);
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
    const qsizetype removed = RemoveArrows(d);
    std::vector<TDrawingUnit> added = ArrowUnits(d, dgg, arrows);
    qsizetype addedBytes = 0;
    for (const TDrawingUnit& u : added)
        addedBytes += u.Art.size();
    if (!PlaceArrows(d.Units, added, d.GroupEnd - removed))
        return false;
    UpdateCounts(d, dgg, removed, addedBytes, int(arrows.size()) - int(d.Arrows.size()));
    const qsizetype oldLength = qsizetype(BodyU32(g, dggAt + 4));
    const QByteArray body = DggBody(dgg);
    g.replace(dggAt + 8, oldLength, body);
    SetU32(g, dggAt + 4, quint32(body.size()));
    SetU32(g, 4, quint32(g.size() - 8));
    TBaseRecordStorage built;
    for (const TDrawingUnit& u : d.Units) {
        built.AddRecord(ridMSODRAWING, u.Art);
        for (const auto& [id, b] : u.Tail)
            built.AddRecord(id, b);
    }
    // A damaged drawing may not hold the arrows where they were put: it is
    // then left as it was read.
    if (ReadBiffFilterArrows(built) != arrows)
        return false;
    group.Clear();
    group.AddRecord(ridMSODRAWINGGROUP, g);
    objects.Clear();
    built.CopyTo(objects);
    return true;
}
