#pragma once
#include "framework/model/UDataConvertModel.h"

// The row window: convert all records, or skip some and convert a number.
class TConvertRowsSelectOptions : public TKeyedOptions<TConvertRowsSelectOptions, TDataConvertModel> {
    QUORLANE_CLASS(TConvertRowsSelectOptions)
public:
    static const TOptionKeys<TConvertRowsSelectOptions>& KeyTable();
    QString LoadRowsType;  // "All" or "Part"; only "part" in any case sets a window
    int LoadRows = 0;
    int SkipRows = 0;

    bool IsPartRows() const { return LoadRowsType.toLower() == QStringLiteral("part"); }
};
