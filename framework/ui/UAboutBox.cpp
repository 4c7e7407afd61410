#include "framework/ui/UAboutBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSysInfo>

#include "framework/core/UVersionUtil.h"
#include "framework/ui/UHyperLink.h"
#include "framework/ui/UModal.h"
#include "platform/UOsInfo.h"

// This is the architecture of the build, not of the machine: an x86_64 build run through
// translation on an arm64 machine still gives "x86_64".
QString ProgramArchitecture() { return QSysInfo::buildCpuArchitecture(); }

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent) {
    SetMask(QStringLiteral("Version %s.%s (Release %s Build %s)"));
}

void TVersionLabel::SetFileName(const QString& fileName) {
    // Names that differ only in case count as the same file, and the caption isn't read again.
    if (fileName.compare(FFileName, Qt::CaseInsensitive) == 0)
        return;
    FFileName = fileName;
    UpdateCaption();
}

void TVersionLabel::SetMask(const QString& mask) {
    if (mask == Mask())
        return;
    FMask = mask;
    UpdateCaption();
}

void TVersionLabel::UpdateCaption() {
    const auto parts = SplitVersion(FileVersionString(FileName()));
    QString text = Mask();
    for (const QString& part : parts) {
        // Each part takes the first "%s" still left, so the parts fill the mask from left to
        // right: 3, 1, 0 and 25 give "Version 3.1 (Release 0 Build 25)". Parts beyond the last
        // place are dropped, and places without a part stay in the text.
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, part);
    }
    setText(text);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setBold(true);
    // A 10-point font becomes 13 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    ProductName->setFont(big);
    VersionLabel1 = new TVersionLabel(this);
    VersionLabel1->setObjectName(QStringLiteral("VersionLabel1"));
    Copyright = new QLabel(this);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Comments = new QLabel(this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    HyperType = new QLabel(QStringLiteral("Support:"), this);
    HyperType->setObjectName(QStringLiteral("HyperType"));
    HyperLink1 = new THyperLink(this);
    HyperLink1->setObjectName(QStringLiteral("HyperLink1"));
    // Shown only with a link to follow.
    HyperType->hide();
    HyperLink1->hide();
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The icon takes column 0 beside the first three rows; the texts span columns 1 and 2, which
    // only the link row splits into caption and link.
    grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(VersionLabel1, 1, 1, 1, 2);
    grid->addWidget(Copyright, 2, 1, 1, 2);
    grid->addWidget(Comments, 3, 1, 1, 2);
    grid->addWidget(HyperType, 4, 1);
    grid->addWidget(HyperLink1, 4, 2);
    grid->addWidget(OKButton, 5, 2, Qt::AlignRight);
    setMinimumWidth(380);
}

void TAboutBox::HyperLink1Click() {
    const QString link = HyperLink1->text();
    // The caption decides how the link opens, and it has to match exactly, colon included.
    // "Homepage:" opens the text as it stands, "Support:" puts "mailto:" before it, and with
    // another caption a click does nothing.
    if (HyperType->text() == QLatin1String("Homepage:"))
        THyperLink::OpenUrl(this, link);
    else if (HyperType->text() == QLatin1String("Support:"))
        THyperLink::OpenUrl(this, QStringLiteral("mailto:") + link);
}

bool TAboutBoxDialog::Execute(QWidget* parent) {
    TAboutBox box(parent);
    box.ProductName->setText(ProductName + QStringLiteral(" (") + ProgramArchitecture() + u')');
    box.Copyright->setText(Copyright);
    box.Comments->setText(Comments);
    box.HyperType->setText(HyperType);
    box.HyperLink1->setText(URL);
    // No link: no line that ends in a caption.
    box.HyperType->setVisible(!URL.isEmpty());
    box.HyperLink1->setVisible(!URL.isEmpty());
    // The link opens through the box's rule (a web page or a mail address).
    box.HyperLink1->OnClick = [&box] { box.HyperLink1Click(); };
    // The version shown is that of the running program's own file.
    box.VersionLabel1->SetFileName(OsInfo::ExecutablePath());
    // The box lives on the stack, so the click handler's reference to it holds for as long as the
    // modal call runs.
    ExecModal(box);
    return true;
}
