/*
 * Lets model tests build sessions whose source rows come from memory, while their options are
 * still written to and read from session files. A TFactoryScope comes first: it installs the
 * factory and empties the shared tables. The test then fills Tables() under the file names its
 * session will use. When the source options are applied, the table for their FileName is copied
 * into the fake reader. On the destination side the options hand column names and table structure
 * to a plain TFileWriter.
 */
#pragma once
// Fake format classes for the session model tests: a source over in-memory
// tables, an export format with one key, a folder choice and a folder
// container, all registered under the type "Fake" by TTestFactory.
#include <QHash>
#include <QStringList>
#include <map>

#include "framework/model/USessionObjectFactory.h"
#include "framework/engine/UFileWriter.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileExportOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/USessionValues.h"
#include "framework/model/USourceSetChoiceOptions.h"
#include "framework/model/UTaskSession.h"
#include "support/ConvertTypes.h"
#include "support/FakeDataReader.h"

namespace modeltest {

// Kind picks the total the reader reports. With three rows, Exact gives 3, Estimated gives
// EstimatedTotal whatever the row count, and Unknown gives -1.
struct TFakeTable {
    QStringList Columns;
    std::vector<QStringList> Rows;
    testsupport::FakeDataReader::TotalKind Kind = testsupport::FakeDataReader::TotalKind::Exact;
    int EstimatedTotal = 0;
};

// The tables the fake readers read, by file name.
inline std::map<QString, TFakeTable>& Tables() {
    // One map for the whole test program, which outlives each test; TFactoryScope clears it so
    // that rows don't carry over.
    static std::map<QString, TFakeTable> tables;
    return tables;
}

class TFakeSourceOptions : public TFileSourceOptions {
    QUORLANE_CLASS(TFakeSourceOptions)
public:
    void CreateDataReader() override {
        // The reader starts without columns or rows; ApplyToReader fills it once the file name is
        // known.
        FReader = std::make_unique<testsupport::FakeDataReader>(QStringList(), std::vector<QStringList>());
    }
    TDataReader* ApplyToReader() override {
        // The unchecked cast relies on CreateDataReader having run before, since it puts a
        // FakeDataReader here.
        auto* r = static_cast<testsupport::FakeDataReader*>(FReader.get());
        // A name without a table is not an error: operator[] adds an empty one, so the reader has
        // no columns and an exact total of 0. The copy means later edits to Tables() reach the
        // reader only when the options are applied again.
        const TFakeTable t = Tables()[FileName];
        r->Columns = t.Columns;
        r->Rows = t.Rows;
        r->Kind = t.Kind;
        r->EstimatedTotal = t.EstimatedTotal;
        return r;
    }
    // For looking at the reader's call log and position; the options keep ownership, and
    // CreateDataReader replaces the object.
    testsupport::FakeDataReader* Fake() const { return static_cast<testsupport::FakeDataReader*>(FReader.get()); }
};

class TFakeExportOptions : public TFileExportOptions {
    QUORLANE_CLASS(TFakeExportOptions)
public:
    bool Header = true;
    void SaveToFile(const QString& fileName, const QString& section) override {
        TSessionWriter(fileName).WriteBoolText(section, QStringLiteral("DestHeader"), Header);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override {
        // A missing key reads as true, the same as the field's initial value.
        Header = TSessionReader(fileName).ReadBool(section, QStringLiteral("DestHeader"), true);
    }
    bool Equals(const TDataConvertModel& other) const override {
        return Header == ModelCast<TFakeExportOptions>(other).Header;
    }
    void Assign(const TFileExportOptions& other) override {
        Header = ModelCast<TFakeExportOptions>(other, QStringLiteral("TFileExportOptions")).Header;
    }
    void CreateWriter() override { FDataWriter = std::make_unique<TFileWriter>(); }
    void ApplyToWriter() override {
        // CreateWriter must have run first, as the cast is unchecked and the writer is used at
        // once.
        auto* writer = static_cast<TFileWriter*>(FDataWriter.get());
        writer->SetColumnNames(FDestFields.ColumnNames);
        writer->SetDestTableStruct(TableStruct());
    }
    QString GetDefaultExt() const override { return QStringLiteral("fake"); }
};

// A folder of fake tables: the names given, in order.
class TFakeChoiceOptions : public TSourceSetChoiceOptions {
    QUORLANE_CLASS(TFakeChoiceOptions)
public:
    QString Folder;
    QStringList Items;

    void SaveToFile(const QString& fileName, const QString& section) override {
        TSessionWriter w(fileName);
        w.WriteString(section, QStringLiteral("SourceFolder"), Folder);
        w.WriteList(section, QStringLiteral("FakeItems"), Items);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override {
        TSessionReader r(fileName);
        Folder = r.ReadString(section, QStringLiteral("SourceFolder"));
        Items = r.ReadList(section, QStringLiteral("FakeItems"));
    }
    bool Equals(const TDataConvertModel& other) const override {
        const auto& o = ModelCast<TFakeChoiceOptions>(other);
        // Order counts: the same names in a different sequence make the options unequal.
        return Folder == o.Folder && Items == o.Items;
    }
    // An empty list gives an empty name here, whereas ConfigSourceOptions needs an index from 0 to
    // the count less one.
    QString GetFirstFile() const override { return Items.value(0); }
    int GetFileCount() const override { return int(Items.size()); }
    // Passes the bare item name without Folder.
    void ConfigSourceOptions(TSourceOptions& options, int index) override { options.SetDataSource(Items.at(index)); }
    // Gives -1 for an unknown name and the first position for a duplicate.
    int IndexOfItem(const QString& name) const override { return int(Items.indexOf(name)); }
    const QStringList& GetItemNames() const override { return Items; }
    QString GetFolder() const override { return Folder; }
    // Cuts at the first dot, so "a.b.csv" shows as "a", and "a.csv" and "a.txt" share one display
    // name.
    QString ItemDisplayName(const QString& name) const override { return name.section(QLatin1Char('.'), 0, 0); }
};

// Only Folder is saved and compared; Configured is a record for assertions that grows with each
// ConfigItem call and is never reset here.
class TFakeContainOptions : public TDestSetContainOptions {
    QUORLANE_CLASS(TFakeContainOptions)
public:
    QString Folder;
    QStringList Configured;  // "dest<-source" per ConfigItem
    void SaveToFile(const QString& fileName, const QString& section) override {
        TSessionWriter(fileName).WriteString(section, QStringLiteral("DestFolder"), Folder);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override {
        Folder = TSessionReader(fileName).ReadString(section, QStringLiteral("DestFolder"));
    }
    bool Equals(const TDataConvertModel& other) const override {
        return Folder == ModelCast<TFakeContainOptions>(other).Folder;
    }
    void ConfigItem(TDestOptions& dest, const TReferableItems& items) override {
        // The destination has to be a file destination. With Folder "/out" and an ItemFileName
        // result of "a", DestFile becomes "/out/a.fake".
        CheckedCast<TFileDestOptions>(&dest)->DestFileOptions()->DestFile =
            Folder + QLatin1Char('/') + ItemFileName(items.DestItemName) + QStringLiteral(".fake");
        // Logs the item names as given, not the file name built from them.
        Configured << items.DestItemName + QStringLiteral("<-") + items.SourceItemName;
    }
    QString GetFolder() const override { return Folder; }
};

// The product's factory with the type "Fake" on both sides.
class TTestFactory : public TQuorlaneSessionObjectFactory {
    QUORLANE_CLASS(TTestFactory)
public:
    void RegisterTypeClasses() override {
        // The inherited registration keeps the product's own types available beside "Fake".
        TQuorlaneSessionObjectFactory::RegisterTypeClasses();
        RegisterSourceClass(QStringLiteral("Fake"), QStringLiteral("SourceOptions"),
                            QStringLiteral("FakeSourceOptions"));
        RegisterSourceClass(QStringLiteral("Fake"), QStringLiteral("SourceSetChoiceOptions"),
                            QStringLiteral("FakeChoiceOptions"));
        // The destination itself is the product's class; only its export format and folder
        // container are fakes.
        RegisterDestClass(QStringLiteral("Fake"), QStringLiteral("DestOptions"), QStringLiteral("FileDestOptions"));
        RegisterDestClass(QStringLiteral("Fake"), QStringLiteral("FileExportOptions"),
                          QStringLiteral("FakeExportOptions"));
        RegisterDestClass(QStringLiteral("Fake"), QStringLiteral("DestSetContainOptions"),
                          QStringLiteral("FakeContainOptions"));
        TRttiUtil::RegisterType<TFakeSourceOptions>();
        TRttiUtil::RegisterType<TFakeExportOptions>();
        TRttiUtil::RegisterType<TFakeChoiceOptions>();
        TRttiUtil::RegisterType<TFakeContainOptions>();
    }
};

// Keeps recent lists in a hash, so tests leave no stored lists behind. An unknown key loads as an
// empty list, and saving replaces the whole list.
class TMemoryRecentStore : public TRecentListStore {
public:
    QStringList Load(const QString& key) override { return Lists.value(key); }
    void Save(const QString& key, const QStringList& names) override { Lists.insert(key, names); }
    QHash<QString, QStringList> Lists;
};

// Installs the test factory and an in-memory recent list for one test.
class TFactoryScope {
public:
    // FSaved takes the global pointer before the body overwrites it, so the destructor can put it
    // back.
    TFactoryScope() : FSaved(SessionObjectFactory), Store(std::make_shared<TMemoryRecentStore>()) {
        // The factory is a plain member, so this step is called by hand, before the global pointer
        // makes it visible to others.
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
        TRecentList::SetStore(Store);
        Tables().clear();
    }
    ~TFactoryScope() {
        // Runs before the members are destroyed, so the global never points at a dead Factory.
        SessionObjectFactory = FSaved;
        // The store, downloader and current convert types are reset to empty, not to earlier
        // values, so an outer scope would not get its store back.
        TRecentList::SetStore(nullptr);
        TFileSourceOptions::SetDownloader({});
        SetCurrentConvertTypeOptions(nullptr);
    }

private:
    TSessionObjectFactory* FSaved;

public:
    TTestFactory Factory;
    std::shared_ptr<TMemoryRecentStore> Store;
};

inline std::unique_ptr<TConvertTypeOptions> Types(const QString& source, const QString& dest) {
    return testsupport::FileTypes(source, dest);
}

// The file destination of a one-to-one session.
inline TFileDestOptions* Dest(TConvertSession& s) {
    // Suits sessions whose destination options are a TFileDestOptions, as those of the type "Fake"
    // are.
    return CheckedCast<TFileDestOptions>(s.DestSetOptions()->DestOptions());
}

}  // namespace modeltest
