#pragma once
// The memory one load of outside data (a container, a saved game, a value or a
// data-structure text form) may take. Each count is checked against the bytes
// left where it is read, but records can be shared and nesting levels can
// claim the same bytes again; the budget bounds the whole load by the input's
// size instead. Genuine data never takes more than LOAD_BUDGET_BYTES_PER_BYTE
// bytes of memory per byte read (a value element: 4 bytes saved, 16 held).
//
// The load budget of outside data (LoadBudget.h: 16 bytes of memory per byte read, one budget per
// value, saved game, data-structure text and container pass; GameData_Charge refuses a container
// whose shared records would claim more).
#include <cstddef>
#include <cstdint>

constexpr size_t LOAD_BUDGET_BYTES_PER_BYTE = 16;
// Texture pages are charged one budget byte per this many pixels: a page may
// hold 4,096 bytes of 32-bit pixels per byte of its container, four times what
// deflate can expand a byte to, so no genuine PNG page reaches it alone.
constexpr uint64_t LOAD_BUDGET_PAGE_PIXELS_PER_BYTE = 64;

struct LoadBudget {
    size_t left;

    // The budget of a load of `bytes` bytes: LOAD_BUDGET_BYTES_PER_BYTE per
    // byte, plus a small allowance so that the shortest inputs load whatever
    // their holders take.
    static LoadBudget ForInput(uint64_t bytes)
    {
        constexpr uint64_t kAllowance = 4096;
        constexpr uint64_t kMost = SIZE_MAX / LOAD_BUDGET_BYTES_PER_BYTE - kAllowance;
        return LoadBudget{size_t((bytes < kMost ? bytes : kMost) * LOAD_BUDGET_BYTES_PER_BYTE + kAllowance)};
    }

    // Takes n bytes; false (nothing taken) when fewer are left.
    bool Take(uint64_t n)
    {
        if (n > left)
            return false;
        left -= size_t(n);
        return true;
    }
    // Takes count blocks of each bytes, without overflow.
    bool TakeCount(uint64_t count, size_t each) { return each == 0 || (count <= left / each && Take(count * each)); }
};
