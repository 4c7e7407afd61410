#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// An ordered map from field name to a text; names compare without case. Any
// character may stand in a name or value ("=" and "|" included). Looking a
// name up takes the same time however many fields there are.
class TFieldValueMap {
public:
    // Stores the value; an empty value removes the name's entry.
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool Contains(const QString& name) const { return IndexOf(name) >= 0; }
    void Clear() {
        FEntries.clear();
        FIndex.clear();
    }
    qsizetype Count() const { return FEntries.size(); }
    const QList<QPair<QString, QString>>& Entries() const { return FEntries; }
    bool operator==(const TFieldValueMap& other) const { return FEntries == other.FEntries; }

private:
    qsizetype IndexOf(const QString& name) const;
    QList<QPair<QString, QString>> FEntries;
    QHash<QString, qsizetype> FIndex;  // case-folded name -> position in FEntries
};
