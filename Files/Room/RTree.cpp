/*
 * Hands out nodes of one size, carved in turn from large blocks; freed nodes are reused first, and
 * no block is given back before the pool is destroyed.
 */
#include "Files/Room/RTree.h"

#include "Platform/MemoryManager.h"

namespace {
constexpr size_t kWord = sizeof(void*);
// Rounds up to whole words, so with 8-byte words 20 becomes 24 and each node in a block stays
// word-aligned.
size_t RoundUp(size_t size) { return (size + kWord - 1) / kWord * kWord; }
} // namespace

RTreeNodePool::RTreeNodePool(size_t nodeSize, int nodesPerBlock)
    : m_nodeSize(RoundUp(nodeSize < kWord ? kWord : nodeSize)), m_nodesPerBlock(nodesPerBlock < 1 ? 1 : nodesPerBlock)
{
}

RTreeNodePool::~RTreeNodePool()
{
    while (m_blocks != nullptr) {
        // The link lies inside the block, so it has to be read before the block is freed.
        void** previous = static_cast<void**>(*m_blocks);
        MemoryManager::Free(m_blocks);
        m_blocks = previous;
    }
}

void* RTreeNodePool::Alloc()
{
    if (m_freeList != nullptr) {
        void* node = m_freeList;
        m_freeList = *static_cast<void**>(node);
        return node;
    }
    if (m_carveLeft == 0) {
        // The block starts with one word linking the previous block.
        auto** block = static_cast<void**>(
            MemoryManager::Alloc(kWord + m_nodeSize * size_t(m_nodesPerBlock), "Files/Room/RTree", __LINE__, false));
        *block = m_blocks;
        m_blocks = block;
        ++m_blockCount;
        m_carve = reinterpret_cast<char*>(block) + kWord;
        m_carveLeft = m_nodesPerBlock;
    }
    void* node = m_carve;
    m_carve += m_nodeSize;
    --m_carveLeft;
    return node;
}

void RTreeNodePool::Free(void* node)
{
    *static_cast<void**>(node) = m_freeList;
    m_freeList = node;
}
