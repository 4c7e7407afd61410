/*
 * Keeps a session's file name, its recent-file list and the current folder that its relative paths
 * are taken from. Saving and loading set FFileName and pass the name to TRecentList, which reads
 * the stored list, reorders it and writes it back through one store shared by the whole process.
 * ApplyFileSetting() has to come first for this to be recorded, since a list with an empty key
 * ignores additions and shows no items.
 */
#include "framework/model/UTaskSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/model/UDataConvertModel.h"
#include "platform/UFileNameBytes.h"
#include "platform/USettingsStore.h"

namespace {

// The function-local static is built on first use, so the order in which other static objects are
// initialised does not matter.
std::shared_ptr<TRecentListStore>& StoreRef() {
    static std::shared_ptr<TRecentListStore> store;
    return store;
}

// The settings store: one value per entry, named "1" (the newest) to "10".
class TSettingsRecentListStore : public TRecentListStore {
public:
    QStringList Load(const QString& key) override {
        // Empty entries are skipped, so a gap in the stored numbers closes up: values under "1"
        // and "3" load as a list of two.
        QStringList names;
        for (const QString& name : SettingsStore::ReadStrings(key, EntryNames()))
            if (!name.isEmpty())
                names.append(name);
        return names;
    }
    // One write of the store for the whole list.
    void Save(const QString& key, const QStringList& names) override {
        QList<QPair<QString, QString>> values;
        QStringList removed;
        // Every number up to Capacity is either written or removed. With three names, "1" to "3"
        // are written and "4" to "10" removed, so a shorter list leaves no old names behind.
        for (int i = 1; i <= TRecentList::Capacity; ++i) {
            if (i <= names.size())
                values.append({QString::number(i), names[i - 1]});
            else
                removed.append(QString::number(i));
        }
        SettingsStore::WriteStrings(key, values, removed);
    }

private:
    static QStringList EntryNames() {
        QStringList names;
        for (int i = 1; i <= TRecentList::Capacity; ++i)
            names.append(QString::number(i));
        return names;
    }
};

std::shared_ptr<TRecentListStore> DefaultStore() { return std::make_shared<TSettingsRecentListStore>(); }

}  // namespace

void TRecentList::SetStore(std::shared_ptr<TRecentListStore> store) { StoreRef() = std::move(store); }

// The default store is made at the first use, and again after SetStore() was given null.
TRecentListStore& TRecentList::Store() {
    if (!StoreRef())
        StoreRef() = DefaultStore();
    return *StoreRef();
}

void TRecentList::Add(const QString& fileName) {
    if (FKey.isEmpty() || fileName.isEmpty())
        return;
    // A convenience: a list that cannot be recorded never stops the work.
    try {
        QStringList names = Store().Load(FKey);
        // Removing before prepending keeps a name from appearing twice: adding C to A, B, C gives
        // C, A, B. A new name added to a full list of ten pushes out the oldest.
        names.removeAll(fileName);
        names.prepend(fileName);
        while (names.size() > Capacity)
            names.removeLast();
        Store().Save(FKey, names);
    } catch (const Exception& e) {
        TLog::Global()->Log(llWarn, QStringLiteral("Cannot record the recent session \"") + fileName +
                                        QStringLiteral("\": ") + e.Message());
    }
}

QStringList TRecentList::Items() const {
    if (FKey.isEmpty())
        return {};
    return Store().Load(FKey);
}

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
    FRecentList.SetKey(QStringLiteral("Software\\Velmorra\\Quorlane\\") + setting.RegistrySubKey);
    FFilter = setting.Filter;
    FDefaultExt = setting.DefaultExt;
    FSection = setting.Section;
}

void TTaskSession::SaveToFile(const QString& fileName) {
    FFileName = fileName;
    FRecentList.Add(FileNameBytes::OriginalPath(fileName));  // the file, not its stand-in link
}

void TTaskSession::LoadFromFile(const QString& fileName) {
    // The name is taken and recorded before the models are read, so both stand even when
    // LoadModels() throws.
    FFileName = fileName;
    FRecentList.Add(FileNameBytes::OriginalPath(fileName));
    LoadModels(fileName);
}

bool TTaskSession::IsModified() const {
    if (FFileName.isEmpty())
        return true;
    // Compares this session with a fresh one filled from the file. The copy runs LoadModels()
    // directly, because LoadFromFile() would also move the file to the front of the recent list.
    std::unique_ptr<TTaskSession> copy = NewSameSession();
    {
        TSideEffectFreeLoad quiet;
        copy->FSection = FSection;
        copy->LoadModels(FFileName);
    }
    return !Equals(*copy);
}

QString TTaskSession::GetDescription() const { return FFileName.isEmpty() ? GetItemDescription() : FFileName; }

// The current folder is saved before MoveTo() changes it. Later moves leave FSaved alone, so the
// destructor returns to the folder found at construction; nested objects must therefore end in
// reverse order.
TSessionFolder::TSessionFolder(const QString& sessionFile) : FSaved(QDir::currentPath()) { MoveTo(sessionFile); }

TSessionFolder::~TSessionFolder() { QDir::setCurrent(FSaved); }

void TSessionFolder::MoveTo(const QString& sessionFile) { QDir::setCurrent(Of(sessionFile)); }

QString TSessionFolder::Of(const QString& sessionFile) {
    return FileNameBytes::OpenableFolderOf(QFileInfo(sessionFile).absoluteFilePath());
}

bool IsSetType(const QString& typeName) { return typeName.contains(QStringLiteral("Set")); }

// Cuts at the first "Set": "TxtSet" gives "Txt", and a name without it gives a null string.
QString SetBaseType(const QString& typeName) {
    const qsizetype i = typeName.indexOf(QStringLiteral("Set"));
    return i < 0 ? QString() : typeName.left(i);
}

QString SetItemsName(const QString& typeName) {
    if (typeName == QStringLiteral("TableSet"))
        return QStringLiteral("tables");
    if (typeName == QStringLiteral("MongoCollectionSet"))
        return QStringLiteral("collections");
    return QStringLiteral("files");
}
