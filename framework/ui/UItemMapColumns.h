#pragma once
#include <QStringList>

#include "framework/ui/UDataConvertController.h"

class QPushButton;
class QTableWidget;
class TItemMapSourceColumnOptions;
class TItemMapUIPackage;
class TNToNItemMapOptions;

// The "Include" and "Source Item" columns of the item-map grid.
class TItemMapSourceColumnView : public TDataConvertView {
    QUORLANE_CLASS(TItemMapSourceColumnView)
public:
    explicit TItemMapSourceColumnView(TItemMapUIPackage& package);
    // Run by the controller once the view is made.
    virtual void InitColumns() = 0;
    bool Validate() override;
    void FillItems(const QStringList& names);
    // Rows whose item is named are checked; a name matches exactly first, then without case.
    void SetCheckedItems(const QStringList& names);
    QStringList GetCheckedItems() const;
    QStringList ItemNames() const;
    bool AllItemsChecked() const;
    void CheckAllItems(bool all);
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    QTableWidget* Grid() const { return FGrid; }

private:
    QTableWidget* FGrid;
};

// Which source items take part.
class TItemMapSourceColumnController : public TDataConvertController {
    QUORLANE_CLASS(TItemMapSourceColumnController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    // Fills the rows before the options are loaded into them.
    virtual void LoadItems() {}
    // The rows are the items of the session's source set. An item left out
    // stays out while the set still has it; the exclusion of an item that is
    // gone is noted for the window to tell.
    void RefreshItems();
    QStringList TakeResetNotes();

protected:
    TItemMapSourceColumnView* FSourceView = nullptr;
    TNToNItemMapOptions* FMapOptions = nullptr;
    TItemMapSourceColumnOptions* FColumnOptions = nullptr;

private:
    QStringList FResetNotes;
};

// The "Destination Item" and "Fields" columns.
class TItemMapDestColumnView : public TDataConvertView {
    QUORLANE_CLASS(TItemMapDestColumnView)
public:
    explicit TItemMapDestColumnView(TItemMapUIPackage& package);
    // Run by the controller once the view is made.
    virtual void InitColumns() = 0;
    void HideDestItemColumn();
    void HideFieldsColumn();
    QTableWidget* Grid() const { return FGrid; }

private:
    QTableWidget* FGrid;
};

class TItemMapDestColumnController : public TDataConvertController {
    QUORLANE_CLASS(TItemMapDestColumnController)
public:
    static constexpr int SourceItemColumn = 1, ResultColumn = 4, RowsColumn = 5, DestItemColumn = 2;

    void SetOptions(TDataConvertModel* options) override;
    // Takes the subclass's view and hides the columns asked for.
    void InitUI(TPartUIPackage* package) override;
    virtual void SourceSetChanged(QObject* sender) = 0;
    virtual void DestSetChanged(QObject* sender) = 0;
    virtual void AfterRun() = 0;

    bool HideDestItem = false;
    bool HideFields = false;

protected:
    virtual std::unique_ptr<TItemMapDestColumnView> MakeView(TItemMapUIPackage& package) = 0;
    TNToNItemMapOptions* FMapOptions = nullptr;
    TItemMapDestColumnView* FDestView = nullptr;
};

// The "Fields" column's configuration.
class TItemMapFieldsConfigColumnController : public TDataConvertController {
    QUORLANE_CLASS(TItemMapFieldsConfigColumnController)
public:
    virtual void RefreshFields() = 0;
};
// The name as the product spells it.
using TItemMapFiledsConfigColumnController = TItemMapFieldsConfigColumnController;

// The file variants the product registers.
class TFileItemMapSourceColumnView : public TItemMapSourceColumnView {
    QUORLANE_CLASS(TFileItemMapSourceColumnView)
public:
    using TItemMapSourceColumnView::TItemMapSourceColumnView;
    void InitColumns() override {}
};

class TFileItemMapSourceColumnController : public TItemMapSourceColumnController {
    QUORLANE_CLASS(TFileItemMapSourceColumnController)
public:
    void InitUI(TPartUIPackage* package) override;
    void LoadItems() override { RefreshItems(); }
    TItemMapUIPackage* ItemMapPackage() const { return FItemMapPackage; }

private:
    TItemMapUIPackage* FItemMapPackage = nullptr;
};

class TFileItemMapDestColumnView : public TItemMapDestColumnView {
    QUORLANE_CLASS(TFileItemMapDestColumnView)
public:
    using TItemMapDestColumnView::TItemMapDestColumnView;
    void InitColumns() override {}
};

// Made with both columns hidden: a file conversion maps items to their own files.
class TFileItemMapDestColumnController : public TItemMapDestColumnController {
    QUORLANE_CLASS(TFileItemMapDestColumnController)
public:
    TFileItemMapDestColumnController() {
        HideDestItem = true;
        HideFields = true;
    }
    void SourceSetChanged(QObject*) override {}
    void DestSetChanged(QObject*) override {}
    void AfterRun() override {}
    TItemMapUIPackage* ItemMapPackage() const { return FItemMapPackage; }

protected:
    std::unique_ptr<TItemMapDestColumnView> MakeView(TItemMapUIPackage& package) override;

private:
    TItemMapUIPackage* FItemMapPackage = nullptr;
};

class TNullItemMapFieldsConfigColumnController : public TItemMapFieldsConfigColumnController {
    QUORLANE_CLASS(TNullItemMapFieldsConfigColumnController)
public:
    void RefreshFields() override {}
};
// The name as the product spells it; the factory's choice for every destination.
using TNullItemMapFiledsConfigColumnController = TNullItemMapFieldsConfigColumnController;
