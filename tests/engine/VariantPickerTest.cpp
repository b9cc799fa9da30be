// The seeded choice of a shown child: one child at a time, the same for the same seed, every child reachable.
#include "TestWorld.h"

#include "engine/scene/VariantPicker.h"

#include <gtest/gtest.h>

#include <set>

namespace mp {
namespace {

struct Picked {
    VariantPicker* picker;
    SceneObject* root;
};

// The children are made before the picker is added, so it finds them all from the start. With a
// count of 0 the root stays childless, which the last test needs.
Picked MakePicker(World& world, int children) {
    SceneObject* root = world.CreateObject("Looks");
    for (int i = 0; i < children; ++i) world.CreateObject("Look" + std::to_string(i), root);
    return {root->AddComponent<VariantPicker>(), root};
}

// Reads each child's own flag in child order, so an index here means the same as the one Pick
// returns.
std::vector<bool> Shown(const SceneObject& root) {
    std::vector<bool> out;
    for (const auto& c : root.Children()) out.push_back(c->ActiveSelf());
    return out;
}

TEST(VariantPicker, ShowsExactlyTheChildItReturnsAndTheSameForTheSameSeed) {
    // Covers a single child, seed 0, a seed with bits only in its upper parts, and the largest
    // seed, whose neighbour below wraps round to 0.
    const struct {
        int children;
        uint64_t seed;
    } cases[] = {{1, 0}, {1, 77}, {3, 0}, {3, 1}, {6, 2}, {6, (5ull << 32) | (4 << 8)}, {6, ~0ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children << " children, seed " << c.seed);
        test::TestWorld tw;
        const Picked p = MakePicker(tw.world, c.children);
        const int chosen = p.picker->Pick(c.seed);
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, c.children);
        const std::vector<bool> shown = Shown(*p.root);
        for (int i = 0; i < c.children; ++i) EXPECT_EQ(shown[static_cast<size_t>(i)], i == chosen) << "child " << i;
        // Another seed is picked in between, so that an unchanged scene cannot pass for a repeated
        // choice.
        p.picker->Pick(c.seed + 1);
        EXPECT_EQ(p.picker->Pick(c.seed), chosen) << "the seed alone decides";
        EXPECT_EQ(Shown(*p.root), shown);
        EXPECT_EQ(VariantPicker::Index(c.seed, c.children), chosen);
    }
}

TEST(VariantPicker, NeighbouringSeedsReachEveryChildAndDrawNoRandomNumbers) {
    test::TestWorld tw;
    const Picked p = MakePicker(tw.world, 6);
    // A copy of the generator, not a reference. Both draw once at the end, and the numbers agree
    // only if no Pick took one in between.
    Random before = tw.world.Rng();
    // Pieces of one stage: seeds that differ only in the piece number.
    std::set<int> seen;
    int repeats = 0, last = -1;
    for (uint64_t piece = 0; piece < 24; ++piece) {
        const int k = p.picker->Pick((7ull << 32) | (piece << 8));
        seen.insert(k);
        // `last` starts at -1, which no pick gives here, so the first piece never counts as a
        // repeat.
        repeats += k == last ? 1 : 0;
        last = k;
    }
    EXPECT_EQ(seen.size(), 6u) << "every look is used";
    // There are 23 neighbouring pairs; an even choice among six would repeat in about 4 of them,
    // so 12 leaves wide room.
    EXPECT_LT(repeats, 12) << "neighbours do not mostly repeat";
    EXPECT_EQ(tw.world.Rng().Range(0, 1 << 30), before.Range(0, 1 << 30)) << "the world's random numbers are untouched";
}

TEST(VariantPicker, NoChildrenIsNoChoice) {
    test::TestWorld tw;
    const Picked p = MakePicker(tw.world, 0);
    EXPECT_EQ(p.picker->Pick(3), -1);
    EXPECT_EQ(VariantPicker::Index(3, 0), -1);
    // A negative count is treated like zero, which matters to callers of the static form that work
    // out the count themselves.
    EXPECT_EQ(VariantPicker::Index(3, -2), -1);
}

} // namespace
} // namespace mp
