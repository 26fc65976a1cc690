#pragma once
// The cell grids of motion planning: a table of grids by id (a new grid takes
// the first empty slot), each a rectangle of equal cells that are free (0) or
// forbidden (-1), and the breadth-first search for a path between two cells.
#include <cstddef>
#include <cstdint>
#include <vector>

class CPath;

struct CGrid {
    int32_t left = 0, top = 0;
    int32_t cellWidth = 1, cellHeight = 1;
    int32_t columns = 0, rows = 0;
    // Column by column: cell (i, j) at j + i * rows; positive only during a search.
    std::vector<int32_t> cells;

    bool Contains(int32_t column, int32_t row) const { return column >= 0 && column < columns && row >= 0 && row < rows; }
    int32_t& At(int32_t column, int32_t row) { return cells[size_t(row) + size_t(column) * size_t(rows)]; }
    // The cell range a span of room coordinates covers, clamped to the grid;
    // false when it misses the grid.
    bool ColumnRange(int64_t x1, int64_t x2, int32_t* first, int32_t* last) const;
    bool RowRange(int64_t y1, int64_t y2, int32_t* first, int32_t* last) const;
    // Sets every cell of the ranges.
    void Fill(int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow, int32_t value);
};

// Grids of more cells than this are refused.
constexpr int64_t GRID_MAX_CELLS = int64_t(1) << 24;

// A new grid of free cells and its id; -1 when the counts give more cells
// than a grid may have. Counts below 0 count as 0, cell sizes below 1 as 1.
int32_t Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
// Null for an id outside the table or an empty slot.
CGrid* Grid_Get(int32_t id);
void Grid_Destroy(int32_t id);
void Grid_FreeAll();
// The path from the start point to the goal through free cells (four
// neighbours, eight with diagonals that cut no forbidden corner) into path:
// the start, the centres of the cells between, the goal. False (the path
// untouched) when either point lies outside the grid or in a forbidden cell,
// or no way leads there.
bool Grid_Path(CGrid* grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal);
