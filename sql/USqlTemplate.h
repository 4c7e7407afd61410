#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// A statement split once into text fragments and value slots: slot k stands
// between fragment k and k + 1 and takes the expression of one column. Each
// slot is filled once, so a value can never reach into another's place.
class TSqlTemplate {
public:
    // Marks the slot of a column in a statement text that is being built.
    static QString SlotMark(int column);
    // True when the text holds a character that SlotMark uses.
    static bool HasMarkChar(const QString& text);
    // Splits a statement built with SlotMark; raises on a malformed mark.
    static TSqlTemplate Parse(const QString& marked);

    // The statement with every slot of column i replaced by texts[i]; a column
    // whose set flag is false is written "null". The tail follows the statement.
    QString Fill(const std::vector<QString>& texts, const std::vector<char>& set, QStringView tail = {}) const;
    // The statement with every slot of column i replaced by texts[i].
    QString Fill(const QStringList& texts) const;

    // The template with the tail after its last fragment.
    TSqlTemplate WithTail(const QString& tail) const;

    const QStringList& Fragments() const { return FFragments; }
    const std::vector<int>& Slots() const { return FSlots; }

private:
    QStringList FFragments;
    std::vector<int> FSlots;
};

// The statement of one record: a template and the expression of each column
// set so far; a column not set is written "null".
class TSqlStatement {
public:
    // Starts on the template (not owned) with no column set.
    void Start(const TSqlTemplate& sqlTemplate, size_t columnCount);
    void SetExpr(int column, QString expr);
    bool IsSet(int column) const { return size_t(column) < FSet.size() && FSet[size_t(column)]; }
    const QString& Expr(int column) const { return FExprs[size_t(column)]; }
    // The statement with the tail after it; empty before Start.
    QString Text(QStringView tail = {}) const;

private:
    const TSqlTemplate* FTemplate = nullptr;
    std::vector<QString> FExprs;
    std::vector<char> FSet;
};
