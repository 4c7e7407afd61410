#pragma once
#include <QString>

// One destination field's settings from the field map or the session file.
struct TDestItemInfo {
    QString Name;
    QString DateFormat;
    QString NullIf;
    bool IsNumeric = false;
    // Written as text whatever the source's type ("IsNumeric" unticked on a
    // column that holds numbers).
    bool AsText = false;

    void Clear() {
        Name.clear();
        DateFormat.clear();
        NullIf.clear();
        IsNumeric = false;
        AsText = false;
    }
};
