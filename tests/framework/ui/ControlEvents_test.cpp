/*
 * Runs one script over a table of widget kinds to pin down when a hooked event reaches its
 * handler. Cases() supplies, per kind, a factory, a change made through the widget's own setter, a
 * change made by simulated keys or mouse, and the number of calls the setter should cause. The
 * first test hooks the event on a view, applies both changes, then repeats them with events
 * disabled. The second covers hooking an event name that is refused.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "common/src/base/UException.h"
#include "framework/ui/UDataConvertView.h"
#include "UiTestSupport.h"

namespace {

// One control kind: how to make it, change it from code and change it as a person.
struct ControlCase {
    const char* name;
    const char* event;
    std::function<QWidget*(QWidget*)> make;
    std::function<void(QWidget*)> byCode;
    std::function<void(QWidget*)> byUser;
    int firesByCode;  // programmatic changes fire as the design assumes
};

// The first item added to an empty combo box becomes current, so both kinds start at index 0 with
// one row below to move down to.
QComboBox* Combo(QWidget* parent, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    combo->addItems({QStringLiteral("All"), QStringLiteral("Part")});
    return combo;
}

// A plain combo box expects 0 although setCurrentIndex(1) does change its index, while setEditText
// on an editable one expects 1. The button expects 0 because a new caption is no click. The casts
// rely on make in the same entry returning that class.
std::vector<ControlCase> Cases() {
    return {
        {"line edit", "OnChange", [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w) { static_cast<QLineEdit*>(w)->setText(QStringLiteral("x")); },
         [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("y")); }, 1},
        {"combo box", "OnChange", [](QWidget* p) { return Combo(p, false); },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, 0},
        {"editable combo box", "OnChange", [](QWidget* p) { return Combo(p, true); },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setEditText(QStringLiteral("TAB")); },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, 1},
        {"check box", "OnClick", [](QWidget* p) { return new QCheckBox(QStringLiteral("Header"), p); },
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); },
         [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, 1},
        {"spin box", "OnChange",
         [](QWidget* p) {
             auto* spin = new QSpinBox(p);
             spin->setRange(0, 100);
             return spin;
         },
         [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(7); }, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); },
         1},
        {"memo", "OnChange", [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText(QStringLiteral("x")); },
         [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("y")); }, 1},
        {"button", "OnClick", [](QWidget* p) { return new QPushButton(QStringLiteral("Go"), p); },
         [](QWidget* w) { static_cast<QPushButton*>(w)->setText(QStringLiteral("Went")); },
         [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, 0},
    };
}

class ControlEvents : public uitest::UiTest {};

}  // namespace

// Every control kind fires once for a person's change, as decided for changes from
// code, and never while its event is suspended.
TEST_F(ControlEvents, EveryKindFiresAsDecided) {
    for (const ControlCase& c : Cases()) {
        QWidget form;
        QWidget* control = c.make(&form);
        control->setObjectName(QStringLiteral("ctl"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Declared after form, so it is destroyed first, while the control it hooks still exists.
        TDataConvertView view;
        int fired = 0;
        QObject* sender = nullptr;
        view.SetEvent(control, QString::fromLatin1(c.event), [&](QObject* s) {
            ++fired;
            sender = s;
        });
        view.RegisterEvent(control, QString::fromLatin1(c.event));

        c.byCode(control);
        EXPECT_EQ(fired, c.firesByCode) << c.name << " from code";
        // A plain combo box now stands on its last row, where Key_Down could change nothing; index
        // 0 gives it a row to move to. The count is cleared only afterwards, so calls caused by
        // this reset do not count.
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(0);
        fired = 0;
        control->setFocus();
        c.byUser(control);
        EXPECT_EQ(fired, 1) << c.name << " by a person";
        EXPECT_EQ(sender, control) << c.name;

        fired = 0;
        view.DisableEvents();
        // For the spin box the value goes from 8 back to 7 and up to 8 again, yet the count must
        // stay 0.
        c.byCode(control);
        c.byUser(control);
        EXPECT_EQ(fired, 0) << c.name << " while suspended";
        view.EnableEvents();
    }
}

// An event name no control kind has is refused when it is hooked.
TEST_F(ControlEvents, UnknownEventIsRefused) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edtName"));
    TDataConvertView view;
    // The refusal must come from SetEvent itself; RegisterEvent is not reached.
    EXPECT_THROW(view.SetEvent(edit, QStringLiteral("OnDblClick"), [](QObject*) {}), Exception);
}
