/*
 * Keeps lists of values that XML stores as one delimited text or as repeated elements.
 * TBaseXpgList gives callers a text view by index and an error callback; TItemXpgList adds vector
 * storage and the splitting loop, leaving Parse and TryParse to the class for each value type.
 * TStringXpgList stands apart: it keeps its items as text and has its own SetDelimitedText.
 * Delimiter and OnError must be set before SetDelimitedText runs, since splitting and error
 * reports use them as they are at that moment.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/src/base/UObject.h"
#include "spreadsheet/package/xpgPWriteXML.h"

class TXpgWriteXML;

// Values of list-valued XML content: blank-separated attribute lists and
// elements that repeat a simple value.
class TBaseXpgList : public TObject {
    QUORLANE_CLASS(TBaseXpgList)
public:
    virtual QString GetAsString(int index) const = 0;
    virtual void SetAsString(int index, const QString& text) = 0;
    virtual void SetDelimiter(QChar c) { Delimiter = c; }
    virtual QString GetDelimitedText() const;
    virtual void SetDelimitedText(const QString& text) = 0;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;
    void WriteElements(TXpgWriteXML& writer, const QString& name) const;

    QChar Delimiter = QLatin1Char(' ');
    std::function<void(TBaseXpgList&)> OnError;

protected:
    // Without a handler the failure passes silently. The handler gets the list itself, not the
    // rejected text or its position.
    void ReportError() {
        if (OnError)
            OnError(*this);
    }
};

// A list of fixed-size values; T is bool, double, uint32_t or a date-time serial.
template <class T>
class TItemXpgList : public TBaseXpgList {
public:
    int GetCount() const override { return int(FItems.size()); }
    void Clear() override { FItems.clear(); }
    // Returned by value because std::vector<bool> packs its items and can give no bool reference.
    // An index out of range makes at() throw.
    T GetItems(int i) const { return FItems.at(size_t(i)); }
    void Add(T value) { FItems.push_back(value); }
    // Uses Parse, not TryParse, so OnError plays no part here; if Parse throws, nothing is added.
    void AddAsString(const QString& text) { FItems.push_back(Parse(text)); }
    void SetAsString(int index, const QString& text) override { FItems.at(size_t(index)) = Parse(text); }
    void SetDelimitedText(const QString& text) override;

protected:
    virtual T Parse(const QString& text) const = 0;
    virtual bool TryParse(const QString& text, T& value) const = 0;
    std::vector<T> FItems;
};

class TBooleanXpgList : public TItemXpgList<bool> {
    QUORLANE_CLASS(TBooleanXpgList)
public:
    QString GetAsString(int i) const override;
    QString GetDelimitedText() const override;
protected:
    bool Parse(const QString& text) const override;
    bool TryParse(const QString& text, bool& value) const override;
};

class TExtendedXpgList : public TItemXpgList<double> {
    QUORLANE_CLASS(TExtendedXpgList)
public:
    QString GetAsString(int i) const override;
protected:
    double Parse(const QString& text) const override;
    bool TryParse(const QString& text, double& value) const override;
};

class TLongwordXpgList : public TItemXpgList<uint32_t> {
    QUORLANE_CLASS(TLongwordXpgList)
public:
    QString GetAsString(int i) const override;
protected:
    uint32_t Parse(const QString& text) const override;
    bool TryParse(const QString& text, uint32_t& value) const override;
};

class TTDateTimeXpgList : public TItemXpgList<double> {
    QUORLANE_CLASS(TTDateTimeXpgList)
public:
    QString GetAsString(int i) const override;
protected:
    double Parse(const QString& text) const override;
    bool TryParse(const QString& text, double& value) const override;
};

class TStringXpgList : public TBaseXpgList {
    QUORLANE_CLASS(TStringXpgList)
public:
    QString GetAsString(int i) const override { return FItems.at(i); }
    void SetAsString(int i, const QString& text) override { FItems[i] = text; }
    QString GetDelimitedText() const override;
    void SetDelimitedText(const QString& text) override;
    int GetCount() const override { return int(FItems.size()); }
    void Clear() override { FItems.clear(); }
    QString GetItems(int i) const { return FItems.at(i); }
    void Add(const QString& text) { FItems.append(text); }
    // Appends one item that already holds both name and value, so IndexOf with the bare name does
    // not match it.
    void AddNameValue(const QString& name, const QString& value);
    // The item AddNameValue appends: name="value" and a blank.
    static QString NameValueText(const QString& name, const QString& value);
    int IndexOf(const QString& text) const;
    // Every item followed by CR LF.
    QString GetText() const;
    const QStringList& Items() const { return FItems; }
private:
    QStringList FItems;
};

template <class T>
void TItemXpgList<T>::SetDelimitedText(const QString& textIn) {
    // The old items go first, so the list is replaced even when no part of the new text parses.
    Clear();
    QString text = textIn;
    while (!text.isEmpty()) {
        const int p = int(text.indexOf(Delimiter));
        const QString part = p < 0 ? text : text.left(p);
        // Skips exactly one delimiter. "1 2 " yields "1" and "2" with no empty part at the end,
        // while two blanks in a row yield an empty part that TryParse must judge.
        text = p < 0 ? QString() : text.mid(p + 1);
        T value{};
        // A rejected part is dropped and the loop goes on: if TryParse refuses "x", "1 x 3" gives
        // two items and one report, and 3 ends up at index 1.
        if (TryParse(part, value))
            FItems.push_back(value);
        else
            ReportError();
    }
}
