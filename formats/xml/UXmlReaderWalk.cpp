// One walk over a record: the names pass gives the columns from it, the rows
// are made by it; the whole document and the stream both use it.
#include "formats/xml/UXmlReaderWalk.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <algorithm>

#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UxdStreams.h"
#include "framework/core/UTextEncoding.h"

using namespace xmlreader;

namespace {

// Whether an element with child elements holds text of its own beside them.
bool HasMixedText(const TXmlNode* node, std::string& scratch) {
    for (int i = node->GetTagNodeCount(); i < node->GetNodeCount(); ++i)
        if (const TXmlNode* n = node->GetNodes(i); IsTextPiece(n) && !IsBlankText(n->ValueUtf8(scratch)))
            return true;
    return false;
}

// The own text of an element with child elements: its text pieces joined,
// blanks at both ends removed and line ends made as an element's value makes them.
std::string_view MixedText(const TXmlNode* node, std::string& scratch) {
    scratch.clear();
    for (int i = node->GetTagNodeCount(); i < node->GetNodeCount(); ++i)
        if (const TXmlNode* n = node->GetNodes(i); IsTextPiece(n))
            scratch += n->GetValue();
    const TXmlDocument* document = node->Document();
    if (!document->KeepWhitespace)
        TrimBlanks(scratch);
    if (!document->KeepLineEnds)
        scratch = LfToCrLf(scratch, document->LineEndStyle);
    return scratch;
}

// The content of an element with child elements, as XML: its elements and
// text as the file writes them, blanks at both ends removed as a value's are.
std::string_view MarkupText(const TXmlNode* node, std::string& scratch) {
    TxdStringStream stream;
    for (int i = node->GetTagNodeCount(); i < node->GetNodeCount(); ++i)
        node->GetNodes(i)->WriteTo(stream);
    scratch = stream.DataString();
    if (!node->Document()->KeepWhitespace)
        TrimBlanks(scratch);
    return scratch;
}

// Whether a node of the list stands below the node.
bool HoldsAny(const TXmlNode* node, const std::vector<TXmlNode*>& nodes) {
    for (const TXmlNode* n : nodes)
        for (const TXmlNode* p = n->Parent(); p; p = p->Parent())
            if (p == node)
                return true;
    return false;
}

}  // namespace

// Attributes first (below prefix), then the node's own text (at own) when it
// holds any or has neither attributes nor child elements, then the values of
// each child element (one with child elements while levels remain). With no
// level left (0), a node with child elements gives its content as XML, so no
// value below the last level is lost. Elements in skip (sorted) are left out,
// and an element holding one of them is walked a level further for the rest.
template <class TVisit>
void TXmlReader::WalkNode(TRowMaker& m, TXmlNode* node, int own, int prefix, int levels,
                          const std::vector<TXmlNode*>& skip, TVisit& visit) {
    // The element's occurrence of its path: its values' and its attributes'.
    const int occurrence = visit.Enter(own);
    const int tags = node->GetTagNodeCount();
    const int count = node->GetNodeCount();
    bool attributes = false;
    for (int i = 0; i < tags; ++i)
        if (TXmlNode* a = node->GetNodes(i); a->GetKind() == nkAttribute) {
            attributes = true;
            visit.Value(m.Child(prefix, a), a, TValueKind::Attribute, occurrence);
        }
    if (IsValueNode(node)) {
        if (!attributes || !IsBlankText(node->ValueUtf8(m.Scratch)))
            visit.Value(own, node, TValueKind::Value, occurrence);
        return;
    }
    if (levels == 0) {
        // Its content holds a child element at least, so is never blank.
        visit.Value(own, node, TValueKind::Markup, occurrence);
        return;
    }
    if (HasMixedText(node, m.Scratch))
        visit.Value(own, node, TValueKind::Mixed, occurrence);
    const uint32_t pass = TVisit::Names ? m.NewPass() : 0;
    for (int i = tags; i < count; ++i) {
        TXmlNode* child = node->GetNodes(i);
        if (!IsContainer(child) || (!skip.empty() && std::binary_search(skip.begin(), skip.end(), child)))
            continue;
        const int path = m.Child(prefix, child);
        if constexpr (TVisit::Names)
            if (!m.FirstOfName(child, pass))
                visit.Repeated(path);
        if (IsValueNode(child))
            WalkNode(m, child, path, path, 1, skip, visit);
        else
            WalkNode(m, child, path, path, levels > 1 || HoldsAny(child, skip) ? std::max(levels - 1, 1) : 0, skip,
                     visit);
    }
}

// The names pass: each path's occurrences in a record name its columns.
struct TXmlReader::TNameVisit {
    static constexpr bool Names = true;
    TXmlReader& R;
    TRowMaker& M;

    // The element's occurrence of its path, the path added to the plan when new.
    static int EnterPath(TRowMaker& m, int path) { return m.Occurrence(m.AddSlot(path)); }
    // The column of a value (an attribute's after its element's occurrence),
    // added to the plan when new.
    static int AddColumn(TColumnPlan& plan, TRowMaker& m, int path, TValueKind kind, int occurrence) {
        const int slot = m.AddSlot(path);
        if (kind == TValueKind::Attribute)
            occurrence = m.Occurrence(slot, occurrence);
        std::vector<int>& columns = plan.Columns[size_t(slot)];
        if (size_t(occurrence) >= columns.size())
            columns.resize(size_t(occurrence) + 1, -1);
        if (columns[size_t(occurrence)] < 0) {
            columns[size_t(occurrence)] = int(plan.Order.size());
            plan.Order.push_back({slot, occurrence});
        }
        return columns[size_t(occurrence)];
    }
    int Enter(int path) { return EnterPath(M, path); }
    void Value(int path, const TXmlNode*, TValueKind kind, int occurrence) {
        AddColumn(R.FPlan, M, path, kind, occurrence);
    }
    void Repeated(int path) { R.AddRepeated(M.Written(path)); }
};

// The rows: each value on the column of its path and occurrence; with Name,
// the names pass in the same walk.
template <bool Name>
struct TXmlReader::TRowVisit {
    static constexpr bool Names = Name;
    TXmlReader& R;
    TRowMaker& M;
    TRowValues& Into;

    int Enter(int path) {
        if constexpr (Name) {
            return TNameVisit::EnterPath(M, path);
        } else {
            const int slot = M.Slot(path);
            return slot < 0 ? -1 : M.Occurrence(slot);
        }
    }
    void Value(int path, const TXmlNode* n, TValueKind kind, int occurrence) {
        int column;
        if constexpr (Name) {
            column = TNameVisit::AddColumn(R.FPlan, M, path, kind, occurrence);
            if (size_t(column) >= Into.Values.size()) {
                Into.Values.resize(size_t(column) + 1);
                Into.Present.resize(size_t(column) + 1, 0);
            }
        } else {
            const int slot = M.Slot(path);
            if (slot >= 0 && occurrence >= 0 && kind == TValueKind::Attribute)
                occurrence = M.Occurrence(slot, occurrence);
            column = slot < 0 || occurrence < 0 ? -1 : R.FPlan.Column(slot, occurrence);
        }
        const std::string_view text = kind == TValueKind::Mixed    ? MixedText(n, M.Scratch)
                                      : kind == TValueKind::Markup ? MarkupText(n, M.Scratch)
                                                                   : n->ValueUtf8(M.Scratch);
        if (column < 0) {
            // Only a file changed between the names pass and the rows.
            const QString& written = M.Written(path);
            Into.Problems << NoColumnText(kind == TValueKind::Attribute ? QLatin1Char('@') + written : written);
            Into.Extras << (kind == TValueKind::Mixed || kind == TValueKind::Markup ? Utf8ToWideString(text)
                                                                                    : n->GetValueUnicode());
            return;
        }
        Into.Values[size_t(column)].assign(text);
        // A stored text served as it stands was checked as it was read.
        Into.Present[size_t(column)] = M.StoredUtf8 && text.data() != M.Scratch.data() ? TRowValues::Checked : char(1);
    }
    void Repeated(int path) {
        if constexpr (Name)
            R.AddRepeated(M.Written(path));
    }
};

QString TXmlReader::NoColumnText(const QString& by) {
    const bool attribute = by.startsWith(QLatin1Char('@'));
    return (attribute ? QStringLiteral("The attribute \"") : QStringLiteral("The element \"")) +
           by.mid(attribute ? 1 : 0) + QStringLiteral("\" has no column: the file changed while it was read");
}

std::vector<TXmlNode*> TXmlReader::LocateRecordOnContainer(TXmlNode* record) const {
    if (RecordOn.isEmpty() || !record)
        return {};
    const bool slash = RecordOn.contains(QLatin1Char('/')) || !RecordOn.contains(QLatin1Char('.'));
    const QStringList segments = RecordOn.split(slash ? QLatin1Char('/') : QLatin1Char('.'));
    std::vector<TXmlNode*> nodes{record};
    for (const QString& segment : segments) {
        nodes = ElementsNamed(nodes, segment.toStdString());
        if (nodes.empty())
            break;  // a record without the path has no items
    }
    return nodes;
}

int64_t TXmlReader::CollectRecordNames(TXmlNode* record, TRowMaker& maker) {
    maker.Trim();
    std::vector<TXmlNode*> items = LocateRecordOnContainer(record);
    std::vector<TXmlNode*> skip = items;
    std::sort(skip.begin(), skip.end());
    maker.ResetCounts();
    const int root = maker.Root(QString());
    FetchColumnNamesOnNode(maker, record, maker.Child(root, record), root, skip);
    if (items.empty())
        return 1;
    maker.SaveCounts();
    const int itemRoot = maker.Root(RecordOn);
    for (TXmlNode* item : items) {
        maker.RestoreCounts();
        FetchColumnNamesOnNode(maker, item, itemRoot, itemRoot, {});
    }
    return int64_t(items.size());
}

void TXmlReader::FetchColumnNamesOnNode(TRowMaker& maker, TXmlNode* node, int own, int prefix,
                                        const std::vector<TXmlNode*>& skip) {
    TNameVisit visit{*this, maker};
    WalkNode(maker, node, own, prefix, Sublevel, skip, visit);
}

void TXmlReader::FetchDataListOnNode(TRowMaker& maker, TXmlNode* node, int root, bool record,
                                     const std::vector<TXmlNode*>& skip, TRowValues& into, bool name) {
    // The plan's columns so far: while the names pass makes rows, a row has
    // the columns known once its record was named.
    into.Reset(FPlan.Order.size());
    const int own = record ? maker.Child(root, node) : root;
    if (name) {
        TRowVisit<true> visit{*this, maker, into};
        WalkNode(maker, node, own, root, Sublevel, skip, visit);
    } else {
        TRowVisit<false> visit{*this, maker, into};
        WalkNode(maker, node, own, root, Sublevel, skip, visit);
    }
}

void TXmlReader::FetchRecordOnValues(TRowMaker& maker, TXmlNode* item, TRowValues& into, bool name) {
    FetchDataListOnNode(maker, item, maker.Root(RecordOn), false, {}, into, name);
}

void TXmlReader::FinishColumnNames() {
    const std::vector<std::pair<int, int>>& order = FPlan.Order;
    QStringList names;
    names.resize(qsizetype(order.size()));
    // A path's own text is its first occurrence's name; numbered names never take one.
    QSet<QString> reserved;
    for (const auto& [slot, occurrence] : order)
        if (occurrence == 0)
            reserved.insert(FPlan.Written[size_t(slot)].toLower());
    QSet<QString> used;
    // As the destinations number a repeated name: the first free "<base>_<n>" from n on.
    auto numbered = [&](const QString& base, int n) {
        QString name;
        do
            name = base + u'_' + QString::number(n++);
        while (reserved.contains(name.toLower()) || used.contains(name.toLower()));
        return name;
    };
    auto take = [&](size_t column, QString name) {
        if (used.contains(name.toLower()))
            name = numbered(name, 2);
        used.insert(name.toLower());
        names[qsizetype(column)] = name;
    };
    // The elements' columns and the record's own attributes first.
    QHash<QPair<int, int>, QString> elementNames;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto [slot, occurrence] = order[i];
        if (FPlan.Owner[size_t(slot)] >= 0)
            continue;
        const QString& base = FPlan.Written[size_t(slot)];
        take(i, occurrence == 0 ? base : numbered(base, occurrence + 1));
        elementNames.insert({slot, occurrence}, names[qsizetype(i)]);
    }
    // An element's occurrence without a column of its own is named as one would be.
    auto elementName = [&](int slot, int occurrence) {
        if (const auto it = elementNames.constFind({slot, occurrence}); it != elementNames.constEnd())
            return it.value();
        const QString& base = FPlan.Written[size_t(slot)];
        const QString name = occurrence == 0 ? base : numbered(base, occurrence + 1);
        used.insert(name.toLower());
        elementNames.insert({slot, occurrence}, name);
        return name;
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const auto [slot, occurrence] = order[i];
        if (const int owner = FPlan.Owner[size_t(slot)]; owner >= 0)
            take(i, elementName(owner, occurrence) + u'/' + FPlan.Leaf[size_t(slot)]);
    }
    FColumnNames = names;
}

void TXmlReader::AddRepeated(const QString& name) {
    const QString key = name.toLower();
    if (FRepeatedKeys.contains(key))
        return;
    FRepeatedKeys.insert(key);
    FRepeatedNames << name;
}

int64_t TXmlReader::AppendRecordRows(TXmlNode* record, TRowBatch& rows, TRowMaker& maker, bool name) {
    maker.Trim();
    auto append = [&rows](const std::string& value, char present) {
        if (present) {
            rows.Text += value;
            rows.States.push_back(present == TRowValues::Checked ||
                                          TextEncoding::IsValidUtf8(value.data(), qsizetype(value.size()))
                                      ? TRowBatch::Utf8
                                      : TRowBatch::NotUtf8);
        } else {
            rows.States.push_back(TRowBatch::Absent);
        }
        rows.Ends.push_back(rows.Text.size());
    };
    // A row with values that found no place is refused.
    auto refuse = [&rows](const TRowValues& record, const TRowValues* item) {
        QStringList problems = record.Problems;
        QStringList extras = record.Extras;
        if (item) {
            problems << item->Problems;
            extras << item->Extras;
        }
        if (!problems.isEmpty())
            rows.Faults.push_back({rows.Count, problems.join(QStringLiteral(". ")) + QLatin1Char('.'), extras});
    };
    const std::vector<TXmlNode*> items = LocateRecordOnContainer(record);
    std::vector<TXmlNode*> skip = items;
    std::sort(skip.begin(), skip.end());
    TRowValues& r = maker.Record;
    maker.StoredUtf8 = record->Document()->ParsingCheckedUtf8();
    maker.ResetCounts();
    FetchDataListOnNode(maker, record, maker.Root(QString()), true, skip, r, name);
    if (items.empty()) {
        const size_t columns = FPlan.Order.size();
        r.Values.resize(columns);
        r.Present.resize(columns, 0);
        rows.Starts.push_back(rows.Ends.size());
        for (size_t c = 0; c < columns; ++c)
            append(r.Values[c], r.Present[c]);
        refuse(r, nullptr);
        ++rows.Count;
        return 1;
    }
    maker.SaveCounts();
    for (TXmlNode* item : items) {
        TRowValues& it = maker.Item;
        maker.RestoreCounts();
        FetchRecordOnValues(maker, item, it, name);
        // A later item may name columns the record's values and earlier items lack.
        const size_t columns = FPlan.Order.size();
        r.Values.resize(columns);
        r.Present.resize(columns, 0);
        it.Values.resize(columns);
        it.Present.resize(columns, 0);
        rows.Starts.push_back(rows.Ends.size());
        for (size_t c = 0; c < columns; ++c) {
            if (it.Present[c])
                append(it.Values[c], it.Present[c]);
            else
                append(r.Values[c], r.Present[c]);
        }
        refuse(r, &it);
        ++rows.Count;
    }
    return int64_t(items.size());
}
