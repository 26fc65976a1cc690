// Motion planning: straight and potential steps of the calling instance,
// the paths those walks would take, and the cell grids with their search.
#include <algorithm>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

// The common handler signature for Function_Add. The step and path handlers hand the calling
// instance to a walk routine and return its success as 1 or 0. The grid handlers look their grid
// up by the index in args[0] on each call and keep no pointer between calls.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

using Step = bool (*)(CInstance*, float, float, float, int32_t, bool);

// (xgoal, ygoal, stepsize, checkall): against all instances.
template <Step Walk>
HANDLER(F_StepAll)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1), step = OBGF(args, 2);
    const bool checkAll = OBGB(args, 3);
    // The walk, linear or potential, is bound at registration. A null self gives 0 without a step.
    RValue_SetReal(&result, self != nullptr && Walk(self, x, y, step, TARGET_ALL, checkAll) ? 1 : 0);
}

// (xgoal, ygoal, stepsize, target).
template <Step Walk>
HANDLER(F_StepObject)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1), step = OBGF(args, 2);
    const int32_t target = OBGI32(args, 3);
    // The flag is fixed to true because the target argument already narrows what is checked.
    RValue_SetReal(&result, self != nullptr && Walk(self, x, y, step, target, true) ? 1 : 0);
}

HANDLER(F_PotentialSettings)
{
    // The settings go into one global and are replaced together, so a call is not limited to the
    // calling instance.
    const float maxRotation = OBGF(args, 0), rotationStep = OBGF(args, 1), ahead = OBGF(args, 2);
    const bool onSpot = OBGB(args, 3);
    // Values below 1 are raised to 1 (NaN too: the steps must advance).
    const auto atLeastOne = [](float v) { return v >= 1 ? v : 1.0f; };
    g_PotentialSettings = {atLeastOne(maxRotation), atLeastOne(rotationStep), atLeastOne(ahead), onSpot};
}

// The path argument: reported and null when it names no path.
CPath* PathArgument(RValue* args)
{
    // The index is tested before the path is fetched. Execution continues after the report, so
    // callers have to check for null.
    const int32_t index = OBGI32(args, 0);
    if (!Path_Exists(index)) {
        RuntimeError_Report("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Get(index);
}

// (path, xgoal, ygoal, stepsize, checkall or target).
template <bool ObjectTarget>
HANDLER(F_LinearPath)
{
    // A bad path is reported here, but the remaining arguments are still converted; the null test
    // further down then makes the result 0.
    CPath* path = PathArgument(args);
    const float x = OBGF(args, 1), y = OBGF(args, 2), step = OBGF(args, 3);
    // The last argument has two meanings. For the object form it is the target, and the flag is
    // forced to true; otherwise the target is everything and the argument is the flag.
    const int32_t target = ObjectTarget ? OBGI32(args, 4) : TARGET_ALL;
    const bool checkAll = ObjectTarget || OBGB(args, 4);
    RValue_SetReal(&result, path != nullptr && self != nullptr && Motion_LinearPath(self, path, x, y, step, target, checkAll));
}

// (path, xgoal, ygoal, stepsize, factor, checkall or target).
template <bool ObjectTarget>
HANDLER(F_PotentialPath)
{
    CPath* path = PathArgument(args);
    const float x = OBGF(args, 1), y = OBGF(args, 2), step = OBGF(args, 3), factor = OBGF(args, 4);
    // As in F_LinearPath, but the factor takes position 4, so the target or flag moves to 5.
    const int32_t target = ObjectTarget ? OBGI32(args, 5) : TARGET_ALL;
    const bool checkAll = ObjectTarget || OBGB(args, 5);
    RValue_SetReal(&result,
                   path != nullptr && self != nullptr && Motion_PotentialPath(self, path, x, y, step, factor, target, checkAll));
}

// --- Grids ------------------------------------------------------------------------------

HANDLER(F_GridCreate)
{
    int32_t v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = OBGI32(args, i);
    // The returned value is the index that the other grid built-ins expect as their first
    // argument.
    RValue_SetReal(&result, Grid_Create(v[0], v[1], v[2], v[3], v[4], v[5]));
}

HANDLER(F_GridDestroy) { Grid_Destroy(OBGI32(args, 0)); }

HANDLER(F_GridClearAll)
{
    // Value 0 marks a free cell. The grid keeps its size and place; an index without a grid does
    // nothing.
    if (CGrid* grid = Grid_Get(OBGI32(args, 0)))
        std::fill(grid->cells.begin(), grid->cells.end(), 0);
}

// Value is 0 to free a cell and -1 to forbid it. At is reached only after Contains has accepted
// the column and row, so cells outside the grid are ignored.
template <int32_t Value>
HANDLER(F_GridSetCell)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t column = OBGI32(args, 1), row = OBGI32(args, 2);
    if (grid != nullptr && grid->Contains(column, row))
        grid->At(column, row) = Value;
}

HANDLER(F_GridGetCell)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t column = OBGI32(args, 1), row = OBGI32(args, 2);
    // A missing grid or a cell outside it reads as -1, the same value as a forbidden cell, so a
    // script sees the outside as blocked.
    RValue_SetReal(&result, grid != nullptr && grid->Contains(column, row) ? grid->At(column, row) : -1);
}

template <int32_t Value>
HANDLER(F_GridRectangle)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t x1 = OBGI32(args, 1), y1 = OBGI32(args, 2), x2 = OBGI32(args, 3), y2 = OBGI32(args, 4);
    int32_t c1, c2, r1, r2;
    // The range calls turn coordinates into cell indices and supply c1 to r2, which have no value
    // before. Fill may therefore run only when both succeed.
    if (grid != nullptr && grid->ColumnRange(x1, x2, &c1, &c2) && grid->RowRange(y1, y2, &r1, &r2))
        grid->Fill(c1, c2, r1, r2, Value);
}

HANDLER(F_GridAddInstances)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t target = OBGI32(args, 1);
    const bool precise = OBGB(args, 2);
    if (grid == nullptr)
        return;
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (!Instance_IsLive(instance))
            continue;
        // Refreshed before the box picks the cells; an outdated box would block the wrong ones.
        Instance_RefreshBox(instance);
        int32_t c1, c2, r1, r2;
        // An instance whose box yields no cell range is skipped, and the loop goes on to the next
        // one.
        if (!grid->ColumnRange(instance->bbox[0], instance->bbox[2], &c1, &c2) ||
            !grid->RowRange(instance->bbox[1], instance->bbox[3], &r1, &r2))
            continue;
        // Without the precise flag the box alone decides, and the whole range of cells it covers
        // is forbidden.
        if (!precise) {
            grid->Fill(c1, c2, r1, r2, -1);
            continue;
        }
        for (int32_t i = c1; i <= c2; ++i)
            for (int32_t j = r1; j <= r2; ++j) {
                // The product is formed in 64 bits, so a high index times a large cell size cannot
                // overflow before the conversion to float.
                const float left = float(int64_t(grid->left) + int64_t(i) * grid->cellWidth);
                const float top = float(int64_t(grid->top) + int64_t(j) * grid->cellHeight);
                // Cells already forbidden skip the costlier collision test. The tested area ends
                // one short of the next cell: with left 0 and width 32, column 2 covers 64 to 95
                // and column 3 starts at 96.
                if (grid->At(i, j) != -1 &&
                    Instance_CollisionRectangle(instance, left, top, left + float(grid->cellWidth - 1),
                                                top + float(grid->cellHeight - 1), true))
                    grid->At(i, j) = -1;
            }
    }
}

HANDLER(F_GridPath)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t pathIndex = OBGI32(args, 1);
    int32_t v[4];
    // Script arguments 2 to 5 fill v[0] to v[3], which shifts the index by two.
    for (int i = 0; i < 4; ++i)
        v[i] = OBGI32(args, i + 2);
    const bool diagonal = OBGB(args, 6);
    CPath* path = Path_Get(pathIndex);
    // A missing grid or path quietly gives 0 here, without the error that PathArgument reports.
    RValue_SetReal(&result, grid != nullptr && path != nullptr && Grid_Path(grid, path, v[0], v[1], v[2], v[3], diagonal));
}

// Every cell a filled rectangle to the next cell's corner at the draw alpha:
// forbidden cells red, free ones dark green.
HANDLER(F_GridDraw)
{
    const CGrid* grid = Grid_Get(OBGI32(args, 0));
    if (grid == nullptr)
        return;
    constexpr uint32_t kForbidden = 255, kFree = 32768;
    for (int32_t i = 0; i < grid->columns; ++i)
        for (int32_t j = 0; j < grid->rows; ++j) {
            const float x1 = float(int64_t(grid->left) + int64_t(i) * grid->cellWidth);
            const float y1 = float(int64_t(grid->top) + int64_t(j) * grid->cellHeight);
            // The far edge is the next cell's near edge, so neighbouring rectangles leave no gap,
            // unlike the collision areas in F_GridAddInstances.
            const float x2 = float(int64_t(grid->left) + int64_t(i + 1) * grid->cellWidth);
            const float y2 = float(int64_t(grid->top) + int64_t(j + 1) * grid->cellHeight);
            // Cells are stored column by column: with 10 rows, column 2 and row 3 is element 23.
            // Any negative value is drawn as forbidden.
            const uint32_t colour = grid->cells[size_t(j) + size_t(i) * size_t(grid->rows)] < 0 ? kForbidden : kFree;
            Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
        }
}

HANDLER(F_GridToDsGrid)
{
    CGrid* grid = Grid_Get(OBGI32(args, 0));
    const int32_t target = OBGI32(args, 1);
    int32_t count = 0;
    CDS_Grid** table = DsGrid_GetTable(&count);
    // The index is checked against the table's size before it is used, and an empty slot counts as
    // an invalid grid just like an index out of range.
    CDS_Grid* ds = target >= 0 && target < count && table != nullptr ? table[target] : nullptr;
    if (grid == nullptr || ds == nullptr) {
        RuntimeError_Report("Invalid source or destination grid", false);
        return;
    }
    // The sizes must match exactly, because the loop below uses the same column and row for both
    // grids.
    if (ds->Width() != grid->columns || ds->Height() != grid->rows) {
        RuntimeError_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t i = 0; i < grid->columns; ++i)
        for (int32_t j = 0; j < grid->rows; ++j) {
            RValue value;
            // The cell values are copied as they are, so free cells arrive as 0 and forbidden ones
            // as -1. Later changes to either grid do not reach the other.
            RValue_SetReal(&value, grid->At(i, j));
            ds->SetCell(i, j, &value);
        }
}

} // namespace

// The template arguments here decide what a shared handler does: the walk routine, the object or
// flag form, or the cell value. Each count must match the arguments its handler reads.
void MotionPlanning_RegisterFunctions()
{
    Function_Add("mp_linear_step", F_StepAll<Motion_LinearStep>, 4, 1);
    Function_Add("mp_linear_step_object", F_StepObject<Motion_LinearStep>, 4, 1);
    Function_Add("mp_potential_step", F_StepAll<Motion_PotentialStep>, 4, 1);
    Function_Add("mp_potential_step_object", F_StepObject<Motion_PotentialStep>, 4, 1);
    Function_Add("mp_potential_settings", F_PotentialSettings, 4, 1);
    Function_Add("mp_linear_path", F_LinearPath<false>, 5, 1);
    Function_Add("mp_linear_path_object", F_LinearPath<true>, 5, 1);
    Function_Add("mp_potential_path", F_PotentialPath<false>, 6, 1);
    Function_Add("mp_potential_path_object", F_PotentialPath<true>, 6, 1);
    Function_Add("mp_grid_create", F_GridCreate, 6, 1);
    Function_Add("mp_grid_destroy", F_GridDestroy, 1, 1);
    Function_Add("mp_grid_clear_all", F_GridClearAll, 1, 1);
    Function_Add("mp_grid_clear_cell", F_GridSetCell<0>, 3, 1);
    Function_Add("mp_grid_clear_rectangle", F_GridRectangle<0>, 5, 1);
    Function_Add("mp_grid_add_cell", F_GridSetCell<-1>, 3, 1);
    Function_Add("mp_grid_get_cell", F_GridGetCell, 3, 1);
    Function_Add("mp_grid_add_rectangle", F_GridRectangle<-1>, 5, 1);
    Function_Add("mp_grid_add_instances", F_GridAddInstances, 3, 1);
    Function_Add("mp_grid_path", F_GridPath, 7, 1);
    Function_Add("mp_grid_draw", F_GridDraw, 1, 1);
    Function_Add("mp_grid_to_ds_grid", F_GridToDsGrid, 2, 1);
}
