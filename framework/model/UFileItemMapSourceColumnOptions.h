#pragma once
#include "framework/model/UItemMapSourceColumnOptions.h"

// The source-item column of a file source: the selected files, key SelectedFiles.
class TFileItemMapSourceColumnOptions
    : public TKeyedOptions<TFileItemMapSourceColumnOptions, TItemMapSourceColumnOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TFileItemMapSourceColumnOptions)
public:
    static const TOptionKeys<TFileItemMapSourceColumnOptions>& KeyTable();

    // Names joined by ","; a name with a blank, control character, "," or
    // double quote is quoted, inner quotes doubled.
    static QString JoinNames(const QStringList& names);
    // Split at commas and at blanks outside double quotes, quoting removed.
    static QStringList SplitNames(const QString& text);
};
