#include "spreadsheet/package/XLSKeptParts5.h"

#include "common/src/base/UException.h"

#include <QRegularExpression>
#include <QStringList>

bool TXLSKeptParts::MadeByWriter(const QString& name) {
    static const QRegularExpression made(
        QStringLiteral(
            "^(\\[content_types\\]\\.xml|.*\\.rels|docprops/(core|app)\\.xml|"
            "xl/(workbook|styles|sharedstrings)\\.xml|xl/(worksheets|chartsheets|dialogsheets)/sheet[0-9]+\\.xml)$"),
        QRegularExpression::CaseInsensitiveOption);
    return made.match(name).hasMatch();
}

std::vector<TXLSKeptRel> TXLSKeptParts::Keep(TOPCContainer& container, const TOPCItem& from,
                                             const TXLSKeptRelFilter& accept, const TXLSKeptItemFilter& leave) {
    std::vector<TXLSKeptRel> out;
    for (const auto& [id, item] : from.Children()) {
        if ((accept && !accept(item->RelType)) || (leave && !item->IsExternal() && leave(*item)))
            continue;
        item->MarkReadRecursive();
        TXLSKeptRel rel;
        rel.Id = id;
        rel.Type = item->RelType;
        if (item->IsExternal()) {
            rel.External = true;
            rel.Target = item->GetTarget();
        } else {
            rel.Part = KeepPart(container, *item);
            if (!rel.Part) {
                container.Warn(QStringLiteral("Part \"%1\" named by \"%2\" is missing and not written back")
                                   .arg(item->GetPartName(), from.GetPartName()));
                continue;
            }
        }
        out.push_back(std::move(rel));
    }
    return out;
}

TXLSKeptPart* TXLSKeptParts::KeepPart(TOPCContainer& container, TOPCItem& item) {
    const QString name = item.GetPartName();
    if (name.isEmpty())
        return nullptr;
    auto found = FParts.find(name);
    if (found != FParts.end())
        return found->second.get();
    const QString entry = container.EntryName(name);
    if (entry.isEmpty())
        return nullptr;
    // The archive caps what an entry inflates to.
    return Register(container, item, container.Archive()->ReadEntry(entry));
}

TXLSKeptPart* TXLSKeptParts::Adopt(TOPCContainer& container, TOPCItem& item, QByteArray bytes) {
    const QString name = item.GetPartName();
    if (name.isEmpty())
        return nullptr;
    if (TXLSKeptPart* kept = Find(name))
        return kept;
    return Register(container, item, std::move(bytes));
}

TXLSKeptPart* TXLSKeptParts::Register(TOPCContainer& container, TOPCItem& item, QByteArray bytes) {
    const QString name = item.GetPartName();
    auto part = std::make_unique<TXLSKeptPart>();
    part->PartName = name;
    part->ContentType = container.ContentTypes().ContentTypeOf(name);
    part->Data = std::move(bytes);
    TXLSKeptPart* p = part.get();
    FParts.emplace(name, std::move(part));
    // Registered before its relationships, so a cycle ends at the part itself.
    p->Rels = Keep(container, item, {});
    return p;
}

TXLSKeptPart* TXLSKeptParts::Find(const QString& partName) const {
    auto found = FParts.find(partName);
    return found == FParts.end() ? nullptr : found->second.get();
}

void TXLSKeptParts::ForEach(const std::function<void(TXLSKeptPart&)>& visit) const {
    for (const auto& [name, part] : FParts)
        visit(*part);
}

QString TXLSKeptParts::RelativeTarget(const QString& fromFolder, const QString& partName) {
    const QStringList from = fromFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList to = partName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    QStringList out;
    for (int i = common; i < from.size(); ++i)
        out << QStringLiteral("..");
    for (int i = common; i < to.size(); ++i)
        out << to[i];
    return out.join(QLatin1Char('/'));
}

void TXLSKeptParts::Write(TOPCContainer& container, TOPCItem* parent, const std::vector<TXLSKeptRel>& rels,
                          QSet<QString>& written, const TXLSKeptRelFilter& accept, int depth) {
    if (depth > MaxDepth) {
        container.Warn(QStringLiteral("Kept parts nested deeper than %1 below \"%2\" are dropped")
                           .arg(MaxDepth)
                           .arg(parent->GetPartName()));
        return;
    }
    for (const TXLSKeptRel& rel : rels) {
        if (accept && !accept(rel.Type))
            continue;
        if (rel.External) {
            parent->AddChildAs(rel.Id, rel.Type, rel.Target, true);
            continue;
        }
        if (!rel.Part)
            continue;
        if (rel.Part->Add) {
            TOPCItem* item = rel.Part->Add(parent, rel.Id);
            written.insert(item->GetPartName());
            container.WriteItem(item, rel.Part->Data);
            container.CloseItem(item);
            Write(container, item, rel.Part->Rels, written, {}, depth + 1);
            continue;
        }
        const QString name = rel.Part->PartName;
        if (!written.contains(name) && (MadeByWriter(name) || container.Archive()->IndexOf(name) >= 0)) {
            // A part the writer made itself under the same name wins.
            container.Warn(QStringLiteral("Kept part \"%1\" clashes with a written part: dropped").arg(name));
            continue;
        }
        TOPCItem* item = parent->AddChildAs(rel.Id, rel.Type, RelativeTarget(parent->GetFolder(), name), false);
        if (written.contains(name)) {
            item->State = 0;
            continue;
        }
        written.insert(name);
        if (!rel.Part->ContentType.isEmpty())
            container.ContentTypes().AddOverride(name, rel.Part->ContentType);
        container.WriteItem(item, rel.Part->Data);
        container.CloseItem(item);
        Write(container, item, rel.Part->Rels, written, {}, depth + 1);
    }
}
