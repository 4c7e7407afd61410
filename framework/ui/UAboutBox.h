#pragma once
#include <QDialog>
#include <QLabel>

class THyperLink;
class QPushButton;

// A label showing a file's version through a mask of four "%s" places.
class TVersionLabel : public QLabel {
public:
    explicit TVersionLabel(QWidget* parent = nullptr);
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName);
    const QString& Mask() const { return FMask; }
    void SetMask(const QString& mask);
    void UpdateCaption();

private:
    QString FFileName;
    QString FMask;
};

// The about box's form.
class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    void HyperLink1Click();

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    TVersionLabel* VersionLabel1 = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* HyperType = nullptr;
    THyperLink* HyperLink1 = nullptr;
    QPushButton* OKButton = nullptr;
};

// Opens the about box with its texts.
class TAboutBoxDialog {
public:
    QString ProductName;
    QString Copyright;
    QString Comments;
    QString HyperType;
    QString URL;
    // Shows the box modally; always true.
    bool Execute(QWidget* parent = nullptr);
};

// The architecture the program was built for ("x86_64", "arm64", ...).
QString ProgramArchitecture();
