/*
 * Checks the machinery behind views and controllers: finding controls by name, suspending a view's
 * events, casting UI bundles, setting focus, and the controller tree's init, load, save and
 * validate steps. Scripted controllers append "name.step" to one string list shared by the whole
 * tree, so a test compares order and skipped steps as a plain list. Children are linked with Add
 * before Init or a session step runs on the root, and a scripted controller has its view only
 * after Init. Raised errors are compared by message text, and logged ones are read through a
 * temporary appender on the global log.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

using testsupport::ExceptionMessage;

namespace {

// A model that counts its AfterLoad calls.
class TCountingModel : public TConvertMiscOptions {
public:
    int AfterLoads = 0;
    void AfterLoad() override { ++AfterLoads; }
};

class TFlagView : public TDataConvertView {
public:
    bool Valid = true;
    int Asked = 0;
    bool Validate() override {
        ++Asked;
        return Valid;
    }
};

// A controller whose steps a test scripts; it records what ran.
class TScriptedController : public TDataConvertController {
    QUORLANE_CLASS(TScriptedController)
public:
    // The trace is borrowed and must outlive the controller; the tests declare it first.
    explicit TScriptedController(QStringList* trace, QString name) : FTrace(trace), FName(std::move(name)) {}
    // The step is recorded before it can fail, so a trace also names the step that raised.
    void DoLoadSessionOptions() override {
        *FTrace << FName + QStringLiteral(".load");
        if (FailLoad)
            throw Exception(QStringLiteral("disk gone"));
    }
    void DoSaveSessionOptions() override {
        *FTrace << FName + QStringLiteral(".save");
        if (FailSave)
            throw Exception(QStringLiteral("disk full"));
    }
    bool DoValidate() override {
        *FTrace << FName + QStringLiteral(".validate");
        return Valid;
    }
    // The raw pointer is taken before the move, because the unique_ptr is empty once SetView has
    // it. It only lets a test reach the view; ownership has gone to SetView.
    void InitUI(TPartUIPackage*) override {
        if (WithView) {
            auto view = std::make_unique<TFlagView>();
            View = view.get();
            SetView(std::move(view));
        }
    }
    // The base version raises when there are children, so this override initialises them itself.
    // No bundle is passed on: each child gets null.
    void InitUIForSubControllers() override {
        for (TDataConvertController* sub : FSubControllers)
            sub->Init(nullptr);
    }
    void Add(TDataConvertController* sub) { FSubControllers.append(sub); }

    bool FailLoad = false, FailSave = false, Valid = true, WithView = false;
    TFlagView* View = nullptr;

private:
    QStringList* FTrace;
    QString FName;
};

// A controller that keeps the base's InitUIForSubControllers.
class TForgetfulController : public TDataConvertController {
    QUORLANE_CLASS(TForgetfulController)
public:
    void Add(TDataConvertController* sub) { FSubControllers.append(sub); }
};

class TErrorLog {
public:
    TErrorLog() { TLog::Global()->AddAppender(&Lines); }
    // The global log holds the address of a member, so it must be detached before that member is
    // destroyed.
    ~TErrorLog() { TLog::Global()->DetachAppender(&Lines); }
    // Keeps only lines with "Class: " and cuts whatever stands before it, so the expected texts
    // need not know the line's prefix.
    QStringList Errors() const {
        QStringList errors;
        for (const QString& line : Lines.Lines())
            if (line.contains(QStringLiteral("Class: ")))
                errors << line.mid(line.indexOf(QStringLiteral("Class: ")));
        return errors;
    }
    TMemoryLogAppender Lines;
};

class ControllerFrame : public uitest::UiTest {};

}  // namespace

// Lookups by name: exact or without case; a missing control names control and form;
// a control of another class is refused.
TEST_F(ControllerFrame, FindsControlsByNameWithoutCase) {
    QWidget form;
    form.setObjectName(QStringLiteral("TxtSourceDlg"));
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edtDataFile"));
    struct Case {
        const char* name;
        QObject* expected;
    } cases[] = {{"edtDataFile", edit}, {"EDTDATAFILE", edit}, {"edtdatafile", edit}, {"edtOther", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(UIUtil::FindComponentByName(&form, QString::fromLatin1(c.name)), c.expected) << c.name;
    EXPECT_EQ(ExceptionMessage([&] { UIUtil::FindRequiredComponent(&form, QStringLiteral("edtLogFile")); }),
              QStringLiteral("Can not find 'edtLogFile' in 'TxtSourceDlg'"));
    // The control exists but is a QLineEdit, so asking for a QComboBox must raise.
    // ExceptionMessage returns "(no exception)" when nothing was raised, so this check accepts
    // whatever message comes.
    EXPECT_NE(ExceptionMessage([&] { UIUtil::FindRequired<QComboBox>(&form, QStringLiteral("edtDataFile")); }),
              QStringLiteral("(no exception)"));
}

// A bundle of another class names the declared, expected and real class; none passes.
TEST_F(ControllerFrame, BundleCastNamesTheClasses) {
    TConvertMiscUIPackage misc;
    TPartUIPackage* none = nullptr;
    EXPECT_EQ(DeclaredCast<TConvertRowsSelectUIPackage>(none, QStringLiteral("TPartUIPackage")), nullptr);
    EXPECT_EQ(
        ExceptionMessage([&] {
            // The upcast hides the real class from the compiler, so the mismatch can be found only
            // at run time from the object.
            DeclaredCast<TConvertRowsSelectUIPackage>(static_cast<TPartUIPackage*>(&misc),
                                                      QStringLiteral("TPartUIPackage"));
        }),
        QStringLiteral("Cast Error: TPartUIPackage to TConvertRowsSelectUIPackage, Real type: TConvertMiscUIPackage"));
}

// Disabling twice keeps the handler of the first save; enabling restores it.
TEST_F(ControllerFrame, DoubleDisableRestoresTheFirstHandler) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edtName"));
    TDataConvertView view;
    int fired = 0;
    view.SetEvent(edit, QStringLiteral("OnChange"), [&](QObject*) { ++fired; });
    view.RegisterEvent(edit, QStringLiteral("OnChange"));
    view.DisableEvents();
    // A second save at this point would store the already silenced handler, and enabling would
    // then restore nothing: "b" would leave the count at 0.
    view.DisableEvents();
    edit->setText(QStringLiteral("a"));
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(view.EventsDisabled());
    // One enable ends both disables; the calls are not counted.
    view.EnableEvents();
    EXPECT_FALSE(view.EventsDisabled());
    edit->setText(QStringLiteral("b"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(view.EventMap().Count(), 1);
}

// Quietly nests: an inner quiet step leaves the outer suspension alone.
TEST_F(ControllerFrame, QuietWorkNestsInsideASuspension) {
    QWidget form;
    auto* box = new QCheckBox(&form);
    box->setObjectName(QStringLiteral("chkHeader"));
    TDataConvertView view;
    int fired = 0;
    view.SetEvent(box, QStringLiteral("OnClick"), [&](QObject*) { ++fired; });
    view.RegisterEvent(box, QStringLiteral("OnClick"));
    view.Quietly([&] {
        view.Quietly([&] { box->setChecked(true); });
        EXPECT_TRUE(view.EventsDisabled());
        // This change comes after the inner step has ended and would be counted if that end had
        // switched events on. It also leaves the box unchecked, so that setChecked(true) below is
        // a real change.
        box->setChecked(false);
    });
    EXPECT_EQ(fired, 0);
    box->setChecked(true);
    EXPECT_EQ(fired, 1);
}

// DoChange runs the model's AfterLoad only when OnChange is assigned.
TEST_F(ControllerFrame, NoAfterLoadWithoutOnChange) {
    TCountingModel model;
    TDataConvertController controller;
    controller.SetOptions(&model);
    controller.DoChange(nullptr);
    EXPECT_EQ(model.AfterLoads, 0);
    int changes = 0;
    controller.OnChange = [&](QObject*) { ++changes; };
    controller.DoChange(nullptr);
    EXPECT_EQ(model.AfterLoads, 1);
    EXPECT_EQ(changes, 1);
}

// A failure deep in the tree logs one line per level and surfaces as the step's message.
TEST_F(ControllerFrame, FailuresLogOneLinePerLevel) {
    struct Case {
        bool load;
        QString step, message, innermost;
    } cases[] = {
        {true, QStringLiteral("LoadSessionOptions"), QStringLiteral("Can not load session"),
         QStringLiteral("disk gone")},
        {false, QStringLiteral("SaveSessionOptions"), QStringLiteral("Can not save session"),
         QStringLiteral("disk full")},
    };
    for (const Case& c : cases) {
        QStringList trace;
        TScriptedController root(&trace, QStringLiteral("root")), child(&trace, QStringLiteral("child")),
            grandchild(&trace, QStringLiteral("grandchild"));
        root.Add(&child);
        child.Add(&grandchild);
        (c.load ? grandchild.FailLoad : grandchild.FailSave) = true;
        TErrorLog log;
        EXPECT_EQ(ExceptionMessage([&] { c.load ? root.LoadSessionOptions() : root.SaveSessionOptions(); }), c.message);
        const QString prefix = QStringLiteral("Class: TScriptedController.") + c.step + QStringLiteral(", ");
        // Each level logs the error it caught and raises the step's message in its place. For
        // loading, the grandchild logs "disk gone", then the child and the root each log "Can not
        // load session".
        EXPECT_EQ(log.Errors(), (QStringList{prefix + c.innermost, prefix + c.message, prefix + c.message}))
            << c.step.toStdString();
        // Loading goes parent first, saving children first.
        const QStringList expected =
            c.load ? QStringList{"root.load", "child.load", "grandchild.load"} : QStringList{"grandchild.save"};
        // The failed save in the grandchild ends the step before the child or the root saves,
        // hence the single entry.
        EXPECT_EQ(trace, expected);
    }
}

// Validation stops at the first false: the view, then the controller, then the children in order.
TEST_F(ControllerFrame, ValidationShortCircuits) {
    // The view writes nothing to the trace, so an empty trace means its refusal kept the
    // controller from being asked. When first refuses, "second.validate" is missing because later
    // children are skipped.
    struct Case {
        const char* name;
        bool viewValid, rootValid, firstValid;
        bool result;
        QStringList trace;
    } cases[] = {
        {"view refuses", false, true, true, false, {}},
        {"controller refuses", true, false, true, false, {"root.validate"}},
        {"first child refuses", true, true, false, false, {"root.validate", "first.validate"}},
        {"all agree", true, true, true, true, {"root.validate", "first.validate", "second.validate"}},
    };
    for (const Case& c : cases) {
        QStringList trace;
        TScriptedController root(&trace, QStringLiteral("root")), first(&trace, QStringLiteral("first")),
            second(&trace, QStringLiteral("second"));
        // Must be set before Init, which reads it in InitUI; View is null until then.
        root.WithView = true;
        root.Add(&first);
        root.Add(&second);
        root.Init(nullptr);
        root.View->Valid = c.viewValid;
        root.Valid = c.rootValid;
        first.Valid = c.firstValid;
        EXPECT_EQ(root.Validate(), c.result) << c.name;
        EXPECT_EQ(trace, c.trace) << c.name;
    }
}

// A controller with children that keeps the base's InitUIForSubControllers fails at Init.
TEST_F(ControllerFrame, ChildrenNeedTheirOwnInitialisation) {
    TForgetfulController parent;
    TDataConvertController child;
    // Without children the base version is accepted; the same call fails once a child is added,
    // and the message names the derived class.
    EXPECT_EQ(ExceptionMessage([&] { parent.Init(nullptr); }), QStringLiteral("(no exception)"));
    parent.Add(&child);
    EXPECT_EQ(ExceptionMessage([&] { parent.Init(nullptr); }),
              QStringLiteral("Should inherited InitUIForSubControllers for TForgetfulController"));
}

// A user change in a view reaches the model at once and then the parent.
TEST_F(ControllerFrame, ViewChangeSavesThenNotifies) {
    QStringList trace;
    TScriptedController controller(&trace, QStringLiteral("area"));
    controller.WithView = true;
    controller.Init(nullptr);
    controller.OnChange = [&](QObject*) { trace << QStringLiteral("changed"); };
    // Plays the part of a user's edit. The save comes first, so a parent's handler that reads the
    // model finds the new values.
    controller.View->DoChange(nullptr);
    EXPECT_EQ(trace, (QStringList{"area.save", "changed"}));
}

// Focus goes only to a control that is enabled and visible; nothing raises.
TEST_F(ControllerFrame, SetFocusSafelySkipsHiddenAndDisabledControls) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* other = new QLineEdit(&form);
    auto* target = new QLineEdit(&form);
    layout->addWidget(other);
    layout->addWidget(target);
    form.show();
    // A widget reports focus only in the active window, so without this the "shown" case would
    // fail.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct Case {
        const char* name;
        bool visible, enabled, focused;
    } cases[] = {{"hidden", false, true, false}, {"disabled", true, false, false}, {"shown", true, true, true}};
    for (const Case& c : cases) {
        // Moves focus away first, so a focus left from an earlier case cannot pass for a new one.
        other->setFocus();
        target->setVisible(c.visible);
        target->setEnabled(c.enabled);
        UIUtil::SetFocusSafely(target);
        EXPECT_EQ(target->hasFocus(), c.focused) << c.name;
    }
    // A null control is accepted too; an exception here would fail the test.
    UIUtil::SetFocusSafely(nullptr);
}
