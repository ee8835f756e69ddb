// Where the rows of the long tables that QUERY_TABLE blocks wrote stand in a report's bytes, so
// that the page engine can lay such a table out a band of rows at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// A table written as a block writes it: "<table ...>", its captions (cells before the first
// row), then rows of one cell a column, each "<tr>" and per column the same cell opener, a value
// without markup and "</td>", then "</tr>", and "</table>" right after the last row. A value with
// markup, a span or a row of another shape makes the table one that is laid out whole, and so
// does a table without captions that no QUERY_TABLE tag stands before: its first row is its
// caption row.
struct BlockTableRows
{
    std::size_t contentStart = 0;  // right after the start tag: where its captions begin
    std::size_t firstRow = 0;      // the first "<tr>"
    std::size_t end = 0;           // the "</table>" after the last row
    std::size_t columns = 0;
    std::size_t rows = 0;
    bool captions = false;  // cells stand before the first row
    bool fromBlock = false;  // a QUERY_TABLE tag stands right before it

    // The byte where the row (0 <= row <= rows) starts; rows gives end.
    std::size_t RowStart(std::string_view report, std::size_t row) const;

    // Every kRowStride-th row's start, from row 0; the rows between are found from them.
    static constexpr std::size_t kRowStride = 16;
    std::vector<std::size_t> strideStarts;
};

// The block tables of report with at least leastRows rows, in document order. passed, when
// given, is told now and then a place before which the search looks at nothing any more.
std::vector<BlockTableRows> FindBlockTableRows(std::string_view report, std::size_t leastRows,
                                               const std::function<void(std::size_t)>& passed = {});
