#pragma once
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"

enum class TXLSErrorLevel : uint8_t { xelMessage, xelHint, xelWarning, xelError, xelFatal, xelDebug };

// A set of error levels.
class TXLSErrorLevels {
public:
    TXLSErrorLevels() = default;
    TXLSErrorLevels(std::initializer_list<TXLSErrorLevel> levels) {
        for (auto l : levels)
            Include(l);
    }
    bool Contains(TXLSErrorLevel l) const { return (Bits & (1u << unsigned(l))) != 0; }
    void Include(TXLSErrorLevel l) { Bits |= 1u << unsigned(l); }
    void Exclude(TXLSErrorLevel l) { Bits &= ~(1u << unsigned(l)); }
private:
    uint32_t Bits = 0;
};

enum class TXLSProgressType : uint8_t {
    xptReadFile,
    xptWriteFile,
    xptCompileFormulas,
    xptCalculateFormulas,
    xptExport,
    xptSortCells
};
enum class TXLSProgressState : uint8_t { xpsBegin, xpsWork, xpsEnd };
using TXLSProgressEvent = std::function<void(TXLSProgressType, TXLSProgressState, double)>;

using TXLSErrorEvent = std::function<void(TObject* sender, TXLSErrorLevel level, const QString& text)>;

// Numbered errors and warnings of the spreadsheet library. An error raises only
// when no handler and no message list takes it; a warning never raises.
class TXLSErrorManager : public TObject {
    QUORLANE_CLASS(TXLSErrorManager)
public:
    TXLSErrorManager() = default;

    void Error(const QString& argument, int code);
    void Warning(const QString& argument, int code);
    static QString GetMessageText(const QString& argument, int code);

    int LastError = 0;
    bool SaveToList = false;
    TXLSErrorLevels Filter{TXLSErrorLevel::xelDebug};
    TXLSErrorEvent OnError;

    int HintCount() const { return FHints + FWarnings + FErrors + FFatals; }
    int WarningCount() const { return FWarnings + FErrors + FFatals; }
    int ErrorCount() const { return FErrors + FFatals; }
    int FatalCount() const { return FFatals; }

    // The message list: texts and their codes, in order.
    const QStringList& Messages() const { return FMessages; }
    const QList<int>& MessageCodes() const { return FCodes; }
    void ClearMessages() {
        FMessages.clear();
        FCodes.clear();
    }

private:
    QStringList FMessages;
    QList<int> FCodes;
    int FHints = 0, FWarnings = 0, FErrors = 0, FFatals = 0;
    bool FXmlWarningsOff = true;
};

// A list of 32-bit integers.
class TIntegerList {
public:
    int Add(int32_t value) {
        FItems.push_back(value);
        return int(FItems.size()) - 1;
    }
    int32_t GetItems(int i) const;
    void SetItems(int i, int32_t value);
    int32_t Pop();
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
private:
    std::vector<int32_t> FItems;
};

// An object that knows its position in its owning list.
class TIndexObject : public TObject {
    QUORLANE_CLASS(TIndexObject)
public:
    int32_t Index = 0;
    // The object of the given class name that this object answers for; none in the base.
    virtual TObject* ObjectOfClass(const QString& className) {
        Q_UNUSED(className);
        return nullptr;
    }
};

// Owning list that keeps each item's Index equal to its position.
class TIndexObjectList {
public:
    virtual ~TIndexObjectList() = default;
    int Count() const { return int(FItems.size()); }
    TIndexObject* GetItems(int i) const;
    int Add(std::unique_ptr<TIndexObject> item);
    void Insert(int i, std::unique_ptr<TIndexObject> item);
    void Delete(int i);
    std::unique_ptr<TIndexObject> Extract(int i);
    void Move(int from, int to);
    void Clear() { FItems.clear(); }
    void Reindex();
protected:
    std::vector<std::unique_ptr<TIndexObject>> FItems;
};

// Small helpers.
int CharPos(QChar c, const QString& text);
int CharLastPos(QChar c, const QString& text);
QString SplitAtChar(QChar c, QString& text);
uint32_t CalcCRC32(const void* buffer, size_t length);
double EmuToCm(int64_t value);
int64_t CmToEmu(double value);
bool IsLatin1Text(const QString& text);
int ClampInt(int value, int min, int max);
QString IndentBlanks(int n);
// True when the next four bytes of the device are a zip local header
// signature; the position is left unchanged.
bool IsZipStream(QIODevice& stream);
