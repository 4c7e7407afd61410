#pragma once
#include "framework/model/UDataConvertModel.h"

// The number of bad records allowed and the run's log file.
class TConvertMiscOptions : public TKeyedOptions<TConvertMiscOptions, TDataConvertModel> {
    QUORLANE_CLASS(TConvertMiscOptions)
public:
    static const TOptionKeys<TConvertMiscOptions>& KeyTable();
    // 0 in a new conversion; 50 when a loaded file has no ErrorsToAllow key.
    static constexpr int DefaultErrorsToAllow = 50;
    int ErrorsToAllow = 0;  // 0 or less: no limit
    QString LogFile;
};
