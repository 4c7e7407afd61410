#pragma once
#include <QString>

// One destination field's settings from the field map or the session file.
struct TDestItemInfo {
    QString Name;
    QString DateFormat;
    QString NullIf;
    bool IsNumeric = false;
};
