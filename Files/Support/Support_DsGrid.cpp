// The grid class: cells x + y * width, rectangles and disks clipped to the grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Keeps script values in one block of cells and lets callers resize, fill, combine, search, sort
// and shuffle them. Rectangle and disk calls walk the clipped cells through ForRect and ForDisk,
// which hand each cell to a callback; OpGridRegion does its own clipping because two grids are
// involved. Writes by operation number end in ApplyOp, while queries gather into locals and fill
// the result after the walk. m_width, m_height and m_cells must change together, as they give both
// the stride and the number of values to free. Cells own their values: Store frees the old one,
// while Sort and Shuffle only move them.
const char kSource[] = "Files/Support/Support_DsGrid.cpp";

// The product is taken in 64 bits: 65536 by 65536 is 2^32, which would not fit an int32_t and
// could slip under the limit. A zero side is valid and gives a grid without cells.
bool ValidSize(int32_t width, int32_t height)
{
    return width >= 0 && height >= 0 && static_cast<int64_t>(width) * height <= DS_GRID_MAX_CELLS;
}

RValue* NewCells(int64_t n)
{
    return static_cast<RValue*>(
        n > 0 ? MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(n), kSource, __LINE__, true) : nullptr);
}

// Copies before freeing, because value may point at the slot itself or at something the slot keeps
// alive.
void Store(RValue* slot, const RValue* value)
{
    RValue tmp;
    RValue_Copy(&tmp, value);
    RValue_Free(slot);
    *slot = tmp;
}

// OBGR of a single value (the argument-type error names argument 1).
double RealOf(const RValue* v)
{
    // OBGR gets a copy of the struct, so the fields of the cell itself stay as they are whatever
    // it does to its argument.
    RValue copy = *v;
    return OBGR(&copy, 0);
}

// Operation 1 replaces, 2 adds and 3 multiplies; other numbers leave the cell alone. Strings
// change the outcome: adding "b" to "a" gives "ab", adding a string to a number (or the reverse)
// replaces the cell, and multiplying does nothing if either side is a string.
void ApplyOp(int op, RValue* cell, const RValue* value)
{
    const bool cellString = cell->kind == KIND_STRING, valueString = value->kind == KIND_STRING;
    switch (op) {
    case 1:
        Store(cell, value);
        break;
    case 2:
        if (cellString && valueString) {
            const char* a = RValue_GetStringText(cell);
            const char* b = RValue_GetStringText(value);
            std::string joined = std::string(a ? a : "") + (b ? b : "");
            // A joined text keeps at most 1023 bytes; the rest is cut off.
            if (joined.size() > 1023)
                joined.resize(1023);
            RValue_SetString(cell, joined.c_str());
        } else if (!cellString && !valueString) {
            // The sum is worked out before the cell is freed, as the cell is one of its operands
            // and value may be the same cell.
            double sum = RealOf(cell) + RealOf(value);
            RValue_Free(cell);
            RValue_SetReal(cell, sum);
        } else {
            Store(cell, value);
        }
        break;
    case 3:
        if (!cellString && !valueString) {
            double product = RealOf(cell) * RealOf(value);
            RValue_Free(cell);
            RValue_SetReal(cell, product);
        }
        break;
    default:
        break;
    }
}

} // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    // A refused size leaves an empty 0 by 0 grid instead of a failed construction.
    if (!SetSize(width, height))
        SetSize(0, 0);
}

CDS_Grid::~CDS_Grid() { SetSize(0, 0); }

// Drops all the old values, even when the size stays the same; Resize is the one that keeps them.
// A refused size returns false with the grid untouched. SetSize(0, 0) doubles as the release of
// everything, since NewCells gives a null block for no cells.
bool CDS_Grid::SetSize(int32_t width, int32_t height)
{
    if (!ValidSize(width, height))
        return false;
    for (int64_t i = 0; i < static_cast<int64_t>(m_width) * m_height; ++i)
        RValue_Free(&m_cells[i]);
    MemoryManager::Free(m_cells);
    m_cells = NewCells(static_cast<int64_t>(width) * height);
    m_width = width;
    m_height = height;
    return true;
}

bool CDS_Grid::Resize(int32_t width, int32_t height)
{
    if (!ValidSize(width, height))
        return false;
    RValue* cells = NewCells(static_cast<int64_t>(width) * height);
    // Copies only the part both sizes share, cell by cell, because the stride changes: (1, 1) is
    // cell 3 in a grid 2 wide but cell 6 in one 5 wide.
    for (int32_t y = 0; y < std::min(height, m_height); ++y)
        for (int32_t x = 0; x < std::min(width, m_width); ++x)
            RValue_Copy(&cells[x + static_cast<int64_t>(y) * width], Cell(x, y));
    // Frees the old values under the old size; the new block is attached only afterwards, or
    // SetSize would free that one instead.
    SetSize(0, 0);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source)
{
    // Without this test SetSize would free the very cells that are about to be copied.
    if (source == this)
        return;
    SetSize(source->m_width, source->m_height);
    for (int64_t i = 0; i < static_cast<int64_t>(m_width) * m_height; ++i)
        RValue_Copy(&m_cells[i], &source->m_cells[i]);
}

// The caller must pass a position inside the grid; the range test is made in OpCell, not here.
void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value) { Store(Cell(x, y), value); }

void CDS_Grid::Clear(const RValue* value)
{
    RValue tmp;
    RValue_Copy(&tmp, value); // the value may be one of the cells
    for (int64_t i = 0; i < static_cast<int64_t>(m_width) * m_height; ++i)
        Store(&m_cells[i], &tmp);
    RValue_Free(&tmp);
}

// Takes the corners in either order and returns inclusive bounds. With a width of 10, x from 12 to
// -3 becomes 0 to 9, while 12 to 15 becomes 12 to 9: a first bound above the last means that
// nothing is left.
CDS_Grid::Rect CDS_Grid::Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return {std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)), std::min(m_width - 1, std::max(x1, x2)),
            std::min(m_height - 1, std::max(y1, y2))};
}

// Goes column by column, top to bottom, until f returns false. This order decides which of several
// equal cells a search or an extreme settles on.
template <typename F>
void CDS_Grid::ForRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F f)
{
    Rect r = Clip(x1, y1, x2, y2);
    if (r.x1 > r.x2 || r.y1 > r.y2)
        return;
    for (int32_t x = r.x1; x <= r.x2; ++x)
        for (int32_t y = r.y1; y <= r.y2; ++y)
            if (!f(x, y))
                return;
}

// Visits the cells whose whole-number position lies within r of the centre, the edge included.
// With xm 2.5 and r 1 the bounds are columns 1 to 4, but on the centre's row only 2 and 3 pass:
// 0.5 squared is 0.25, whereas 1.5 squared is 2.25.
template <typename F>
void CDS_Grid::ForDisk(double xm, double ym, double r, F f)
{
    // Bounds are computed in doubles and clipped before they become cell numbers.
    double fx1 = std::max(0.0, std::floor(xm - r)), fx2 = std::min(m_width - 1.0, std::ceil(xm + r));
    double fy1 = std::max(0.0, std::floor(ym - r)), fy2 = std::min(m_height - 1.0, std::ceil(ym + r));
    if (!(fx1 <= fx2 && fy1 <= fy2))
        return;
    for (auto x = static_cast<int32_t>(fx1); x <= static_cast<int32_t>(fx2); ++x)
        for (auto y = static_cast<int32_t>(fy1); y <= static_cast<int32_t>(fy2); ++y)
            if ((x - xm) * (x - xm) + (y - ym) * (y - ym) <= r * r && !f(x, y))
                return;
}

void CDS_Grid::OpCell(int32_t gridIndex, int op, int32_t x, int32_t y, const RValue* value)
{
    // A single cell outside the grid is reported and skipped, whereas the region and disk
    // operations clip without a message.
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) {
        rel_csol->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, m_width,
                         m_height);
        return;
    }
    ApplyOp(op, Cell(x, y), value);
}

void CDS_Grid::OpRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    // The operand is copied because it may be a cell of the region. Adding the first cell of 3, 5
    // to both must give 6, 8; read anew after the first step it would give 6, 11.
    RValue tmp;
    RValue_Copy(&tmp, value);
    ForRect(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        ApplyOp(op, Cell(x, y), &tmp);
        return true;
    });
    RValue_Free(&tmp);
}

void CDS_Grid::OpDisk(int op, double xm, double ym, double r, const RValue* value)
{
    RValue tmp;
    RValue_Copy(&tmp, value);
    ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
        ApplyOp(op, Cell(x, y), &tmp);
        return true;
    });
    RValue_Free(&tmp);
}

void CDS_Grid::OpGridRegion(int op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                            int32_t ypos)
{
    // 64-bit arithmetic: corners and positions are script integers.
    int64_t sx1 = std::max<int64_t>(0, std::min(x1, x2)), sx2 = std::min<int64_t>(source->m_width - 1, std::max(x1, x2));
    int64_t sy1 = std::max<int64_t>(0, std::min(y1, y2)), sy2 = std::min<int64_t>(source->m_height - 1, std::max(y1, y2));
    int64_t px = xpos, py = ypos;
    // A negative target position skips the source columns that would fall off the left edge:
    // columns 0 to 4 at xpos -2 become columns 2 to 4 written from 0.
    if (px < 0) {
        sx1 -= px;
        px = 0;
    }
    if (py < 0) {
        sy1 -= py;
        py = 0;
    }
    // Trims the far side to the target: with a width of 10, columns 0 to 4 placed at 8 end at 12,
    // so sx2 becomes 9 - 8 + 0 = 1.
    if (sx2 - sx1 + px > m_width - 1)
        sx2 = m_width - 1 - px + sx1;
    if (sy2 - sy1 + py > m_height - 1)
        sy2 = m_height - 1 - py + sy1;
    if (sx1 > sx2 || sy1 > sy2)
        return;
    // Source and target may be the same grid and overlap. Moving towards higher numbers must start
    // at the far end, so that each cell is read before it is overwritten: columns 0 to 2 placed at
    // 1 go 2 to 3, 1 to 2, then 0 to 1.
    const bool backX = sx1 < px, backY = sy1 < py;
    for (int64_t i = 0; i <= sx2 - sx1; ++i) {
        int64_t x = backX ? sx2 - i : sx1 + i;
        for (int64_t j = 0; j <= sy2 - sy1; ++j) {
            int64_t y = backY ? sy2 - j : sy1 + j;
            int64_t tx = px + x - sx1, ty = py + y - sy1;
            if (tx < 0 || ty < 0 || x < 0 || y < 0 || tx >= m_width || ty >= m_height || x >= source->m_width ||
                y >= source->m_height)
                continue;
            RValue value;
            RValue_Copy(&value, source->Cell(static_cast<int32_t>(x), static_cast<int32_t>(y)));
            ApplyOp(op, Cell(static_cast<int32_t>(tx), static_cast<int32_t>(ty)), &value);
            RValue_Free(&value);
        }
    }
}

// The mean of the number cells a walk visits (0 when it visits none) as the result.
template <typename Walk>
void SetMeanOfNumbers(CDS_Grid* grid, RValue* result, Walk walk)
{
    double sum = 0;
    int64_t n = 0;
    walk([&](int32_t x, int32_t y) {
        const RValue* cell = grid->Cell(x, y);
        // Cells of other kinds count in neither the sum nor the number: 4, "a", 8 has the mean 12
        // / 2 = 6.
        if (cell->kind == KIND_NUMBER) {
            sum += cell->val;
            ++n;
        }
        return true;
    });
    RValue_Release(result);
    RValue_SetReal(result, n ? sum / static_cast<double>(n) : 0.0);
}

void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double sum = 0;
    ForRect(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        // Every cell is converted here, strings included, while GetDiskSum and the means pick out
        // the KIND_NUMBER cells.
        sum += RealOf(Cell(x, y));
        return true;
    });
    RValue_Release(result);
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    SetMeanOfNumbers(this, result, [&](auto visit) { ForRect(x1, y1, x2, y2, visit); });
}

void CDS_Grid::GetDiskSum(RValue* result, double xm, double ym, double r)
{
    double sum = 0;
    ForDisk(xm, ym, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == KIND_NUMBER)
            sum += Cell(x, y)->val;
        return true;
    });
    RValue_Release(result);
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetDiskMean(RValue* result, double xm, double ym, double r)
{
    SetMeanOfNumbers(this, result, [&](auto visit) { ForDisk(xm, ym, r, visit); });
}

// Shared by the four extreme getters; disk selects which of the two sets of coordinates is used.
// On equal values the cell visited first stays the best.
void CDS_Grid::Extreme(RValue* result, bool maximum, const char* name, bool disk, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, double xm, double ym, double r)
{
    const RValue* best = nullptr;
    bool mix = false;
    auto visit = [&](int32_t x, int32_t y) {
        const RValue* cell = Cell(x, y);
        if (!best) {
            best = cell;
            return true;
        }
        // Must come before best is replaced, or the two kinds compared would be those of the same
        // cell.
        mix |= (best->kind == KIND_STRING) != (cell->kind == KIND_STRING);
        int c = RValue_Compare(best, cell, DsPrecision);
        if (maximum ? c < 0 : c > 0)
            best = cell;
        return true;
    };
    if (disk)
        ForDisk(xm, ym, r, visit);
    else
        ForRect(x1, y1, x2, y2, visit);
    if (mix)
        rel_csol->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    // When the walk visits no cell the result is left as the caller set it, unlike the sums and
    // means, which write 0.
    if (best) {
        RValue_Release(result);
        RValue_Copy(result, best);
    }
}

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Extreme(result, true, "ds_grid_get_max", false, x1, y1, x2, y2, 0, 0, 0);
}
void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Extreme(result, false, "ds_grid_get_min", false, x1, y1, x2, y2, 0, 0, 0);
}
void CDS_Grid::GetDiskMax(RValue* result, double xm, double ym, double r)
{
    Extreme(result, true, "ds_grid_get_disk_max", true, 0, 0, 0, 0, xm, ym, r);
}
void CDS_Grid::GetDiskMin(RValue* result, double xm, double ym, double r)
{
    Extreme(result, false, "ds_grid_get_disk_min", true, 0, 0, 0, 0, xm, ym, r);
}

// Writes the first cell that compares equal to the value, in the walk's order:
// what 0 gives 1 or 0, what 1 its x and what 2 its y (-1 when there is none).
template <typename Walk>
void FindValueIn(RValue* result, int what, const RValue* value, CDS_Grid* grid, Walk walk)
{
    bool found = false;
    int32_t fx = -1, fy = -1;
    walk([&](int32_t x, int32_t y) {
        found = RValue_Compare(grid->Cell(x, y), value, DsPrecision) == 0;
        fx = x;
        fy = y;
        // Returning false ends the walk, so fx and fy stay at the matching cell.
        return !found;
    });
    RValue_Release(result);
    if (what == 0)
        RValue_SetReal(result, found ? 1.0 : 0.0);
    else
        RValue_SetReal(result, !found ? -1.0 : what == 1 ? fx : fy);
}

void CDS_Grid::ValueFind(RValue* result, int what, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    FindValueIn(result, what, value, this, [&](auto visit) { ForRect(x1, y1, x2, y2, visit); });
}

void CDS_Grid::ValueDiskFind(RValue* result, int what, double xm, double ym, double r, const RValue* value)
{
    FindValueIn(result, what, value, this, [&](auto visit) { ForDisk(xm, ym, r, visit); });
}

// Orders whole rows by one column: a positive direction sorts ascending, a negative one
// descending. Only row numbers move during the sort; the cells are rearranged once at the end.
void CDS_Grid::Sort(int32_t column, int direction)
{
    if (column < 0 || column >= m_width || m_height == 0)
        return;
    std::vector<int32_t> rows(static_cast<size_t>(m_height));
    std::iota(rows.begin(), rows.end(), 0);
    // A bottom-up merge sort of the row numbers: stable, and safe with the
    // comparison's inconsistent answers for pairs of non-numeric kinds.
    auto before = [&](int32_t a, int32_t b) {
        return RValue_Compare(Cell(column, a), Cell(column, b), DsPrecision) * direction < 0;
    };
    std::vector<int32_t> merged(rows.size());
    const size_t n = rows.size();
    // Sorted runs double in each pass. Five rows merge as 0-1, 2-3 and 4, then 0-3 and 4, then
    // all; the std::min calls cut short the last run.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // The right run's row is taken only when it is strictly before the left one, which
            // keeps equal rows in their order.
            while (i < mid && j < hi)
                merged[k++] = before(rows[j], rows[i]) ? rows[j++] : rows[i++];
            while (i < mid)
                merged[k++] = rows[i++];
            while (j < hi)
                merged[k++] = rows[j++];
        }
        rows.swap(merged);
    }
    // A row being overwritten may still be needed further down, so the rows come from a snapshot.
    // With rows 2, 0, 1, row 0 takes old row 2 and row 1 then needs old row 0. Each row number
    // occurs once, so the bitwise copies leave every value with one owner.
    std::vector<RValue> old(m_cells, m_cells + static_cast<int64_t>(m_width) * m_height);
    for (int32_t i = 0; i < m_height; ++i)
        if (rows[static_cast<size_t>(i)] != i)
            std::memcpy(static_cast<void*>(&m_cells[static_cast<int64_t>(i) * m_width]),
                        &old[static_cast<size_t>(rows[static_cast<size_t>(i)]) * static_cast<size_t>(m_width)],
                        sizeof(RValue) * static_cast<size_t>(m_width));
}

void CDS_Grid::Shuffle()
{
    // Eight random swaps per cell, 48 for a 3 by 2 grid. An empty grid gives zero rounds, so
    // Random_Int is never asked for a number below 0 or 0 itself.
    int64_t rounds = int64_t{8} * m_width * m_height;
    for (int64_t i = 0; i < rounds; ++i) {
        int32_t x1 = Random_Int(m_width), x2 = Random_Int(m_width);
        int32_t y1 = Random_Int(m_height), y2 = Random_Int(m_height);
        if (x1 == x2 && y1 == y2)
            continue;
        RValue t = *Cell(x1, y1); // values only move
        *Cell(x1, y1) = *Cell(x2, y2);
        *Cell(x2, y2) = t;
    }
}
