#pragma once
// The walk over a record that names the XML source's columns and places its
// values, shared by the whole-document and the streamed reading.
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/xml/UXmlReader.h"
#include "formats/xml/UXmlReaderNodes.h"

// The values of one record or record-on item: by column, and what found no place.
struct TXmlReader::TRowValues {
    // Present: 0 no value, 1 a value, Checked a value known to be well-formed UTF-8.
    static constexpr char Checked = 2;
    std::vector<std::string> Values;
    std::vector<char> Present;
    QStringList Problems;
    QStringList Extras;

    void Reset(size_t columns) {
        Values.resize(columns);
        Present.assign(columns, 0);
        Problems.clear();
        Extras.clear();
    }
};

// The paths of a walk, each found once from its parent path and the child's
// name, so that a record's values are placed without building texts; the
// plan's slot of each path; the occurrences of each slot in the current
// record. Everything learnt is dropped between records once it grows large.
class TXmlReader::TRowMaker {
public:
    explicit TRowMaker(TColumnPlan& plan) : FPlan(plan) {}

    TRowValues Record;
    TRowValues Item;
    std::string Scratch;
    // Whether the document's stored texts are checked UTF-8 (while it is parsed).
    bool StoredUtf8 = false;

    void Trim() {
        if (FPaths.size() < kLimit && FKeyByName[0].size() + FKeyByName[1].size() < kLimit)
            return;
        FPaths.clear();
        FChildren.clear();
        FRoots.clear();
        FKeys.clear();
        FKeyText.clear();
        FWrittenText.clear();
        for (int k = 0; k < 2; ++k) {
            FKeyByName[k].clear();
            FKeyById[k].clear();
        }
        FSeen.clear();
    }

    int Root(const QString& prefix) {
        if (const auto it = FRoots.constFind(prefix); it != FRoots.constEnd())
            return it.value();
        FPaths.emplace_back(prefix.toLower(), prefix);
        const int path = int(FPaths.size()) - 1;
        FRoots.insert(prefix, path);
        return path;
    }

    int Child(int path, const TXmlNode* node) {
        const int key = NameKey(node);
        // Records repeat their shape: the child last found under the key first.
        const std::pair<int, int>& near = FPaths[size_t(path)].Near[size_t(key) % TPath::NearCount];
        if (near.first == key)
            return near.second;
        const int id = FindChild(path, key);
        FPaths[size_t(path)].Near[size_t(key) % TPath::NearCount] = {key, id};
        return id;
    }

    int FindChild(int path, int key) {
        const uint64_t k = uint64_t(uint32_t(path)) << 32 | uint32_t(key);
        if (const auto it = FChildren.find(k); it != FChildren.end())
            return it->second;
        const TPath& parent = FPaths[size_t(path)];
        TPath child{Prefixed(parent.Key) + FKeyText[size_t(key)],
                    xmlreader::Prefixed(parent.Written) + FWrittenText[size_t(key)]};
        child.Parent = path;
        child.Name = key;
        FPaths.push_back(std::move(child));
        const int id = int(FPaths.size()) - 1;
        FChildren.emplace(k, id);
        return id;
    }

    const QString& Written(int path) const { return FPaths[size_t(path)].Written; }

    // The plan's slot of the path; -1 when it has none.
    int Slot(int path) {
        int& slot = FPaths[size_t(path)].Slot;
        if (slot == -2)
            slot = FPlan.SlotByKey.value(FPaths[size_t(path)].Key, -1);
        return slot;
    }

    // The slot of the path, added to the plan when new (an attribute's
    // element below the record first).
    int AddSlot(int path) {
        if (const int slot = Slot(path); slot >= 0)
            return slot;
        const TPath& p = FPaths[size_t(path)];
        const bool owned = p.Name >= 0 && FKeyText[size_t(p.Name)].startsWith(QLatin1Char('@')) &&
                           FPaths[size_t(p.Parent)].Parent >= 0;
        const int owner = owned ? AddSlot(p.Parent) : -1;
        const int slot = int(FPlan.Written.size());
        const TPath& added = FPaths[size_t(path)];
        FPlan.SlotByKey.insert(added.Key, slot);
        FPlan.Written.push_back(added.Written);
        FPlan.Owner.push_back(owner);
        FPlan.Leaf.push_back(added.Name >= 0 ? FWrittenText[size_t(added.Name)] : added.Written);
        FPlan.Columns.emplace_back();
        FPaths[size_t(path)].Slot = slot;
        return slot;
    }

    // The occurrence of the slot in the record from 0, counted; at least
    // atLeast (an attribute's, its element's occurrence).
    int Occurrence(int slot, int atLeast = 0) {
        if (FCounts.size() <= size_t(slot))
            FCounts.resize(size_t(slot) + 1, 0);
        int& count = FCounts[size_t(slot)];
        if (count == 0)
            FTouched.push_back(slot);
        count = std::max(count, atLeast);
        return count++;
    }
    void ResetCounts() {
        for (const int slot : FTouched)
            FCounts[size_t(slot)] = 0;
        FTouched.clear();
    }
    // The record's counts, which each record-on item starts from.
    void SaveCounts() {
        FSaved.clear();
        for (const int slot : FTouched)
            FSaved.push_back({slot, FCounts[size_t(slot)]});
    }
    void RestoreCounts() {
        ResetCounts();
        for (const auto& [slot, count] : FSaved) {
            FCounts[size_t(slot)] = count;
            FTouched.push_back(slot);
        }
    }

    // A new walk over the children of one node for FirstOfName.
    uint32_t NewPass() {
        if (++FPass == 0) {
            std::fill(FSeen.begin(), FSeen.end(), 0);
            FPass = 1;
        }
        return FPass;
    }
    // True the first time the node's name (without case) comes in the pass.
    bool FirstOfName(const TXmlNode* node, uint32_t pass) {
        const int key = NameKey(node);
        if (FSeen.size() <= size_t(key))
            FSeen.resize(size_t(key) + 1, 0);
        if (FSeen[size_t(key)] == pass)
            return false;
        FSeen[size_t(key)] = pass;
        return true;
    }

private:
    static constexpr size_t kLimit = 20000;

    struct TPath {
        static constexpr size_t NearCount = 8;
        TPath(QString key, QString written) : Key(std::move(key)), Written(std::move(written)) { Near.fill({-1, -1}); }
        QString Key;      // lower case; an attribute's last name after "@"
        QString Written;  // as first met
        int Parent = -1;  // -1 for a root
        int Name = -1;    // the key of the last name; -1 for a root
        int Slot = -2;    // -2 not looked up yet
        // Children found last, by name key modulo NearCount: {key, child}; key -1 none.
        std::array<std::pair<int, int>, NearCount> Near;
    };

    static QString Prefixed(const QString& parent) { return xmlreader::Prefixed(parent); }

    // The lower-case name of the node, as a number (an attribute's apart
    // from an element's); the name as written is the first met.
    int NameKey(const TXmlNode* node) {
        const TxdNodeKind kind = node->GetKind();
        int32_t id = 0;
        const std::string* name = &FName;
        const int attribute = kind == nkAttribute ? 1 : 0;
        if (kind == nkElement) {
            id = static_cast<const TxdElement*>(node)->NameId();
            name = &static_cast<const TxdElement*>(node)->NameRef();
        } else if (attribute) {
            id = static_cast<const TxdAttribute*>(node)->NameId();
            name = &static_cast<const TxdAttribute*>(node)->NameRef();
        } else {
            FName = node->GetName();
        }
        // By the name's id first; an id may come back for another text once
        // a stream's table is cut back, so the text is compared too.
        if (id <= 0 || size_t(id) >= kIdLimit)
            return KeyOfName(*name, attribute);
        std::vector<TKnownName>& byId = FKeyById[attribute];
        if (byId.size() <= size_t(id))
            byId.resize(size_t(id) + 1);
        TKnownName& known = byId[size_t(id)];
        if (known.Key < 0 || known.Name != *name) {
            known.Key = KeyOfName(*name, attribute);
            known.Name = *name;
        }
        return known.Key;
    }

    int KeyOfName(const std::string& name, int attribute) {
        if (const auto it = FKeyByName[attribute].find(name); it != FKeyByName[attribute].end())
            return it->second;
        const QString written = Utf8ToWideString(name);
        const QString lower = attribute ? QLatin1Char('@') + written.toLower() : written.toLower();
        int key = FKeys.value(lower, -1);
        if (key < 0) {
            key = int(FKeyText.size());
            FKeyText.push_back(lower);
            FWrittenText.push_back(written);
            FKeys.insert(lower, key);
        }
        FKeyByName[attribute].emplace(name, key);
        return key;
    }

    TColumnPlan& FPlan;
    std::vector<TPath> FPaths;
    std::unordered_map<uint64_t, int> FChildren;
    QHash<QString, int> FRoots;
    QHash<QString, int> FKeys;
    std::vector<QString> FKeyText;
    std::vector<QString> FWrittenText;
    std::unordered_map<std::string, int> FKeyByName[2];  // elements', attributes'
    // NameKey by the name's id, below kIdLimit.
    static constexpr size_t kIdLimit = size_t(1) << 16;
    struct TKnownName {
        int Key = -1;
        std::string Name;
    };
    std::vector<TKnownName> FKeyById[2];
    std::string FName;
    std::vector<int> FCounts;
    std::vector<int> FTouched;
    std::vector<std::pair<int, int>> FSaved;
    std::vector<uint32_t> FSeen;
    uint32_t FPass = 0;
};
