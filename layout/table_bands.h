// A long table laid out a band of rows at a time with the column widths of the whole table.
// wxHtml gives each column the width that follows from the least and most widths of its cells
// (the width a cell needs with its lines broken wherever they may break, and with none broken),
// and from nothing else of the rows: gathered over every band, and handed to each band's table
// through a cell that asks for them, they make each band's columns those of the whole table,
// and its rows as tall as they are there.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/html/htmlcell.h>

// The least and most widths of a table's columns, in layout pixels, as wxHtml's table measures
// its cells; a column that no cell reached is 0.
struct ColumnExtents
{
    std::vector<int> least, most;
};

// Adds the cells of table (a wxHtml table, not laid out yet) to extents, column by column, all
// but its last cellsLeftOut. The table is one whose rows have a cell a column, as the blocks
// write them; columns is their count.
void AddColumnExtents(wxHtmlContainerCell& table, std::size_t columns, ColumnExtents& extents,
                      std::size_t cellsLeftOut = 0);

// Gives the first cells of table (one a column: the block's captions) a cell of no height that
// measures as extents ask, so that the table's columns come out as those of the table that
// extents were gathered over. Before the table's first layout.
void AskForColumnExtents(wxHtmlContainerCell& table, std::size_t columns, const ColumnExtents& extents);
