#pragma once
#include "framework/model/UDataConvertModel.h"

// The output file name and the writer's encoding name.
class TDestFileOptions : public TKeyedOptions<TDestFileOptions, TDataConvertModel> {
    QUORLANE_CLASS(TDestFileOptions)
public:
    static const TOptionKeys<TDestFileOptions>& KeyTable();
    QString DestFile;
    QString Encoding;

    // DestFile, else the older DataFile; Encoding, else "Unicode" or "ANSI"
    // from the older Boolean UseUnicode.
};
