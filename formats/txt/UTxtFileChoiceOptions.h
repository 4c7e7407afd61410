#pragma once
#include <QString>

#include "framework/model/UDataConvertModel.h"

// The source file of a one-to-one delimited text conversion.
class TTxtFileChoiceOptions : public TKeyedOptions<TTxtFileChoiceOptions, TDataConvertModel> {
    QUORLANE_CLASS(TTxtFileChoiceOptions)
public:
    // Key "SourceFile"; the legacy "DataFile" is read when it is empty.
    static const TOptionKeys<TTxtFileChoiceOptions>& KeyTable();
    QString SourceFile;
};
