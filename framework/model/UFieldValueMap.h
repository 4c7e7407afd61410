#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// An ordered map from field name to a text. A name finds the entry of that
// exact name, else the one entry whose name differs from it only in case; each
// name set has an entry of its own. Any character may stand in a name or value
// ("=" and "|" included). Looking a name up takes the same time however many
// fields there are.
class TFieldValueMap {
public:
    // Stores the value; an empty value removes the name's entry.
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool Contains(const QString& name) const { return IndexOf(name) >= 0; }
    void Clear() {
        FEntries.clear();
        FIndex.clear();
        FFolded.clear();
    }
    qsizetype Count() const { return FEntries.size(); }
    const QList<QPair<QString, QString>>& Entries() const { return FEntries; }
    bool operator==(const TFieldValueMap& other) const { return FEntries == other.FEntries; }

private:
    qsizetype IndexOf(const QString& name) const;
    void Reindex();
    QList<QPair<QString, QString>> FEntries;
    QHash<QString, qsizetype> FIndex;   // name -> position in FEntries
    QHash<QString, qsizetype> FFolded;  // case-folded name -> position, -1 when several
};
