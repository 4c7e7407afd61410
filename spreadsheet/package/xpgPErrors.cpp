/*
 * Words a report as a row-prefixed message, counts it, then calls the handler, which sees both
 * updated.
 */
#include "spreadsheet/package/xpgPErrors.h"

void TXpgPErrors::Error(int kind, const QString& name, int row) {
    const QString what =
        kind == 0 ? QStringLiteral("Unknown Attribute \"%1\"") : QStringLiteral("Unknown Element \"%1\"");
    LastMessage = QStringLiteral("Row %1: ").arg(row) + what.arg(name);
    ++Count;
    if (OnError)
        OnError(*this);
}
