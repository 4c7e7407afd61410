#pragma once
#include <QList>
#include <QStringList>

class QTableWidget;
class TDataReader;

// The preview grids of the source pages: row 0 the column names, column 0 the
// record numbers; a column grows with its texts up to 300 pixels.
namespace PreviewGrid {

constexpr int MaxValueLength = 600;
constexpr int MaxWidth = 300;

// For an open reader before its first record.
void FillGridFromReader(QTableWidget* grid, TDataReader& reader, int rowLimit);
void FillGridFromRows(QTableWidget* grid, const QStringList& names, const QList<QStringList>& rows, int rowLimit);

}  // namespace PreviewGrid
