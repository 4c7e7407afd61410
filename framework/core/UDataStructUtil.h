#pragma once
#include <QString>
#include <QStringList>

// The next name of a numbered series within a length limit: the first
// (maxLength - suffixWidth) characters, "_" and a counter of (suffixWidth - 1)
// digits; the counter goes on from a "_<n>" the name already ends with.
QString NextNumberedName(const QString& name, int maxLength, int suffixWidth);
// Deletes entries from the end while the last one is blank after trimming.
void RemoveTrailingBlankItems(QStringList& list);
