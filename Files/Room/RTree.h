#pragma once
// A two-dimensional R-tree of inclusive integer rectangles with float areas,
// at most MAXNODES and at least MINNODES branches per node (quadratic split).
// The collision pass keeps every tracked instance's bounding box in one
// (RTree<CInstance*, int, float, 6, 2>); the place queries search it.
//
// Nodes come from an RTreeNodePool: fixed blocks of nodes from the memory
// manager, kept until the tree is destroyed, with freed nodes on a free list.
#include <cstddef>
#include <cstdint>

// Fixed-size node blocks; a freed node's first word links the free list.
class RTreeNodePool {
public:
    RTreeNodePool(size_t nodeSize, int nodesPerBlock);
    ~RTreeNodePool();
    RTreeNodePool(const RTreeNodePool&) = delete;
    RTreeNodePool& operator=(const RTreeNodePool&) = delete;

    void* Alloc();
    void Free(void* node);
    int BlockCount() const { return m_blockCount; }

private:
    size_t m_nodeSize;
    int m_nodesPerBlock;
    void* m_freeList = nullptr;
    void** m_blocks = nullptr; // each block's first word links the previous block
    int m_blockCount = 0;
    char* m_carve = nullptr;   // next uncarved node of the newest block
    int m_carveLeft = 0;
};

template <typename DATA, typename ELEM, typename AREA, int MAXNODES = 6, int MINNODES = 2>
class RTree {
    static_assert(MINNODES > 0 && MAXNODES > MINNODES, "node fill");

public:
    // Inclusive on every edge.
    struct Rect {
        ELEM minX, minY, maxX, maxY;
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child; // inner nodes
        DATA data;   // leaves
    };
    struct Node {
        int32_t count; // branches in use
        int32_t level; // 0 leaf, -1 fresh
        Branch branch[MAXNODES];
    };
    // False stops the search.
    using Callback = bool (*)(DATA data, void* user);

    explicit RTree(int nodesPerBlock) : m_pool(sizeof(Node), nodesPerBlock)
    {
        m_root = NewNode();
        m_root->level = 0;
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const Rect& rect, DATA data)
    {
        Branch branch;
        branch.rect = rect;
        branch.child = nullptr;
        branch.data = data;
        InsertBranch(branch, 0);
    }

    // True when the data was not found. The rectangle guides the descent; with
    // searchWholeTree a miss is retried over the whole tree.
    bool Remove(const Rect& rect, DATA data, bool searchWholeTree)
    {
        ReinsertNode* reinsert = nullptr;
        bool notFound = RemoveRec(rect, data, m_root, &reinsert);
        if (notFound && searchWholeTree && m_root->count > 0)
            notFound = RemoveRec(NodeCover(m_root), data, m_root, &reinsert);
        if (notFound)
            return true;
        while (reinsert != nullptr) {
            ReinsertNode* entry = reinsert;
            reinsert = entry->next;
            Node* node = entry->node;
            for (int i = 0; i < node->count; ++i)
                InsertBranch(node->branch[i], node->level);
            FreeNode(node);
            m_pool.Free(entry);
        }
        if (m_root->level > 0 && m_root->count == 1) {
            Node* child = m_root->branch[0].child;
            FreeNode(m_root);
            m_root = child;
        }
        return false;
    }

    // Visits, depth first in branch order, every leaf branch overlapping the
    // rectangle; returns the number of leaf hits up to the stop.
    int Search(const Rect& rect, Callback callback, void* user) const
    {
        int hits = 0;
        SearchRec(m_root, rect, callback, user, &hits);
        return hits;
    }

    // Visits every node and leaf entry whose box, widened by one unit on
    // every side, the segment crosses; the per-entry callback decides whether
    // to go on. Returns the entries met. The margin covers segments whose end
    // points were truncated to whole numbers and boxes that stand for the
    // pixels left..right (up to right + 1), so no entry that the exact line
    // test accepts is passed over.
    int SearchSegment(ELEM x1, ELEM y1, ELEM x2, ELEM y2, Callback callback, void* user) const
    {
        Segment s;
        if (x2 < x1) {
            s.x1 = x2, s.y1 = y2, s.x2 = x1, s.y2 = y1;
        } else {
            s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
        }
        int hits = 0;
        SegmentRec(m_root, s, callback, user, &hits);
        return hits;
    }

    // The level of the root (0 while the root is a leaf).
    int Height() const { return m_root->level; }
    const Node* Root() const { return m_root; }
    int BlockCount() const { return m_pool.BlockCount(); }

    static Rect Combine(const Rect& a, const Rect& b)
    {
        return Rect{a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                    a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    static AREA Area(const Rect& r) { return AREA(r.maxX - r.minX) * AREA(r.maxY - r.minY); }
    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
    }

private:
    static constexpr int kBuffer = MAXNODES + 1;

    // Pool-sized entry of the reinsertion list (nodes are at least this big).
    struct ReinsertNode {
        ReinsertNode* next;
        Node* node;
    };
    static_assert(sizeof(ReinsertNode) <= sizeof(Node), "reinsert entry fits a node");

    struct Segment {
        ELEM x1, y1, x2, y2;
    };

    struct Partition {
        Branch branches[kBuffer];
        Rect cover;
        AREA coverArea;
        int group[kBuffer];
        int count[2];
        Rect groupCover[2];
        AREA groupArea[2];
    };

    Node* NewNode()
    {
        Node* node = static_cast<Node*>(m_pool.Alloc());
        node->count = 0;
        node->level = -1;
        return node;
    }
    void FreeNode(Node* node) { m_pool.Free(node); }

    static Rect NodeCover(const Node* node)
    {
        Rect rect = node->branch[0].rect;
        for (int i = 1; i < node->count; ++i)
            rect = Combine(rect, node->branch[i].rect);
        return rect;
    }

    // Adds the branch, splitting a full node into it and *newNode; true on a split.
    bool AddBranch(const Branch& branch, Node* node, Node** newNode)
    {
        if (node->count < MAXNODES) {
            node->branch[node->count++] = branch;
            return false;
        }
        SplitNode(node, branch, newNode);
        return true;
    }

    static void DisconnectBranch(Node* node, int index)
    {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    // The branch whose rectangle grows least; ties to the smaller area.
    static int PickBranch(const Rect& rect, const Node* node)
    {
        int best = 0;
        AREA bestIncrease = 0, bestArea = 0;
        for (int i = 0; i < node->count; ++i) {
            const Rect& current = node->branch[i].rect;
            AREA area = Area(current);
            AREA increase = Area(Combine(rect, current)) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        return best;
    }

    // True when node split into *newNode.
    bool InsertRec(const Branch& branch, Node* node, Node** newNode, int level)
    {
        if (node->level > level) {
            Node* other = nullptr;
            int index = PickBranch(branch.rect, node);
            if (!InsertRec(branch, node->branch[index].child, &other, level)) {
                node->branch[index].rect = Combine(branch.rect, node->branch[index].rect);
                return false;
            }
            node->branch[index].rect = NodeCover(node->branch[index].child);
            Branch added;
            added.child = other;
            added.rect = NodeCover(other);
            added.data = DATA();
            return AddBranch(added, node, newNode);
        }
        return AddBranch(branch, node, newNode);
    }

    void InsertBranch(const Branch& branch, int level)
    {
        Node* newNode = nullptr;
        if (!InsertRec(branch, m_root, &newNode, level))
            return;
        Node* root = NewNode();
        root->level = m_root->level + 1;
        Branch first;
        first.rect = NodeCover(m_root);
        first.child = m_root;
        first.data = DATA();
        Branch second;
        second.rect = NodeCover(newNode);
        second.child = newNode;
        second.data = DATA();
        root->branch[0] = first;
        root->branch[1] = second;
        root->count = 2;
        m_root = root;
    }

    static void Classify(Partition& p, int index, int group)
    {
        p.group[index] = group;
        if (p.count[group] == 0)
            p.groupCover[group] = p.branches[index].rect;
        else
            p.groupCover[group] = Combine(p.branches[index].rect, p.groupCover[group]);
        p.groupArea[group] = Area(p.groupCover[group]);
        ++p.count[group];
    }

    static void PickSeeds(Partition& p)
    {
        AREA areas[kBuffer];
        for (int i = 0; i < kBuffer; ++i)
            areas[i] = Area(p.branches[i].rect);
        AREA worst = -p.coverArea - 1;
        int seed0 = 0, seed1 = 1;
        for (int i = 0; i < kBuffer - 1; ++i)
            for (int j = i + 1; j < kBuffer; ++j) {
                AREA waste = Area(Combine(p.branches[i].rect, p.branches[j].rect)) - areas[i] - areas[j];
                if (waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        Classify(p, seed0, 0);
        Classify(p, seed1, 1);
    }

    static void ChoosePartition(Partition& p)
    {
        constexpr int limit = kBuffer - MINNODES;
        for (int i = 0; i < kBuffer; ++i)
            p.group[i] = -1;
        p.count[0] = p.count[1] = 0;
        p.groupArea[0] = p.groupArea[1] = 0;
        PickSeeds(p);
        while (p.count[0] + p.count[1] < kBuffer && p.count[0] < limit && p.count[1] < limit) {
            AREA biggest = -1;
            int chosen = -1, chosenGroup = 0;
            for (int i = 0; i < kBuffer; ++i) {
                if (p.group[i] != -1)
                    continue;
                AREA growth0 = Area(Combine(p.branches[i].rect, p.groupCover[0])) - p.groupArea[0];
                AREA growth1 = Area(Combine(p.branches[i].rect, p.groupCover[1])) - p.groupArea[1];
                AREA diff = growth1 - growth0;
                int group = 0;
                if (diff < 0) {
                    diff = -diff;
                    group = 1;
                }
                if (chosen < 0 || diff > biggest || (diff == biggest && p.count[group] < p.count[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = group;
                }
            }
            Classify(p, chosen, chosenGroup);
        }
        if (p.count[0] + p.count[1] < kBuffer) {
            int group = p.count[0] >= limit ? 1 : 0;
            for (int i = 0; i < kBuffer; ++i)
                if (p.group[i] == -1)
                    Classify(p, i, group);
        }
    }

    void SplitNode(Node* node, const Branch& branch, Node** newNode)
    {
        Partition p;
        for (int i = 0; i < MAXNODES; ++i)
            p.branches[i] = node->branch[i];
        p.branches[MAXNODES] = branch;
        p.cover = p.branches[0].rect;
        for (int i = 1; i < kBuffer; ++i)
            p.cover = Combine(p.cover, p.branches[i].rect);
        p.coverArea = Area(p.cover);
        ChoosePartition(p);
        int level = node->level;
        node->count = 0;
        Node* other = NewNode();
        other->level = level;
        for (int i = 0; i < kBuffer; ++i) {
            Node* target = p.group[i] == 0 ? node : other;
            target->branch[target->count++] = p.branches[i];
        }
        *newNode = other;
    }

    // True when not found.
    bool RemoveRec(const Rect& rect, DATA data, Node* node, ReinsertNode** reinsert)
    {
        if (node->level > 0) {
            for (int i = 0; i < node->count; ++i) {
                if (!Overlap(rect, node->branch[i].rect))
                    continue;
                Node* child = node->branch[i].child;
                if (RemoveRec(rect, data, child, reinsert))
                    continue;
                if (child->count >= MINNODES) {
                    node->branch[i].rect = NodeCover(child);
                } else {
                    auto* entry = static_cast<ReinsertNode*>(m_pool.Alloc());
                    entry->node = child;
                    entry->next = *reinsert;
                    *reinsert = entry;
                    DisconnectBranch(node, i);
                }
                return false;
            }
            return true;
        }
        for (int i = 0; i < node->count; ++i)
            if (node->branch[i].data == data) {
                DisconnectBranch(node, i);
                return false;
            }
        return true;
    }

    // False when the callback stopped the search.
    static bool SearchRec(const Node* node, const Rect& rect, Callback callback, void* user, int* hits)
    {
        if (node->level > 0) {
            for (int i = 0; i < node->count; ++i)
                if (Overlap(rect, node->branch[i].rect) && !SearchRec(node->branch[i].child, rect, callback, user, hits))
                    return false;
            return true;
        }
        for (int i = 0; i < node->count; ++i)
            if (Overlap(rect, node->branch[i].rect)) {
                ++*hits;
                if (callback != nullptr && !callback(node->branch[i].data, user))
                    return false;
            }
        return true;
    }

    // The segment (x1 <= x2) clipped to the widened box's x range meets its
    // widened y range.
    static bool Crosses(const Segment& s, const Rect& box)
    {
        const Rect r{box.minX - 1, box.minY - 1, box.maxX + 1, box.maxY + 1};
        ELEM lo = s.x1 > r.minX ? s.x1 : r.minX;
        ELEM hi = s.x2 < r.maxX ? s.x2 : r.maxX;
        if (lo > hi)
            return false;
        double ya, yb;
        if (s.x1 == s.x2) {
            ya = double(s.y1);
            yb = double(s.y2);
        } else {
            double slope = double(s.y2 - s.y1) / double(s.x2 - s.x1);
            ya = double(s.y1) + slope * double(lo - s.x1);
            yb = double(s.y1) + slope * double(hi - s.x1);
        }
        double yMin = ya < yb ? ya : yb, yMax = ya < yb ? yb : ya;
        return yMin <= double(r.maxY) && double(r.minY) <= yMax;
    }

    static bool SegmentRec(const Node* node, const Segment& s, Callback callback, void* user, int* hits)
    {
        for (int i = 0; i < node->count; ++i) {
            if (!Crosses(s, node->branch[i].rect))
                continue;
            if (node->level > 0) {
                if (!SegmentRec(node->branch[i].child, s, callback, user, hits))
                    return false;
                continue;
            }
            ++*hits;
            if (callback != nullptr && !callback(node->branch[i].data, user))
                return false;
        }
        return true;
    }

    RTreeNodePool m_pool;
    Node* m_root;
};
