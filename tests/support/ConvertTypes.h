#pragma once
// The convert types of the session tests.
#include <QString>
#include <memory>

#include "framework/model/UConvertTypeOptions.h"

namespace testsupport {

// The convert types of a file-to-file conversion between two type names.
inline std::unique_ptr<TConvertTypeOptions> FileTypes(const QString& source, const QString& dest) {
    auto options = std::make_unique<TConvertTypeOptions>();
    options->ConvertType = QStringLiteral("FileToFile");
    options->SourceType = source;
    options->DestType = dest;
    return options;
}

}  // namespace testsupport
