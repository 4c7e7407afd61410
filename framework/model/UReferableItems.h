#pragma once
#include <QString>

// Tells a destination which item it is writing.
struct TReferableItems {
    QString DestItemName;    // for files: the output's name without folder and extension
    QString SourceItemName;  // the item name of the current source
};
