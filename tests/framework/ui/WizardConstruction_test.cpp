/*
 * Checks in which order a convert wizard builds itself, and that its parts come from the factory
 * installed in the global SessionObjectFactory. A recording wizard writes down its state at each
 * building hook, and a recording factory writes down the operations it is asked for; the tests
 * compare these notes and look into the finished window. Constructors build no pages: that happens
 * in AfterConstruction, which has to follow. The factory scope must be made before the wizard and
 * outlive it. The last test repeats the many-to-many case with the product's factory, as the
 * contrast to the overriding one.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTableWidget>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UItemMapColumns.h"
#include "framework/ui/UNItemWizards.h"
#include "framework/ui/UWizardFrame.h"
#include "support/ConvertTypes.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// A one-to-one wizard that notes each step of its building with what is
// there by then: pages, UI package, session, controllers and steps.
class TRecordingWizard : public T1To1Wizard {
    QUORLANE_CLASS(TRecordingWizard)
public:
    using T1To1Wizard::T1To1Wizard;
    // One line for each hook, in the order of the calls; still empty after the constructor.
    QStringList Calls;

protected:
    // Noted before the base class acts, so the line tells what the step finds and not what it
    // leaves: the page count here is 0, although the step adds the source page.
    void AddSourcePages() override {
        Note("AddSourcePages");
        T1To1Wizard::AddSourcePages();
    }
    // The base version is not called, so this wizard gets no page between target and summary. The
    // count of 4 pages in the test relies on that.
    void AddMiddlePages() override { Note("AddMiddlePages"); }
    void BeforeBindParts() override { Note("BeforeBindParts"); }
    void BindParts() override {
        Note("BindParts");
        T1To1Wizard::BindParts();
    }
    void AfterSessionCreated() override {
        Note("AfterSessionCreated");
        // The session holds the options the wizard was made with, which the program reads meanwhile.
        EXPECT_EQ(FSession->ConvertTypeOptions(), CurrentConvertTypeOptions());
    }
    // Noted before the base class fills the list, which is why the expected line still says 0
    // steps.
    void FillSteps() override {
        Note("FillSteps");
        T1To1Wizard::FillSteps();
    }

private:
    // Writes the step and the state as one line, such as "AddMiddlePages: pages 2, package no,
    // session no, view no, steps 0". The test compares whole lines, so a change of wording here
    // has to be made there too.
    void Note(const char* step) {
        auto yes = [](bool there) { return there ? QStringLiteral("yes") : QStringLiteral("no"); };
        Calls << QLatin1String(step) + QStringLiteral(": pages ") + QString::number(FFrame->PageCount()) +
                     QStringLiteral(", package ") + yes(FPackage != nullptr) + QStringLiteral(", session ") +
                     yes(FSession != nullptr) + QStringLiteral(", view ") + yes(FView != nullptr) +
                     QStringLiteral(", steps ") + QString::number(Steps().size());
    }
};

// The file column map under another class name.
class TOtherFieldMapController : public TFileColumnMapController {
    // The behaviour is that of the base class; the name alone differs, and the test reads it
    // through ClassName() to see whose controller the wizard uses.
    QUORLANE_CLASS(TOtherFieldMapController)
};

// The product's factory with some of its operations replaced, noting every
// window-side operation asked of it.
class TOverridingFactory : public TQuorlaneSessionObjectFactory {
    QUORLANE_CLASS(TOverridingFactory)
public:
    // The operations are const and still have to note themselves, hence mutable. The list grows
    // over all wizards made with this factory until a test clears it.
    mutable QStringList Asked;

    std::unique_ptr<TObject> NewWizard(const TConvertTypeOptions& options) const override {
        Asked << QStringLiteral("NewWizard");
        // Other kinds of conversion get the product's wizard; in the tests that is the one from
        // CsvSet to TsvSet.
        if (!options.Is1To1())
            return TQuorlaneSessionObjectFactory::NewWizard(options);
        auto wizard = std::make_unique<TRecordingWizard>(options);
        // The wizard is handed out fully built. The test counts exactly 6 recorded steps, so a
        // second AfterConstruction by the caller would show.
        wizard->AfterConstruction();
        return wizard;
    }
    // The summary page with the preview grid, which the product gives only to tables.
    std::unique_ptr<QObject> NewDialog(const QString& itemType, const QString& kind) const override {
        // The note keeps the type that was asked for, while the product may be asked for another:
        // a request for Tsv/Summary is noted as such but answered with the Table summary. Other
        // kinds pass through unchanged.
        Asked << QStringLiteral("NewDialog ") + itemType + u'/' + kind;
        return TQuorlaneSessionObjectFactory::NewDialog(
            kind == QStringLiteral("Summary") ? QStringLiteral("Table") : itemType, kind);
    }
    // The product is not asked at all here, and the options play no part in the choice.
    std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions&) const override {
        Asked << QStringLiteral("NewFieldMapController");
        auto controller = std::make_unique<TOtherFieldMapController>();
        controller->AfterConstruction();
        return controller;
    }
    // The item map shows its "Destination Item" column, which the product hides.
    std::unique_ptr<TObject> NewItemMapDestColumnController(const QString& typeName) const override {
        Asked << QStringLiteral("NewItemMapDestColumnController ") + typeName;
        // The product's controller is kept and one setting changed. The checked cast gives access
        // to HideDestItem, which has to be set before the controller is returned and put to use.
        auto controller = TRttiUtil::CheckedCast<TItemMapDestColumnController>(
            TQuorlaneSessionObjectFactory::NewItemMapDestColumnController(typeName));
        controller->HideDestItem = false;
        return controller;
    }
    // In this and the similar operations below, the product's object is an argument of Note and so
    // is made first; its name enters the list afterwards. An operation called during that making
    // would thus stand before its caller, which does no harm as the tests ask only whether a name
    // is present.
    std::unique_ptr<TObject> NewItemMapSourceColumnController(const QString& typeName) const override {
        return Note(QStringLiteral("NewItemMapSourceColumnController "), typeName,
                    TQuorlaneSessionObjectFactory::NewItemMapSourceColumnController(typeName));
    }
    // The item map's operations get the name of the whole set, such as "TsvSet".
    std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController(const QString& typeName) const override {
        return Note(QStringLiteral("NewItemMapFieldsConfigColumnController "), typeName,
                    TQuorlaneSessionObjectFactory::NewItemMapFieldsConfigColumnController(typeName));
    }
    std::unique_ptr<TObject> NewSourceUIPackage(const QString& typeName) const override {
        return Note(QStringLiteral("NewSourceUIPackage "), typeName,
                    TQuorlaneSessionObjectFactory::NewSourceUIPackage(typeName));
    }
    std::unique_ptr<TObject> NewSourceController(const QString& typeName) const override {
        return Note(QStringLiteral("NewSourceController "), typeName,
                    TQuorlaneSessionObjectFactory::NewSourceController(typeName));
    }
    // Here the name is that of a single item: a wizard from CsvSet asks for "Csv".
    std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const QString& typeName) const override {
        return Note(QStringLiteral("NewSourceSetChoiceUIPackage "), typeName,
                    TQuorlaneSessionObjectFactory::NewSourceSetChoiceUIPackage(typeName));
    }
    std::unique_ptr<TObject> NewSourceSetChoiceController(const QString& typeName) const override {
        return Note(QStringLiteral("NewSourceSetChoiceController "), typeName,
                    TQuorlaneSessionObjectFactory::NewSourceSetChoiceController(typeName));
    }
    std::unique_ptr<TObject> NewDestUIPackage(const QString& typeName) const override {
        return Note(QStringLiteral("NewDestUIPackage "), typeName,
                    TQuorlaneSessionObjectFactory::NewDestUIPackage(typeName));
    }
    std::unique_ptr<TObject> NewDestController(const QString& typeName) const override {
        return Note(QStringLiteral("NewDestController "), typeName,
                    TQuorlaneSessionObjectFactory::NewDestController(typeName));
    }
    // Asked with the destination's type: a wizard from Csv to Tsv asks for "Tsv".
    std::unique_ptr<TObject> NewFileExportUIPackage(const QString& typeName) const override {
        return Note(QStringLiteral("NewFileExportUIPackage "), typeName,
                    TQuorlaneSessionObjectFactory::NewFileExportUIPackage(typeName));
    }
    std::unique_ptr<TObject> NewFileExportController(const QString& typeName) const override {
        return Note(QStringLiteral("NewFileExportController "), typeName,
                    TQuorlaneSessionObjectFactory::NewFileExportController(typeName));
    }
    // As with the source's set, the single item's name arrives: "Tsv" for a destination of TsvSet.
    std::unique_ptr<TObject> NewDestSetContainUIPackage(const QString& typeName) const override {
        return Note(QStringLiteral("NewDestSetContainUIPackage "), typeName,
                    TQuorlaneSessionObjectFactory::NewDestSetContainUIPackage(typeName));
    }
    std::unique_ptr<TObject> NewDestSetContainController(const QString& typeName) const override {
        return Note(QStringLiteral("NewDestSetContainController "), typeName,
                    TQuorlaneSessionObjectFactory::NewDestSetContainController(typeName));
    }
    // There is no type name to add, so the operation is noted directly and before the product is
    // called.
    std::unique_ptr<TObject> NewViewConfiguration(TConvertSession* session, TObject* package) const override {
        Asked << QStringLiteral("NewViewConfiguration");
        return TQuorlaneSessionObjectFactory::NewViewConfiguration(session, package);
    }

private:
    // Passes the object through, with its ownership, after noting the call. The operation's text
    // ends with a space, so "NewDestController " and "Tsv" join to "NewDestController Tsv", the
    // form the tests look for.
    std::unique_ptr<TObject> Note(const QString& operation, const QString& typeName,
                                  std::unique_ptr<TObject> object) const {
        Asked << operation + typeName;
        return object;
    }
};

// The overriding factory as the program's one for a test.
class TOverridingFactoryScope {
public:
    // The factory in use is remembered before it is replaced, and the new one is completed before
    // the program can reach it.
    TOverridingFactoryScope() : FSaved(SessionObjectFactory) {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    // The body runs before the members are destroyed, so the global pointer no longer refers to
    // Factory when that goes away.
    ~TOverridingFactoryScope() { SessionObjectFactory = FSaved; }
    TOverridingFactory Factory;

private:
    // Not owned, only put back. Nested scopes therefore have to end in the reverse order of their
    // making.
    TSessionObjectFactory* FSaved;
};

}  // namespace

// The wizard is built in the frame's order: the pages (source pages, the
// destination page, the middle pages, summary and convert), the UI package
// around the binding, the session, the controllers, and the steps last, which
// every page then shows.
TEST(WizardConstruction, BuildsInTheFramesOrder) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    TRecordingWizard wizard(*testsupport::FileTypes("Csv", "Tsv"));
    // A virtual call from a base constructor would not reach this class's hooks, so the building
    // waits for AfterConstruction.
    EXPECT_TRUE(wizard.Calls.isEmpty());
    wizard.AfterConstruction();
    // Comparing the whole list also shows that no noted step runs twice. The pages grow from 0 to
    // 2 with source and target, then to 4 with summary and convert. The package is there before
    // the parts are bound, the session after it, and the view between AfterSessionCreated and
    // FillSteps.
    EXPECT_EQ(wizard.Calls, (QStringList{
                                "AddSourcePages: pages 0, package no, session no, view no, steps 0",
                                "AddMiddlePages: pages 2, package no, session no, view no, steps 0",
                                "BeforeBindParts: pages 4, package yes, session no, view no, steps 0",
                                "BindParts: pages 4, package yes, session no, view no, steps 0",
                                "AfterSessionCreated: pages 4, package yes, session yes, view no, steps 0",
                                "FillSteps: pages 4, package yes, session yes, view yes, steps 0",
                            }));
    TWizardFrame& frame = wizard.Frame();
    EXPECT_EQ(frame.StepNames(), (QStringList{"Source", "Target", "Summary", "Convert"}));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Source"));
    // An assertion, since item(0) on the next line would be null in an empty list.
    ASSERT_EQ(frame.wimg1->count(), 4);
    EXPECT_TRUE(frame.wimg1->item(0)->font().bold());
    EXPECT_EQ(frame.lblComment->text(), QStringLiteral("Open Source"));
}

// A subclass of the factory that answers some operations otherwise changes what
// the window builds: the wizard, the summary page, the field map controller
// and the item map's columns; every page area comes through the factory's
// operation of its role.
TEST(WizardConstruction, FactoryOperationsBuildTheWindow) {
    TUiTestScope scope;
    TOverridingFactoryScope factory;
    // The lambda runs at once and returns a copy of the notes, which stays valid after the list is
    // cleared below. Its block also destroys the first wizard before the second is made. As it
    // returns a value, it can use EXPECT but not ASSERT, so the cast result is tested again before
    // use.
    const QStringList asked1To1 = [&] {
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*testsupport::FileTypes("Csv", "Tsv"));
        auto* recording = dynamic_cast<TRecordingWizard*>(wizard.get());
        EXPECT_NE(recording, nullptr);
        EXPECT_EQ(recording ? recording->Calls.size() : 0, 6);
        EXPECT_EQ(wizard->ViewConfiguration().FieldMapController()->ClassName(),
                  QStringLiteral("TOtherFieldMapController"));
        EXPECT_NE(wizard->Frame().Page(T1To1Wizard::SummaryIndex)->findChild<QTableWidget*>("grdPreview"), nullptr);
        return factory.Factory.Asked;
    }();
    // Only presence is checked, so neither the order of the operations nor further ones make the
    // test fail.
    for (const char* op :
         {"NewWizard", "NewDialog Csv/Source", "NewDialog Tsv/Dest", "NewDialog Tsv/Summary", "NewDialog Csv/Convert",
          "NewSourceUIPackage Csv", "NewDestUIPackage Tsv", "NewSourceController Csv", "NewDestController Tsv",
          "NewFileExportUIPackage Tsv", "NewFileExportController Tsv", "NewFieldMapController", "NewViewConfiguration"})
        EXPECT_TRUE(asked1To1.contains(QLatin1String(op))) << op << "\n" << asked1To1.join('\n').toStdString();

    // Without this, notes of the first wizard could satisfy the second check: "NewSourceUIPackage
    // Csv" is expected in both.
    factory.Factory.Asked.clear();
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*testsupport::FileTypes("CsvSet", "TsvSet"));
    // A cast to a reference throws if the wizard is of another class, so no null check is needed.
    auto& nToN = dynamic_cast<TNToNWizard&>(*wizard);
    auto* grid = nToN.Frame().Page(nToN.MapIndex())->findChild<QTableWidget*>("grdTables");
    ASSERT_NE(grid, nullptr);
    // Visible because the factory set HideDestItem to false on the controller it returned.
    EXPECT_FALSE(grid->isColumnHidden(TItemMapDestColumnController::DestItemColumn));
    for (const char* op : {"NewSourceSetChoiceUIPackage Csv", "NewSourceSetChoiceController Csv",
                           "NewSourceUIPackage Csv", "NewSourceController Csv", "NewDestSetContainUIPackage Tsv",
                           "NewDestSetContainController Tsv", "NewItemMapSourceColumnController CsvSet",
                           "NewItemMapDestColumnController TsvSet", "NewItemMapFieldsConfigColumnController TsvSet"})
        EXPECT_TRUE(factory.Factory.Asked.contains(QLatin1String(op)))
            << op << "\n"
            << factory.Factory.Asked.join('\n').toStdString();
}

// The product's own item map hides the "Destination Item" column: the
// difference above is the factory's.
TEST(WizardConstruction, ProductItemMapHidesTheDestinationItem) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*testsupport::FileTypes("CsvSet", "TsvSet"));
    auto& nToN = dynamic_cast<TNToNWizard&>(*wizard);
    auto* grid = nToN.Frame().Page(nToN.MapIndex())->findChild<QTableWidget*>("grdTables");
    ASSERT_NE(grid, nullptr);
    // The same types and the same lookup as in the test before, with the opposite result; together
    // they show that the overriding factory makes the column visible.
    EXPECT_TRUE(grid->isColumnHidden(TItemMapDestColumnController::DestItemColumn));
    // Here a null result is the expected one: the summary page was not exchanged for that of a
    // table, so it has no preview grid.
    EXPECT_EQ(wizard->Frame().Page(wizard->SummaryIndex())->findChild<QTableWidget*>("grdPreview"), nullptr);
}
