// The grid layout: active children fill cells row by row from the top, centred across the parent.
#include "UiFixture.h"

#include "engine/ui/GridLayout.h"

using namespace mp;

namespace {

// A list 500 wide with seven cells in three columns is laid out by the grid when a frame runs, so
// the tests call Frame() after each change and only then read positions. Those are cell centres
// measured from the parent's top left corner, with y negative downwards.
class GridLayoutTest : public test::UiFixture {
protected:
    void SetUp() override {
        list = AddRect("List", nullptr, {.size = {500, 400}});
        grid = list->Owner().AddComponent<GridLayout>();
        grid->columns = 3;
        grid->cellSize = {100, 80};
        grid->spacing = {20, 10};
        grid->paddingTop = 5;
        for (int i = 0; i < 7; ++i) cells.push_back(AddRect("Cell" + std::to_string(i), &list->Owner()));
    }
    Vec2 At(int i) const { return cells[i]->AnchoredPosition(); }

    RectTransform* list = nullptr;
    GridLayout* grid = nullptr;
    std::vector<RectTransform*> cells;
};

TEST_F(GridLayoutTest, ActiveChildrenFillRowsFromTheTopCentredAcross) {
    Frame();
    // Three columns of 100 with 20 between take 340 of 500: 80 on each side.
    test::ExpectNear(At(0), {130, -45});
    // One column is 100 + 20 further right. The first row lies at 5 + 80 / 2 = 45 below the top,
    // and each further row 80 + 10 lower.
    test::ExpectNear(At(1), {250, -45});
    test::ExpectNear(At(2), {370, -45});
    test::ExpectNear(At(3), {130, -135});
    test::ExpectNear(At(6), {130, -225});
    test::ExpectNear(cells[4]->SizeDelta(), {100, 80});
    test::ExpectNear(cells[4]->AnchorMin(), {0, 1});
}

TEST_F(GridLayoutTest, HiddenChildrenTakeNoCellAndTheGridClosesUpOnTheNextFrame) {
    Frame();
    cells[0]->Owner().SetActive(false);
    cells[2]->Owner().SetActive(false);
    Frame();
    test::ExpectNear(At(1), {130, -45});
    test::ExpectNear(At(3), {250, -45});
    test::ExpectNear(At(4), {370, -45});
    test::ExpectNear(At(5), {130, -135});
    cells[0]->Owner().SetActive(true);
    Frame();
    // A child shown again returns to its place in child order, pushing cell 1 back to the second
    // column.
    test::ExpectNear(At(0), {130, -45});
    test::ExpectNear(At(1), {250, -45});
}

} // namespace
