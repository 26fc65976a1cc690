// The R-tree of the collision pass: splits, removal with reinsertion, and
// random inserts, removals and searches against a brute-force scan.
#include "Files/Room/RTree.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Tree = RTree<int, int32_t, float, 6, 2>;
using Rect = Tree::Rect;

// Gathers the entries whose boxes meet the rectangle. The order of a search depends on how the
// tree was split, so the result is sorted to make it comparable. The callback returns true to keep
// the search going.
std::vector<int> Collect(const Tree& tree, const Rect& rect)
{
    std::vector<int> found;
    tree.Search(
        rect,
        [](int data, void* user) {
            static_cast<std::vector<int>*>(user)->push_back(data);
            return true;
        },
        &found);
    std::sort(found.begin(), found.end());
    return found;
}

// Every node below the root holds 2..6 branches, leaves are all at level 0,
// each inner branch covers its child; returns the number of leaf entries.
int CheckNode(const Tree::Node* node, bool isRoot, int expectedLevel, std::vector<int>* data)
{
    // Each step down lowers the expected level by one, so a leaf at the wrong depth shows up here.
    EXPECT_EQ(node->level, expectedLevel);
    EXPECT_LE(node->count, 6);
    // The root may hold fewer than two branches, for instance when the tree is empty.
    if (!isRoot)
        EXPECT_GE(node->count, 2);
    if (node->level == 0) {
        for (int i = 0; i < node->count; ++i)
            data->push_back(node->branch[i].data);
        return node->count;
    }
    int entries = 0;
    for (int i = 0; i < node->count; ++i) {
        const Tree::Node* child = node->branch[i].child;
        // The cover is rebuilt from the child's own branches, starting with the first, so this
        // relies on a child not being empty.
        Rect cover = child->branch[0].rect;
        for (int c = 1; c < child->count; ++c)
            cover = Tree::Combine(cover, child->branch[c].rect);
        const Rect& r = node->branch[i].rect;
        // The stored rectangle must contain the rebuilt one but may be larger. One that is too
        // small would make searches skip entries below it.
        EXPECT_TRUE(r.minX <= cover.minX && r.minY <= cover.minY && r.maxX >= cover.maxX && r.maxY >= cover.maxY);
        entries += CheckNode(child, false, expectedLevel - 1, data);
    }
    return entries;
}

// Checks the whole tree and returns its entries in sorted order, so a caller can also see that
// none was lost or doubled. Height is the level of the root: 0 for a single leaf.
std::vector<int> CheckTree(const Tree& tree)
{
    std::vector<int> data;
    CheckNode(tree.Root(), true, tree.Height(), &data);
    std::sort(data.begin(), data.end());
    return data;
}

TEST(RTreeTest, SeventhInsertSplitsTheRootIntoTwoLeaves)
{
    Tree tree(16);
    // Six boxes of 5 by 5, spaced 10 apart, fill the root to its limit without a split.
    for (int i = 0; i < 6; ++i)
        tree.Insert(Rect{i * 10, 0, i * 10 + 5, 5}, i);
    EXPECT_EQ(tree.Height(), 0);
    EXPECT_EQ(tree.Root()->count, 6);
    tree.Insert(Rect{60, 0, 65, 5}, 6);
    ASSERT_EQ(tree.Height(), 1);
    ASSERT_EQ(tree.Root()->count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tree.Root()->branch[i].child->level, 0);
        EXPECT_GE(tree.Root()->branch[i].child->count, 2);
    }
    EXPECT_EQ(CheckTree(tree), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // The seeds are the two rectangles wasting most area together: the ends.
    const Tree::Node* leafOf0 = nullptr;
    const Tree::Node* leafOf6 = nullptr;
    for (int b = 0; b < 2; ++b) {
        const Tree::Node* leaf = tree.Root()->branch[b].child;
        for (int i = 0; i < leaf->count; ++i) {
            if (leaf->branch[i].data == 0)
                leafOf0 = leaf;
            if (leaf->branch[i].data == 6)
                leafOf6 = leaf;
        }
    }
    // Boxes 0 and 6 together span 65 by 5 = 325, of which 50 is used, so 275 is wasted. Neighbours
    // span 15 by 5 = 75 and waste only 25. As seeds of the split, the two ends must land in
    // different leaves.
    EXPECT_NE(leafOf0, leafOf6);
}

TEST(RTreeTest, RemovingDownToOneBranchReinsertsItAndTheRootCollapses)
{
    Tree tree(16);
    for (int i = 0; i < 7; ++i)
        tree.Insert(Rect{i * 10, 0, i * 10 + 5, 5}, i);
    ASSERT_EQ(tree.Height(), 1);
    // Empty one leaf down to a single branch: that branch moves into the other
    // leaf, the lone leaf is dropped and the root (one child) becomes that leaf.
    const Tree::Node* leaf = tree.Root()->branch[0].child;
    // The entries are noted before any removal, because the leaf itself is dropped on the way and
    // must not be read afterwards.
    std::vector<int> inLeaf;
    for (int i = 0; i < leaf->count; ++i)
        inLeaf.push_back(leaf->branch[i].data);
    const int otherCount = 7 - int(inLeaf.size());
    // Stops one short, leaving a single entry, which is below the minimum of two. If the leaf held
    // 3 and the other 4, two are removed and the root ends as a leaf of 4 + 1 = 5.
    for (size_t i = 0; i + 1 < inLeaf.size(); ++i)
        EXPECT_FALSE(tree.Remove(Rect{inLeaf[i] * 10, 0, inLeaf[i] * 10 + 5, 5}, inLeaf[i], false));
    EXPECT_EQ(tree.Height(), 0);
    EXPECT_EQ(tree.Root()->count, otherCount + 1);
    std::vector<int> expected;
    // The search range leaves out the last entry of the leaf, the one that was not removed, so it
    // is expected among the survivors.
    for (int i = 0; i < 7; ++i)
        if (std::find(inLeaf.begin(), inLeaf.end() - 1, i) == inLeaf.end() - 1)
            expected.push_back(i);
    EXPECT_EQ(CheckTree(tree), expected);
}

TEST(RTreeTest, RemoveReportsNotFoundAndFindsAStaleRectangleOverTheWholeTree)
{
    Tree tree(16);
    for (int i = 0; i < 40; ++i)
        tree.Insert(Rect{i * 7, i * 3, i * 7 + 4, i * 3 + 4}, i);
    // Remove answers true when nothing was found and false when the entry was removed. The last
    // argument allows the retry over the whole tree, and even that does not find 999.
    EXPECT_TRUE(tree.Remove(Rect{0, 0, 5, 5}, 999, true));
    // Entry 30 is searched where it is not: only the whole-tree retry finds it.
    EXPECT_TRUE(tree.Remove(Rect{-100, -100, -90, -90}, 30, false));
    EXPECT_FALSE(tree.Remove(Rect{-100, -100, -90, -90}, 30, true));
    // Entry 30 covered exactly this rectangle, 30 * 7 = 210 and 30 * 3 = 90. Its neighbours end at
    // x = 207 and start at x = 217, so an empty result means the right entry went.
    EXPECT_TRUE(Collect(tree, Rect{210, 90, 214, 94}).empty());
    EXPECT_EQ(CheckTree(tree).size(), 39u);
}

TEST(RTreeTest, SearchIsInclusiveOnEveryEdgeAndStopsWhenTheCallbackSaysSo)
{
    Tree tree(16);
    tree.Insert(Rect{10, 10, 20, 20}, 1);
    tree.Insert(Rect{30, 10, 40, 20}, 2);
    // Touching in the single point (20, 20) counts as overlap. Starting at 21, one unit further,
    // does not.
    EXPECT_EQ(Collect(tree, Rect{20, 20, 25, 25}), (std::vector<int>{1}));
    EXPECT_EQ(Collect(tree, Rect{21, 0, 29, 30}), (std::vector<int>{}));
    // A query without height that touches the right edge of one box and the left edge of the other
    // must find both.
    EXPECT_EQ(Collect(tree, Rect{20, 15, 30, 15}), (std::vector<int>{1, 2}));
    int visited = 0;
    int hits = tree.Search(
        Rect{0, 0, 100, 100},
        [](int, void* user) {
            ++*static_cast<int*>(user);
            return false;
        },
        &visited);
    EXPECT_EQ(visited, 1);
    // The entry at which the callback stops the search is still counted.
    EXPECT_EQ(hits, 1);
}

TEST(RTreeTest, SegmentSearchMeetsBoxesTheSegmentCrosses)
{
    Tree tree(16);
    tree.Insert(Rect{10, 10, 20, 20}, 1); // on the diagonal
    tree.Insert(Rect{10, 40, 20, 50}, 2); // below it
    tree.Insert(Rect{45, 45, 55, 55}, 3); // on it, further out
    tree.Insert(Rect{0, 30, 3, 33}, 4);   // left of the segment's start
    // The segment from (5, 5) to (50, 50) crosses box 1 and ends inside box 3. The last box ends
    // at x = 3, before the segment begins.
    std::vector<int> found;
    auto collect = [](int data, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(data);
        return true;
    };
    EXPECT_EQ(tree.SearchSegment(5, 5, 50, 50, collect, &found), 2);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{1, 3}));
    found.clear();
    // Swapped ends must meet the same two boxes. The list is cleared before each search because
    // the callback appends to it.
    EXPECT_EQ(tree.SearchSegment(50, 50, 5, 5, collect, &found), 2); // right to left
    found.clear();
    // A vertical segment has no slope to divide by, so it is a case of its own.
    EXPECT_EQ(tree.SearchSegment(15, 0, 15, 100, collect, &found), 2); // vertical
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{1, 2}));
}

TEST(RTreeTest, RandomInsertsRemovalsAndSearchesAgreeWithBruteForce)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        // Draws 0 to 4 insert, 5 to 7 remove and 8 or 9 search, so the tree tends to grow. A size
        // of 0 gives boxes without width or height.
        std::uniform_int_distribution<int> coord(-200, 800), size(0, 60), op(0, 9);
        Tree tree(8 + int(seed));
        std::map<int, Rect> live;
        int next = 0;
        for (int step = 0; step < 1500; ++step) {
            const int o = op(rng);
            // With nothing stored there is no entry to remove, so an empty map forces an insert
            // whatever was drawn.
            if (o < 5 || live.empty()) {
                const int x = coord(rng), y = coord(rng);
                Rect r{x, y, x + size(rng), y + size(rng)};
                tree.Insert(r, next);
                // Numbers are not reused, so the data value alone identifies an entry. Removal
                // with a stale rectangle depends on that.
                live[next++] = r;
            } else if (o < 8) {
                auto it = live.begin();
                std::advance(it, std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng));
                // Half the removals give a stale rectangle, found by the whole-tree retry.
                const bool stale = (step & 1) != 0;
                // The stale rectangle lies far outside the area in use, which starts at -200, so
                // the first, guided search cannot come across the entry.
                const Rect where = stale ? Rect{-5000, -5000, -4990, -4990} : it->second;
                ASSERT_FALSE(tree.Remove(where, it->first, true));
                live.erase(it);
            } else {
                const int x = coord(rng), y = coord(rng);
                const Rect q{x, y, x + size(rng) * 3, y + size(rng) * 3};
                std::vector<int> expected;
                // The map runs in order of its keys, so the expected list is already sorted like
                // the result of Collect.
                for (const auto& [data, r] : live)
                    if (Tree::Overlap(q, r))
                        expected.push_back(data);
                ASSERT_EQ(Collect(tree, q), expected) << "seed " << seed << " step " << step;
            }
            // Walking the whole tree is costly, so its structure is checked every 100 steps, while
            // each search is compared as it happens.
            if (step % 100 == 0) {
                std::vector<int> all;
                for (const auto& entry : live)
                    all.push_back(entry.first);
                ASSERT_EQ(CheckTree(tree), all) << "seed " << seed << " step " << step;
            }
        }
        // Removing everything leaves an empty leaf root.
        for (const auto& [data, r] : live)
            ASSERT_FALSE(tree.Remove(r, data, true));
        // Removing the last entries must also take down the inner levels, not leave a tall tree
        // with nothing in it.
        EXPECT_EQ(tree.Height(), 0);
        EXPECT_EQ(tree.Root()->count, 0);
    }
}

} // namespace
