#pragma once
// Ordered lists of raw BIFF records for the workbook globals and each sheet.
// Each list starts from a default set of records and placeholders in the order
// a BIFF8 file needs; a record read from a file takes its default's place.
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"

#include <QByteArray>

#include <memory>
#include <vector>

// Placeholders: where the writer puts the groups it generates.
enum : uint16_t {
    phFormatting = 0x8001,
    phBoundsheets = 0x8002,
    phNames = 0x8003,
    phDrawingGroup = 0x8004,
    phSST = 0x8005,
    phPageBreaks = 0x8101,
    phHeaderFooter = 0x8102,
    phMargins = 0x8103,
    phColumns = 0x8104,
    phCells = 0x8105,
    phSheetObjects = 0x8106
};

constexpr bool IsPlaceholderId(uint16_t id) {
    return (id >= phFormatting && id <= phSST) || (id >= phPageBreaks && id <= phSheetObjects);
}

// A record as read (any id, unknown ones too), or a placeholder: only a
// placeholder made by the lists themselves stands for a generated group.
struct TBiffRecord {
    uint16_t Id = 0;
    QByteArray Body;
    bool Placeholder = false;
    bool IsPlaceholder() const { return Placeholder; }
};

class TBaseRecordStorage {
public:
    virtual ~TBaseRecordStorage() = default;
    TBiffRecord* AddRecord(uint16_t id, const QByteArray& body);
    TBiffRecord* AddPlaceholder(uint16_t id);
    int IndexOfId(uint16_t id) const;
    int Count() const { return int(FItems.size()); }
    TBiffRecord* GetItems(int index) const { return FItems.at(size_t(index)).get(); }
    // Gives the record at index the id and body of another; pointers to it stay valid.
    void SetItems(int index, const TBiffRecord& record) { *FItems.at(size_t(index)) = record; }
    void SetRecordBody(int index, const QByteArray& body) { FItems.at(size_t(index))->Body = body; }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void WriteRecord(int index, TXLSStream& stream) const;
    void WriteAll(TXLSStream& stream) const;
    qint64 TotalSize() const;
    void CopyTo(TBaseRecordStorage& other) const;
    virtual void Clear() { FItems.clear(); }

protected:
    std::vector<std::unique_ptr<TBiffRecord>> FItems;
};

// A list that places the records read from a file (and the placeholders of
// the groups the writer generates) by a fixed set of ids.
class TRecordStorage : public TBaseRecordStorage {
public:
    // Reloads the default set and empties the list.
    virtual void SetDefaults() = 0;
    // A record read from the file; ids outside the set are not stored.
    virtual void StoreRecord(uint16_t id, const QByteArray& body) = 0;
    virtual void StorePlaceholder(uint16_t id) = 0;
};

class TRecordStorageDefault : public TRecordStorage {
public:
    void StoreRecord(uint16_t id, const QByteArray& body) override;
    void StorePlaceholder(uint16_t id) override;
    // Empties the list and appends copies of the whole default set.
    void CopyDefaults();
    void Clear() override;
    // The record that currently stands for a default id (the stored or the
    // default one); for another id the first record of the list with it.
    TBiffRecord* Current(uint16_t id);
    int DefaultCount() const { return int(FDefaults.size()); }
    // Makes the record the one that stands for the default of its id.
    virtual void BindRecord(TBiffRecord* record);

protected:
    virtual uint16_t NormaliseId(uint16_t id) const { return id; }
    // Places a record (a placeholder without body) read from the file: over
    // the one standing for its id in the list, or moved to the list's end
    // together with the defaults before it that the file did not have.
    void MoveDefaults(uint16_t id, const QByteArray* body);
    void AddDefault(uint16_t id, const QByteArray& body);
    TBiffRecord* AddCopy(const TBiffRecord& record);
    bool IsDefaultId(uint16_t id) const;

    struct TDefault {
        std::unique_ptr<TBiffRecord> Record;
        bool Moved = false;
        TBiffRecord* Bound = nullptr;  // the record standing for it
    };
    std::vector<TDefault> FDefaults;
};

class TRecordStorageGlobals : public TRecordStorageDefault {
public:
    TRecordStorageGlobals() { SetDefaults(); }
    void SetDefaults() override;
    // WRITEACCESS body for a user name: padded to its fixed 112 bytes.
    static QByteArray WriteAccessBody(const QString& userName);
    // The body of the WRITEACCESS that stands for the default, for a user name.
    void SetWriteAccessName(const QString& userName);
};

class TRecordStorageSheet : public TRecordStorageDefault {
public:
    TRecordStorageSheet() { SetDefaults(); }
    void SetDefaults() override;

protected:
    uint16_t NormaliseId(uint16_t id) const override { return IsBofId(id) ? uint16_t(ridBOF) : id; }
};

QByteArray DefaultBofBody(uint16_t substreamType);
