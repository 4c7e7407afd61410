#pragma once
#include <QString>

#include "platform/UIniFile.h"

// The INI reader of session files. Values come back whole, however long they are.
class TMyIniFile : public TIniFile {
    QUORLANE_CLASS(TMyIniFile)
public:
    explicit TMyIniFile(QString fileName) : TIniFile(std::move(fileName)) {}
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
};
