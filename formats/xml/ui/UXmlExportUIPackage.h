#pragma once
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLineEdit;

// The controls of the XML part of a destination page: the node type, and on
// the single-file page the root and record element names.
class TXmlExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TXmlExportUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbFieldNodeType = nullptr;
    QLineEdit* edtRootName = nullptr;    // optional
    QLineEdit* edtRecordName = nullptr;  // optional
};
