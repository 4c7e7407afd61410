#pragma once
#include <QString>
#include <QStringList>

// The next name of a numbered series within a length limit: the first
// (maxLength - suffixWidth) characters, "_" and a counter of (suffixWidth - 1)
// digits; the counter goes on from a "_<n>" the name already ends with.
QString NextNumberedName(const QString& name, int maxLength, int suffixWidth);
// The names made unique: the first column of each name keeps it; a later one
// gets "_2", "_3"... appended, the first number that gives a name no column
// holds (neither as its own name nor as one numbered before), so a numbered
// name never takes another column's name ("phone", "phone", "phone_2" give
// "phone", "phone_3", "phone_2"). The columns claim their names in order, or
// in the order given (positions; those left out follow in order).
QStringList UniqueNames(const QStringList& names, Qt::CaseSensitivity cs, const QList<int>& order = {});
// Deletes entries from the end while the last one is blank after trimming.
void RemoveTrailingBlankItems(QStringList& list);
// The position of name in names: the exact name first; where no name is
// exactly it, the one name that differs from it only in case. -1 when none
// is, or when several differ only in case.
int IndexOfName(const QStringList& names, const QString& name);
