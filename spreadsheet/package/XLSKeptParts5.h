#pragma once
// Parts of a read package that no reader consumed, kept as bytes with the
// relationships they were read with, and written back under a new parent.
// Each part is kept once by its part name, however many relationships name it.
#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "spreadsheet/package/XLSOpc5.h"

class TXLSKeptPart;

// One relationship as read: its id, type and either an external target or a kept part.
struct TXLSKeptRel {
    QString Id;
    QString Type;
    QString Target;  // external relationships only
    bool External = false;
    TXLSKeptPart* Part = nullptr;
};

class TXLSKeptPart {
public:
    QString PartName;  // without the leading '/'
    QString ContentType;
    QByteArray Data;
    std::vector<TXLSKeptRel> Rels;
    // A part the writer makes: adds it under the parent, with the relationship
    // id asked for where it is free, through the package's operation of its
    // kind, which names and types it. Empty for a part as read.
    std::function<TOPCItem*(TOPCItem* parent, const QString& id)> Add;
};

using TXLSKeptRelFilter = std::function<bool(const QString& relType)>;
// True for a part left to the file data's retained parts instead.
using TXLSKeptItemFilter = std::function<bool(const TOPCItem& item)>;

class TXLSKeptParts {
public:
    // The relationships of a read part whose type the filter accepts and that
    // leave does not leave out, with the parts they name and everything below
    // those; each part kept is marked read with all below it.
    std::vector<TXLSKeptRel> Keep(TOPCContainer& container, const TOPCItem& from, const TXLSKeptRelFilter& accept,
                                  const TXLSKeptItemFilter& leave = {});
    // A part of the package, kept whole with its relationships; nullptr when the archive lacks it.
    TXLSKeptPart* KeepPart(TOPCContainer& container, TOPCItem& item);
    // A part whose bytes the caller read through the package, kept with its
    // relationships; a part kept already stays as it is.
    TXLSKeptPart* Adopt(TOPCContainer& container, TOPCItem& item, QByteArray bytes);

    // Writes the relationships under parent, each with its id as read where it
    // is free; a part is written once per package (written holds its name).
    static void Write(TOPCContainer& container, TOPCItem* parent, const std::vector<TXLSKeptRel>& rels,
                      QSet<QString>& written, const TXLSKeptRelFilter& accept = {}, int depth = 0);
    // Kept parts nested deeper below the part written into are dropped.
    static constexpr int MaxDepth = 64;
    // The relative target of a part name seen from a folder ("" is the package root).
    static QString RelativeTarget(const QString& fromFolder, const QString& partName);
    // True for a name the writer gives its own parts; a kept part never takes one.
    static bool MadeByWriter(const QString& name);

    int Count() const { return int(FParts.size()); }
    bool Contains(const QString& partName) const { return FParts.count(partName) > 0; }
    // The kept part of that name, nullptr when there is none.
    TXLSKeptPart* Find(const QString& partName) const;
    // Every kept part, in the order of their names.
    void ForEach(const std::function<void(TXLSKeptPart&)>& visit) const;

private:
    TXLSKeptPart* Register(TOPCContainer& container, TOPCItem& item, QByteArray bytes);
    std::map<QString, std::unique_ptr<TXLSKeptPart>> FParts;
};
