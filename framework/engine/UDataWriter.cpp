/*
 * Builds a writer's description from its class name and description text.
 */
#include "framework/engine/UDataWriter.h"

QString TDataWriter::GetDescription() const {
    return QStringLiteral("DataWriter class ") + ClassName() + QStringLiteral("\r\n Desc: ") + GetDescriptionText();
}
