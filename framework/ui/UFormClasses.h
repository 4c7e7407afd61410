#pragma once
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TConvertSessionObjectFactory;

// The form-class table: wizard page forms created by their class name
// ("TOpenTxtDlg"). A form's library registers it; the frame creates pages by
// name and never includes a format's page.
class TFormClasses {
public:
    using TCreate = std::function<std::unique_ptr<QWidget>()>;
    // The form's type setting (the file type of the text pages, the file mask
    // of the folder page), called right after creation when the page kind has one.
    using TSetType = std::function<void(QWidget& form, const QString& setting)>;

    // Registering a class again replaces its entry.
    static void Register(const QString& formClass, TCreate create, TSetType setType = {});
    static bool IsRegistered(const QString& formClass);
    static void Unregister(const QString& formClass);
    // A new form without a parent; the caller owns it. Raises "Can not find
    // class type: <name>" (logged too) for a class nobody registered, and
    // before creating anything when a setting is given to a form without one.
    static std::unique_ptr<QWidget> Create(const QString& formClass, const QString& setting = QString());
};

// Keeps the table as it is now and puts it back when it ends (tests that
// unregister forms).
class TFormClassesScope {
public:
    TFormClassesScope();
    ~TFormClassesScope();
    TFormClassesScope(const TFormClassesScope&) = delete;
    TFormClassesScope& operator=(const TFormClassesScope&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};

// Makes the table the session object factory's form creator.
void RegisterFormCreator();

// The page form of a wizard page, as the factory's NewDialog makes it: the
// factory chooses the form class for the item type and the page kind
// ("Source", "Dest", "Summary", "Convert", ...), the table creates it and
// applies the choice's type setting. Raises the factory's "Error
// ItemType/DlgType: <type>/<kind>" for a pair it does not know, and the cast
// error for a form that is no widget.
std::unique_ptr<QWidget> NewDialog(const TConvertSessionObjectFactory& factory, const QString& itemType,
                                   const QString& dialogKind);
// Whether NewDialog would find a registered form for the pair.
bool HasDialog(const TConvertSessionObjectFactory& factory, const QString& itemType, const QString& dialogKind);
