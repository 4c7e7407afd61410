#pragma once
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "common/src/base/UObject.h"
#include "spreadsheet/package/Xc12Utils5.h"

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

enum TXLSProgressType : uint8_t {
    xptReadFile,
    xptWriteFile,
    xptCompileFormulas,
    xptCalculateFormulas,
    xptExport,
    xptSortCells
};
enum TXLSProgressState : uint8_t { xpsBegin, xpsWork, xpsEnd };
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
    // The text of a numbered message as the table holds it, without its number.
    static QString MessageTableText(int code);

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

// Object that knows its position in its owning list.
class TIndexObject {
public:
    virtual ~TIndexObject() = default;
    // The part of this object that is of the class asked for; none in the base.
    virtual void* ObjectOfClass(const std::type_info& cls) {
        (void)cls;
        return nullptr;
    }
    template <class T>
    T* ObjectOfClass() {
        return static_cast<T*>(ObjectOfClass(typeid(T)));
    }
    int32_t Index = 0;
};

// Owning list that keeps Index of its items equal to their positions.
template <class T>
class TIndexObjectList {
public:
    virtual ~TIndexObjectList() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    T* GetItems(int index) const {
        CheckIndex(index);
        return FItems[static_cast<size_t>(index)].get();
    }
    T* operator[](int index) const { return GetItems(index); }

    // Appends an item and sets its Index.
    T* AddItem(std::unique_ptr<T> item) {
        item->Index = Count();
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    T* InsertItem(int position, std::unique_ptr<T> item) {
        if (position < 0 || position > Count())
            RaiseXc12(QStringLiteral("Index out of range"));
        T* raw = item.get();
        FItems.insert(FItems.begin() + position, std::move(item));
        Reindex();
        return raw;
    }
    void Delete(int index) {
        CheckIndex(index);
        FItems.erase(FItems.begin() + index);
        Reindex();
    }
    std::unique_ptr<T> Extract(int index) {
        CheckIndex(index);
        std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        Reindex();
        return item;
    }
    void ClearItems() { FItems.clear(); }
    void Reindex() { Renumber(0); }
    void Renumber(int from) {
        for (int i = from < 0 ? 0 : from; i < Count(); ++i)
            if (FItems[static_cast<size_t>(i)])
                FItems[static_cast<size_t>(i)]->Index = i;
    }

protected:
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            RaiseXc12(QStringLiteral("Index out of range"));
    }
    std::vector<std::unique_ptr<T>> FItems;
};

// Small helpers.
// 1-based position of the first or the last c in text, -1 when absent.
int CharPos(QChar c, const QString& text);
int CharLastPos(QChar c, const QString& text);
// The part of text before the first c; text keeps the part after it. Without
// c, the whole text, and text becomes empty.
QString SplitAtChar(QChar c, QString& text);
uint32_t CalcCRC32(const void* buffer, size_t length);
double EmuToCm(int64_t value);
int64_t CmToEmu(double value);
// A universal measure ("-?[0-9]+(.[0-9]+)?" and one of mm, cm, in, pt, pc, pi)
// in EMUs, rounded to the nearest integer (halves to even); false for other
// text and for a measure no 64-bit EMU count holds.
bool UniversalMeasureToEmu(const QString& text, int64_t& emu);
bool IsLatin1Text(const QString& text);
int ClampInt(int value, int min, int max);
QString IndentBlanks(int n);
// True when the next four bytes of the device are a zip local header
// signature; the position is left unchanged.
bool IsZipStream(QIODevice& stream);
