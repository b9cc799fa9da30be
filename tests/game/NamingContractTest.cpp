// The main interface's objects carry the names of the MainUI fields that hold them.
#include "GameWorld.h"
#include "NamingContract.h"

#include "engine/ui/UiEventSystem.h"
#include "ui/MainUI.h"

#include <gmock/gmock.h>

using namespace mp;

TEST(NamingContractTest, EveryInterfaceObjectIsNamedAfterItsField) {
    test::GameWorld g;
    g.Frame();
    test::FieldNameCheck check({"uiCanvas"});  // the root every path starts from keeps the name Canvas
    MainUI::Instance()->Fields(check);
    EXPECT_GT(check.checked, 20);
}

TEST(NamingContractTest, TheControlsAreTheFieldsAndTheUnheldButtons) {
    test::GameWorld g;
    g.Frame();
    EXPECT_THAT(g.world->System<UiEventSystem>().ControlNames(),
                testing::IsSupersetOf({"startBtn", "shopBtn", "setBtn", "rebornBtn", "restartBtn", "musicToggle", "soundToggle",
                                       "shakeToggle"}));
}
