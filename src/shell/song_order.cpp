// A shuffled round is a keyed permutation of the turns, computed turn by
// turn: no table of the list's length is kept, so a list of any length costs
// nothing beyond its names. The permutation is a four-round Feistel network
// over the smallest even power of two not below the count, walked until it
// lands inside the list.

#include "shell/song_order.h"

namespace qelmin::shell {
namespace {

std::uint64_t mixed(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

std::uint32_t permuted(std::uint32_t index, unsigned halfBits, std::uint64_t key)
{
    const std::uint32_t mask = (1u << halfBits) - 1;
    std::uint32_t left = index >> halfBits;
    std::uint32_t right = index & mask;
    for (std::uint64_t step = 0; step < 4; ++step) {
        const auto scrambled = static_cast<std::uint32_t>(mixed(key ^ (step << 32) ^ right)) & mask;
        const std::uint32_t next = left ^ scrambled;
        left = right;
        right = next;
    }
    return left << halfBits | right;
}

} // namespace

unsigned songOfTurn(const SongOrder& order)
{
    if (!order.shuffle || order.count < 2) {
        return order.turn;
    }
    unsigned halfBits = 1;
    while ((std::uint64_t{1} << (2 * halfBits)) < order.count) {
        ++halfBits;
    }
    const std::uint64_t key = mixed(order.seed ^ mixed(order.round));
    std::uint32_t song = order.turn;
    do { // a bijection of the wider range: walking it from a turn inside the list comes back inside
        song = permuted(song, halfBits, key);
    } while (song >= order.count);
    return song;
}

bool moveOn(SongOrder& order)
{
    if (order.turn + 1 < order.count) {
        ++order.turn;
        return true;
    }
    if (!order.repeat) {
        return false;
    }
    ++order.round;
    order.turn = 0;
    return true;
}

bool moveBack(SongOrder& order)
{
    if (order.turn > 0) {
        --order.turn;
        return true;
    }
    if (order.round == 0) {
        return false;
    }
    --order.round;
    order.turn = order.count - 1;
    return true;
}

} // namespace qelmin::shell
