#pragma once
#include <QString>
#include <QStringList>

// The next name of a numbered series within a length limit: the first
// (maxLength - suffixWidth) characters, "_" and a counter of (suffixWidth - 1)
// digits; the counter goes on from a "_<n>" the name already ends with.
QString NextNumberedName(const QString& name, int maxLength, int suffixWidth);
// The names made unique in order: a name equal to an earlier one (or to a name
// made here) gets "_2", "_3"... appended, the first number that is free.
QStringList UniqueNames(const QStringList& names, Qt::CaseSensitivity cs);
// Deletes entries from the end while the last one is blank after trimming.
void RemoveTrailingBlankItems(QStringList& list);
// The position of name in names: the exact name first; where no name is
// exactly it, the one name that differs from it only in case. -1 when none
// is, or when several differ only in case.
int IndexOfName(const QStringList& names, const QString& name);
