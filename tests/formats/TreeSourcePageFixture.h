#pragma once
// The fixture of the tree source pages (XML, JSON): a file that a Python
// script writes, with what the script read back from it, and the page made by
// its form class name, bound to fresh options, bundle and controller.
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>
#include <memory>

#include "formats/SourcePageSupport.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UiTestSupport.h"

namespace sourcepage {

template <class TOptions, class TPackage, class TController>
class TTreeSourcePage : public uitest::UiTest {
protected:
    TTreeSourcePage(const char* formClass, const char* optionsClass)
        : FFormClass(QString::fromLatin1(formClass)), FOptionsClass(QString::fromLatin1(optionsClass)) {}

    // Runs the script with the file name File; Expected is the JSON it prints.
    void WriteWithPython(const char* script, const QString& fileName, const char* what) {
        File = Dir.File(fileName);
        Expected = QJsonDocument::fromJson(e2e::Python(QString::fromUtf8(script), {File}).toUtf8()).object();
        ASSERT_FALSE(Expected.isEmpty()) << "python3 did not write " << what;
    }
    void TearDown() override {
        Controller.reset();
        Page.reset();
        uitest::UiTest::TearDown();
    }
    void Build(const QString& setType) {
        Controller.reset();
        Page = TFormClasses::Create(FFormClass);
        Options = NewOptions();
        Options->SetType = setType;
        Package = std::make_unique<TPackage>();
        Package->SetType = setType;
        Package->Bind(Page.get());
        Controller = std::make_unique<TController>();
        Controller->SetOptions(Options.get());
        Controller->Init(Package.get());
        Controller->OnChange = [](QObject*) {};
    }
    std::unique_ptr<TOptions> NewOptions() const { return TRttiUtil::CreateObjectAs<TOptions>(FOptionsClass); }

    QTreeWidgetItem* Top() const { return Package->tvNodes->topLevelItem(0); }
    static QStringList ChildTexts(QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text)
                return node->child(i);
        return nullptr;
    }
    // Chooses the item as the user does: the page reacts to "activated".
    static void Pick(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    testsupport::TempDir Dir;
    QString File;
    QJsonObject Expected;
    std::unique_ptr<QWidget> Page;
    std::unique_ptr<TOptions> Options;
    std::unique_ptr<TPackage> Package;
    std::unique_ptr<TController> Controller;

private:
    QString FFormClass;
    QString FOptionsClass;
};

}  // namespace sourcepage
