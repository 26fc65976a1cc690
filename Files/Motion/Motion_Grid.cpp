/*
 * Keeps the motion-planning grids in a table and finds shortest cell paths through them. A search
 * writes its step counts into the grid's own cells, follows the falling counts back from the goal
 * to build the path, and then clears them. Since the counts live in the grid and the queue is
 * shared, one search must finish before another begins.
 */
#include "Files/Motion/Motion_Grid.h"

#include <algorithm>

#include "Files/Path/Path_Class.h"

namespace {

// An id is an index here. Destroyed grids leave a null slot that the next creation fills, so an
// old id can come to name a different grid.
std::vector<CGrid*> s_grids;

// The breadth-first queue shared by all searches: a ring of cell positions
// whose capacity (a power of two from 4096) doubles when it is full.
class CellQueue {
public:
    // The ring keeps its storage, so later searches reuse what an earlier one grew.
    void Clear() { m_head = m_count = 0; }
    bool Empty() const { return m_count == 0; }
    void Push(int64_t cell)
    {
        // Also true for the unused ring (0 of 0), so the first push allocates. The cells are
        // copied out in queue order from index 0, because the wrapped positions of the old size do
        // not fit the new one.
        if (m_count == m_ring.size()) {
            std::vector<int64_t> grown(m_ring.empty() ? 4096 : m_ring.size() * 2);
            for (size_t i = 0; i < m_count; ++i)
                grown[i] = m_ring[(m_head + i) & (m_ring.size() - 1)];
            m_ring.swap(grown);
            m_head = 0;
        }
        // The mask acts as a remainder because the size is a power of two: in a ring of 4096, head
        // 4095 with 2 queued gives 4097, which wraps to 1.
        m_ring[(m_head + m_count) & (m_ring.size() - 1)] = cell;
        ++m_count;
    }
    int64_t Pop()
    {
        // The queue must not be empty, or the count would wrap below 0.
        const int64_t cell = m_ring[m_head];
        m_head = (m_head + 1) & (m_ring.size() - 1);
        --m_count;
        return cell;
    }

private:
    std::vector<int64_t> m_ring;
    size_t m_head = 0, m_count = 0;
};
CellQueue s_queue;

// Neighbour offsets: left, right, up, down, then the diagonals in the order
// of the search (down-left, up-left, down-right, up-right).
constexpr int kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// This order does not change the step counts, as a breadth-first search reaches each cell by its
// fewest steps. Which of several equal routes is returned depends on the way back.
constexpr int kDiagonalSearch[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
// The order the way back prefers them (down-left, down-right, up-left, up-right).
constexpr int kDiagonalBack[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

// A diagonal step cuts no forbidden corner.
bool CornerFree(CGrid& g, int32_t column, int32_t row, int dx, int dy)
{
    // Both cells lie in the grid whenever the diagonal cell does, so callers test that one with
    // Contains first.
    return g.At(column + dx, row) != -1 && g.At(column, row + dy) != -1;
}

// Expects a coordinate that passed Inside: with origin 10 and size 32, coordinate 75 gives cell 2.
int32_t CellOf(int64_t coordinate, int32_t origin, int32_t size) { return int32_t((coordinate - origin) / size); }

bool Inside(const CGrid& g, int64_t x, int64_t y)
{
    // The right and bottom edges are outside: 10 columns of 32 from 0 hold 319 but not 320. The
    // 64-bit products keep large grids from overflowing.
    return x >= g.left && y >= g.top && x < g.left + int64_t(g.columns) * g.cellWidth &&
           y < g.top + int64_t(g.rows) * g.cellHeight;
}

} // namespace

bool CGrid::ColumnRange(int64_t x1, int64_t x2, int32_t* first, int32_t* last) const
{
    // The ends may come in either order. With left 0 and 10 columns of 32, the span 500 to 40
    // gives cells 1 and 15, clamped to 1 and 9.
    const int64_t a = (std::min(x1, x2) - left) / cellWidth, b = (std::max(x1, x2) - left) / cellWidth;
    if (b < 0 || a >= columns)
        return false;
    *first = int32_t(std::max<int64_t>(a, 0));
    *last = int32_t(std::min<int64_t>(b, columns - 1));
    return true;
}

bool CGrid::RowRange(int64_t y1, int64_t y2, int32_t* first, int32_t* last) const
{
    const int64_t a = (std::min(y1, y2) - top) / cellHeight, b = (std::max(y1, y2) - top) / cellHeight;
    if (b < 0 || a >= rows)
        return false;
    *first = int32_t(std::max<int64_t>(a, 0));
    *last = int32_t(std::min<int64_t>(b, rows - 1));
    return true;
}

void CGrid::Fill(int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow, int32_t value)
{
    // Nothing is clamped here, so the ranges must lie in the grid, as those from ColumnRange and
    // RowRange do. A reversed range sets nothing.
    for (int32_t i = firstColumn; i <= lastColumn; ++i)
        for (int32_t j = firstRow; j <= lastRow; ++j)
            At(i, j) = value;
}

int32_t Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    // Multiplied in 64 bits, so huge counts cannot wrap past the limit; 4096 by 4096 is just
    // allowed.
    if (int64_t(columns) * rows > GRID_MAX_CELLS)
        return -1;
    auto* grid = new CGrid;
    grid->left = left;
    grid->top = top;
    grid->cellWidth = std::max(cellWidth, 1);
    grid->cellHeight = std::max(cellHeight, 1);
    grid->columns = columns;
    grid->rows = rows;
    grid->cells.assign(size_t(columns) * size_t(rows), 0);
    for (size_t i = 0; i < s_grids.size(); ++i)
        if (s_grids[i] == nullptr) {
            s_grids[i] = grid;
            return int32_t(i);
        }
    s_grids.push_back(grid);
    return int32_t(s_grids.size() - 1);
}

CGrid* Grid_Get(int32_t id) { return id >= 0 && size_t(id) < s_grids.size() ? s_grids[size_t(id)] : nullptr; }

void Grid_Destroy(int32_t id)
{
    if (CGrid* grid = Grid_Get(id)) {
        delete grid;
        // The slot stays, so the ids of the other grids do not shift.
        s_grids[size_t(id)] = nullptr;
    }
}

void Grid_FreeAll()
{
    for (CGrid* grid : s_grids)
        delete grid;
    s_grids.clear();
}

bool Grid_Path(CGrid* grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal)
{
    CGrid& g = *grid;
    if (!Inside(g, xstart, ystart) || !Inside(g, xgoal, ygoal))
        return false;
    const int32_t sc = CellOf(xstart, g.left, g.cellWidth), sr = CellOf(ystart, g.top, g.cellHeight);
    const int32_t gc = CellOf(xgoal, g.left, g.cellWidth), gr = CellOf(ygoal, g.top, g.cellHeight);
    if (g.At(sc, sr) == -1 || g.At(gc, gr) == -1)
        return false;
    s_queue.Clear();
    // Starting at 1 keeps 0 free to mean unvisited; a reached cell holds its steps from the start
    // plus 1.
    g.At(sc, sr) = 1;
    s_queue.Push(int64_t(sc) * g.rows + sr);
    bool found = false;
    while (!s_queue.Empty()) {
        const int64_t cell = s_queue.Pop();
        const int32_t column = int32_t(cell / g.rows), row = int32_t(cell % g.rows);
        if (column == gc && row == gr) {
            found = true;
            break;
        }
        const int32_t w = g.At(column, row);
        // The corner tests see the cells as they were before this expansion.
        bool corner[4] = {};
        for (int k = 0; allowDiagonal && k < 4; ++k) {
            const int dx = kDiagonalSearch[k][0], dy = kDiagonalSearch[k][1];
            corner[k] = g.Contains(column + dx, row + dy) && CornerFree(g, column, row, dx, dy);
        }
        for (const auto& d : kOrthogonal) {
            const int32_t c = column + d[0], r = row + d[1];
            if (g.Contains(c, r) && g.At(c, r) == 0) {
                g.At(c, r) = w + 1;
                s_queue.Push(int64_t(c) * g.rows + r);
            }
        }
        for (int k = 0; allowDiagonal && k < 4; ++k) {
            const int32_t c = column + kDiagonalSearch[k][0], r = row + kDiagonalSearch[k][1];
            if (corner[k] && g.At(c, r) == 0) {
                g.At(c, r) = w + 1;
                s_queue.Push(int64_t(c) * g.rows + r);
            }
        }
    }
    if (found) {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->AddPoint(float(xgoal), float(ygoal), 100);
        int32_t column = gc, row = gr;
        // With 4 in the goal cell, the walk adds the centres of the cells holding 3 and 2 and
        // stops at the start, which holds 1. When both points share a cell the loop is skipped and
        // the path has just the two points.
        while (g.At(column, row) > 1) {
            const int32_t want = g.At(column, row) - 1;
            bool moved = false;
            for (const auto& d : kOrthogonal)
                if (!moved && g.Contains(column + d[0], row + d[1]) && g.At(column + d[0], row + d[1]) == want) {
                    column += d[0], row += d[1];
                    moved = true;
                }
            for (int k = 0; allowDiagonal && !moved && k < 4; ++k) {
                const int dx = kDiagonalBack[k][0], dy = kDiagonalBack[k][1];
                // The right count is not enough: that cell may have got it by another route, with
                // a forbidden corner between it and this one.
                if (g.Contains(column + dx, row + dy) && g.At(column + dx, row + dy) == want &&
                    CornerFree(g, column, row, dx, dy)) {
                    column += dx, row += dy;
                    moved = true;
                }
            }
            if (!moved)
                break;
            if (column == sc && row == sr)
                break;
            path->AddPoint(float(g.left + column * g.cellWidth + g.cellWidth / 2),
                           float(g.top + row * g.cellHeight + g.cellHeight / 2), 100);
        }
        path->AddPoint(float(xstart), float(ystart), 100);
        // The points were added from the goal back to the start.
        path->Reverse();
    }
    // Runs after a failed search too, since leftover counts would look like visited cells to the
    // next one. Forbidden cells keep their -1.
    for (int32_t& value : g.cells)
        if (value > 0)
            value = 0;
    return found;
}
