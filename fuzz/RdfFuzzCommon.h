/*
 * Puts the input on disk, since the reader loads by file name, then loads it once per size limit
 * with a fresh reader. Each load walks the rows in both modes. An Exception ends only the pass for
 * that limit, so the other limit is still tried.
 */
#pragma once
// Shared body of the RDF fuzz targets: the input as a file of one syntax,
// loaded and read in both data modes, whole and in small pages.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "formats/rdf/URdfFileStruct.h"
#include "fuzz/ReaderFuzzSetup.h"

inline void FuzzRdfFile(const uint8_t* data, size_t size, const char* extension) {
    // One folder serves the whole process; each input overwrites the same file.
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("input.") + QLatin1String(extension));
    {
        // The inner block closes the file, flushing its buffered bytes before Load opens it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (const qint64 limit : {TRdfFileStruct::DefaultLoadWholeLimit, qint64(64)}) {
        TRdfFileStruct::SetLoadWholeLimit(limit);
        try {
            TRdfFileStruct s;
            s.Load(file);
            for (const QString mode : {"S-P-O", "Relational"}) {
                s.SetDataMode(mode);
                if (mode == QLatin1String("Relational"))
                    s.SetClassType(s.ClassTypes().value(0));
                s.GetTotalRows();
                s.OpenPage(20);
                s.OpenAll();
                QStringList values;
                // The cap bounds the time one input can take in each mode.
                for (int i = 0; i < 100000 && s.HasMore(); ++i) {
                    s.ReadRowValues(values);
                    s.Next();
                }
                s.Close();
            }
        } catch (const Exception&) {
        }
    }
    // The limit is static and outlives the reader, so the default is put back.
    TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit);
}
