/*
 * Keeps one table from form class names to creators and makes wizard page forms out of it.
 * Libraries register their forms; RegisterFormCreator then plugs the table into the session object
 * factory, so it has to run before NewDialog can get forms from here. NewDialog leaves the choice
 * of class and setting to the factory and only checks and converts the result.
 */
#include "framework/ui/UFormClasses.h"

#include <QHash>
#include <QWidget>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"

namespace {
struct TFormClass {
    TFormClasses::TCreate Create;
    TFormClasses::TSetType SetType;
};

// Built on first use, so a registration made during static initialisation in another source finds
// a live table.
QHash<QString, TFormClass>& Table() {
    static QHash<QString, TFormClass> table;
    return table;
}
}  // namespace

void TFormClasses::Register(const QString& formClass, TCreate create, TSetType setType) {
    Table().insert(formClass, {std::move(create), std::move(setType)});
}

bool TFormClasses::IsRegistered(const QString& formClass) { return Table().contains(formClass); }

void TFormClasses::Unregister(const QString& formClass) { Table().remove(formClass); }

struct TFormClassesScope::TSaved {
    QHash<QString, TFormClass> Table;
};

TFormClassesScope::TFormClassesScope() : FSaved(std::make_unique<TSaved>(TSaved{Table()})) {}

// The whole table is replaced: forms registered inside the scope disappear as well as removed ones
// coming back.
TFormClassesScope::~TFormClassesScope() { Table() = FSaved->Table; }

std::unique_ptr<QWidget> TFormClasses::Create(const QString& formClass, const QString& setting) {
    const auto it = Table().constFind(formClass);
    if (it == Table().constEnd()) {
        const QString msg = QStringLiteral("Can not find class type: ") + formClass;
        TLog::Global()->Error(msg);
        throw Exception(msg);
    }
    if (!setting.isEmpty() && !it->SetType)
        throw Exception(QStringLiteral("Form class ") + formClass + QStringLiteral(" has no type setting for \"") +
                        setting + QStringLiteral("\""));
    std::unique_ptr<QWidget> form = it->Create();
    if (!setting.isEmpty())
        it->SetType(*form, setting);
    return form;
}

void RegisterFormCreator() {
    TConvertSessionObjectFactory::RegisterFormCreator(
        [](const QString& formClass, const QString& setting) -> std::unique_ptr<QObject> {
            return TFormClasses::Create(formClass, setting);
        });
}

std::unique_ptr<QWidget> NewDialog(const TConvertSessionObjectFactory& factory, const QString& itemType,
                                   const QString& dialogKind) {
    std::unique_ptr<QObject> form = factory.NewDialog(itemType, dialogKind);
    // A null form passes through as null. On the throw, the unique_ptr still owns the form and
    // deletes it.
    if (form && !form->isWidgetType())
        throw Exception(TRttiUtil::CastErrorText(QStringLiteral("QObject"), QStringLiteral("QWidget"),
                                                 QString::fromLatin1(form->metaObject()->className())));
    return std::unique_ptr<QWidget>(static_cast<QWidget*>(form.release()));
}

// The factory raises for a pair it does not know; here that simply means no.
bool HasDialog(const TConvertSessionObjectFactory& factory, const QString& itemType, const QString& dialogKind) {
    try {
        return TFormClasses::IsRegistered(factory.DialogFor(itemType, dialogKind).FormClass);
    } catch (const Exception&) {
        return false;
    }
}
