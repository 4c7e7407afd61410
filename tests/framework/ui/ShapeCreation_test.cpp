/*
 * Pins down which UI bundles and controllers the session object factory makes for a pairing of
 * source and destination types. A table of creation operations is run over single and set types
 * and the class names are compared in table order; a single source with a destination set has to
 * raise an error that names the operation. Other tests cover creations that depend on the
 * destination alone, the base and product versions of the field map controller, the log line of a
 * new wizard and the classes of a data-grid source.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UShowDataSourceController.h"
#include "framework/ui/UShowDataSourceUIPackage.h"
#include "UiTestSupport.h"

namespace {

// Class names can be collected in a list and compared in one step. A null object gives "(none)",
// so it shows up as a readable difference and not as a crash.
QString ShapeClassOf(const std::unique_ptr<TObject>& obj) { return obj ? obj->ClassName() : QStringLiteral("(none)"); }

// The message every window-side creation gives for options of no shape.
QString ShapeErrorOf(const char* operation, const TConvertTypeOptions& options) {
    // The tests compare whole messages with this text. For NewDestSetController it begins
    // "TConvertSessionObjectFactory.NewDestSetController Error ConvertTypeOptions: " and ends with
    // the description of the options.
    return QStringLiteral("TConvertSessionObjectFactory.") + QLatin1String(operation) +
           QStringLiteral(" Error ConvertTypeOptions: ") + options.Describe();
}

using TShapeMaker =
    std::function<std::unique_ptr<TObject>(const TConvertSessionObjectFactory&, const TConvertTypeOptions&)>;

// Pairs a creation with the name its error message must carry. The name has to match the method
// letter for letter, or NoShapeNamesTheOperation fails.
struct TShapeOpCase {
    const char* Name;
    // Results are converted to an owning TObject pointer, so creations with different return types
    // fit into one table.
    TShapeMaker Make;
};

// The expected lists in ClassesPerShape follow the order of these rows, so a row added or moved
// here needs the same change in each list. NewItemMapController is left out because it returns
// null for a missing shape, where these raise.
const TShapeOpCase kShapeOps[] = {
    {"NewSourceAreaUIPackage", [](const auto& f, const auto& o) { return f.NewSourceAreaUIPackage(o); }},
    {"NewDestAreaUIPackage", [](const auto& f, const auto& o) { return f.NewDestAreaUIPackage(o); }},
    {"NewSourceSetController", [](const auto& f, const auto& o) { return f.NewSourceSetController(o); }},
    {"NewDestSetController", [](const auto& f, const auto& o) { return f.NewDestSetController(o); }},
    {"NewExecuteUIPackage", [](const auto& f, const auto& o) { return f.NewExecuteUIPackage(o); }},
    {"NewExcuteController", [](const auto& f, const auto& o) { return f.NewExcuteController(o); }},
    {"NewItemMapUIPackage", [](const auto& f, const auto& o) { return f.NewItemMapUIPackage(o); }},
};

class ShapeCreation : public uitest::UiTest {
protected:
    uitest::TProductFactory Factory;
};

}  // namespace

// Each shape gets its own bundles and controllers, created by name.
TEST_F(ShapeCreation, ClassesPerShape) {
    struct TCase {
        const char* Source;
        const char* Dest;
        QStringList Classes;  // in the order of kShapeOps, the item map controller, the convert UI package
    };
    // The rows are one to one, many to one and many to many. A set on the source side alone
    // already changes the source and execute classes; a real item map and the batch package appear
    // only when both sides are sets.
    const TCase cases[] = {
        {"Csv",
         "Tsv",
         {"TTxtSourceUIPackage", "TFileDestUIPackage", "T1ItemSourceSetController", "T1ItemDestSetController",
          "TConvertExecuteUIPackage", "TConvertSessionExecuteController", "TNullItemMapUIPackage",
          "TNullItemMapController", "TConvertUIPackage"}},
        {"CsvSet",
         "Tsv",
         {"TNItemSourceSetUIPackage", "TFileDestUIPackage", "TNItemSourceSetController", "T1ItemDestSetController",
          "TNItemConvertExecuteUIPackage", "TNItemConvertSessionExecuteController", "TNullItemMapUIPackage",
          "TNullItemMapController", "TConvertUIPackage"}},
        {"CsvSet",
         "TsvSet",
         {"TNItemSourceSetUIPackage", "TNItemDestSetUIPackage", "TNItemSourceSetController", "TNItemDestSetController",
          "TNItemConvertExecuteUIPackage", "TNItemConvertSessionExecuteController", "TItemMapUIPackage",
          "TNToNItemMapController", "TBatchConvertUIPackage"}},
    };
    const TConvertSessionObjectFactory& f = Factory.Factory;
    for (const TCase& c : cases) {
        const auto options = uitest::FileTypes(QLatin1String(c.Source), QLatin1String(c.Dest));
        QStringList classes;
        for (const TShapeOpCase& op : kShapeOps)
            classes << ShapeClassOf(op.Make(f, *options));
        // The last two names in each list come from these calls outside the table. NewUIPackage
        // takes its options by pointer and so does not fit the signature of TShapeMaker.
        classes << ShapeClassOf(f.NewItemMapController(*options));
        classes << ShapeClassOf(f.NewUIPackage(options.get()));
        EXPECT_EQ(classes, c.Classes) << c.Source << " to " << c.Dest;
    }
}

// Preview and field map bundles follow the destination type.
TEST_F(ShapeCreation, ClassesPerDestinationType) {
    const TConvertSessionObjectFactory& f = Factory.Factory;
    struct TCase {
        const char* Dest;
        const char* Preview;
        const char* PreviewController;
        const char* FieldMap;
    };
    // Only Table has a real preview. Tsv goes without one but still gets a field map, while both
    // database sets get the plain TPartUIPackage for preview and field map alike.
    const TCase cases[] = {
        {"Table", "TGridPreviewUIPackage", "TGridPreviewController", "TFieldMapUIPackage"},
        {"TableSet", "TPartUIPackage", "TNullPreviewController", "TPartUIPackage"},
        {"MongoCollectionSet", "TPartUIPackage", "TNullPreviewController", "TPartUIPackage"},
        {"Tsv", "TPartUIPackage", "TNullPreviewController", "TFieldMapUIPackage"},
    };
    for (const TCase& c : cases) {
        const QString dest = QLatin1String(c.Dest);
        EXPECT_EQ(ShapeClassOf(f.NewPreviewUIPackage(dest)), QLatin1String(c.Preview)) << c.Dest;
        EXPECT_EQ(ShapeClassOf(f.NewPreviewController(dest)), QLatin1String(c.PreviewController)) << c.Dest;
        EXPECT_EQ(ShapeClassOf(f.NewFieldMapUIPackage(dest)), QLatin1String(c.FieldMap)) << c.Dest;
    }
}

// The field map controller: the base's table gives the empty one to the
// database sets and refuses the others, naming the options; the product's
// factory gives the file column map to every destination.
TEST_F(ShapeCreation, FieldMapControllerPerDestinationType) {
    const TQuorlaneSessionObjectFactory& f = Factory.Factory;
    struct TCase {
        const char* Dest;
        const char* Base;  // null: the base raises
    };
    const TCase cases[] = {{"Table", nullptr},
                           {"TableSet", "TNullFieldMapController"},
                           {"MongoCollectionSet", "TNullFieldMapController"},
                           {"Tsv", nullptr},
                           {"TsvSet", nullptr}};
    for (const TCase& c : cases) {
        const auto options = uitest::FileTypes(QStringLiteral("Csv"), QLatin1String(c.Dest));
        // Receives either the class name or the message of the exception, so one comparison below
        // covers both outcomes.
        QString base;
        try {
            // The qualified name switches off virtual dispatch and runs the base version on the
            // product's factory; the unqualified call further down reaches the product's own.
            base = ShapeClassOf(f.TConvertSessionObjectFactory::NewFieldMapController(*options));
        } catch (const Exception& e) {
            base = e.Message();
        }
        EXPECT_EQ(base, c.Base ? QLatin1String(c.Base) : ShapeErrorOf("NewFieldMapController", *options)) << c.Dest;
        EXPECT_EQ(ShapeClassOf(f.NewFieldMapController(*options)), QStringLiteral("TFileColumnMapController"))
            << c.Dest;
    }
}

// A single source with a destination set has no shape: every creation names
// itself and the options; the item map controller is simply absent.
TEST_F(ShapeCreation, NoShapeNamesTheOperation) {
    const auto options = uitest::FileTypes(QStringLiteral("Csv"), QStringLiteral("TsvSet"));
    const TConvertSessionObjectFactory& f = Factory.Factory;
    for (const TShapeOpCase& op : kShapeOps) {
        try {
            op.Make(f, *options);
            // Reached only when the creation returned. ADD_FAILURE does not leave the test, so the
            // remaining operations are still tried.
            ADD_FAILURE() << op.Name << " made an object";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), ShapeErrorOf(op.Name, *options));
        }
    }
    EXPECT_EQ(f.NewItemMapController(*options), nullptr);

    // Built outside the try block because the error is expected from AfterConstruction(), not from
    // the constructor. The source area is the creation named in the message, so it is the first
    // one to fail.
    TConvertUIPackage package(options.get());
    try {
        package.AfterConstruction();
        ADD_FAILURE() << "pages made for no shape";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ShapeErrorOf("NewSourceAreaUIPackage", *options));
    }
}

// The wizard logs its options at debug level before it is made, also when the
// options have no wizard (then it fails with the creation's message).
TEST_F(ShapeCreation, NewWizardLogsItsOptions) {
    TMemoryLogAppender log;
    log.SetLevel(llDebug);
    // The global log gets a pointer to a local object, so it must be detached before the test
    // returns. The exception from the bad options is caught in between so that the detach is still
    // reached.
    TLog::Global()->AddAppender(&log);
    const auto good = uitest::FileTypes(QStringLiteral("CsvSet"), QStringLiteral("Tsv"));
    const auto bad = uitest::FileTypes(QStringLiteral("Csv"), QStringLiteral("TsvSet"));
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*good);
    QString failure;
    try {
        NewConvertWizard(*bad);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    TLog::Global()->DetachAppender(&log);

    EXPECT_NE(wizard, nullptr);
    EXPECT_EQ(failure, ShapeErrorOf("NewSourceAreaUIPackage", *bad));
    // Finding the line for the bad options as well shows that it is written before the creation
    // fails.
    for (const auto* options : {good.get(), bad.get()}) {
        const QString line = QStringLiteral("NewWizard, ConvertTypeOptions, ") + options->Describe();
        EXPECT_TRUE(log.GetText().contains(line)) << line.toStdString() << "\n" << log.GetText().toStdString();
    }
}

// The data-grid source stems are known without any registration of the test's own.
TEST_F(ShapeCreation, ShowDataSourceStemsAreRegistered) {
    auto& f = Factory.Factory;
    f.RegisterSourceClass(QStringLiteral("GridCsv"), QStringLiteral("SourceUIPackage"),
                          QStringLiteral("ShowDataSourceUIPackage"));
    f.RegisterSourceClass(QStringLiteral("GridCsv"), QStringLiteral("SourceController"),
                          QStringLiteral("ShowDataSourceController"));
    for (const char* role : {"SourceUIPackage", "SourceController"}) {
        // The "_Origin" entry takes over whatever class Csv is registered with for the same role,
        // so the grid page is laid over the ordinary Csv page.
        f.RegisterSourceClass(QStringLiteral("GridCsv_Origin"), QLatin1String(role),
                              f.GetSourceTypeClass(QStringLiteral("Csv"), QLatin1String(role)));
        EXPECT_TRUE(f.HasSourceRoleObject(QStringLiteral("GridCsv"), QLatin1String(role))) << role;
    }
    auto package = TRttiUtil::CheckedCast<TShowDataSourceUIPackage>(
        f.NewSourceRoleObject(QStringLiteral("GridCsv"), QStringLiteral("SourceUIPackage")));
    // The package carries the name under which the Csv classes were registered above; looking up
    // "GridCsv" again would lead back to the grid classes.
    EXPECT_EQ(package->TypeName(), QStringLiteral("GridCsv_Origin"));
    auto controller = TRttiUtil::CheckedCast<TShowDataSourceController>(
        f.NewSourceRoleObject(QStringLiteral("GridCsv"), QStringLiteral("SourceController")));
    EXPECT_EQ(controller->TypeName(), QStringLiteral("GridCsv_Origin"));
}
