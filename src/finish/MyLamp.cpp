// A multiplier lamp: its value and number, the lighting check against the rising bag, the camera and chest cues.
#include "finish/MyLamp.h"

#include "character/MyFollowCamera.h"
#include "engine/assets/Fields.h"
#include "finish/MyLamps.h"
#include "finish/MySandBag.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"

#include <charconv>

using namespace mp;

// Each frame an unlit lamp compares its height with the flying sandbag's and lights once the bag
// is near enough. Lighting plays a sound, stores the lamp's value as the stage multiple and swaps
// the material; the last lamp also opens the chest, and the one at index 20 changes the camera's
// wanted view. Reset lets a lamp light again.
MP_REGISTER_COMPONENT(MyLamp);

std::string MyLamp::ValueText(float value) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return "x" + std::string(buf, end);
}

void MyLamp::SetLampValue(int idx) {
    m_index = idx;
    // Index 0 gives 1, index 1 gives 1.5 and index 38 gives 20.
    m_value = static_cast<float>(idx) * 0.5f + 1;
    if (numberTxt) numberTxt->text = ValueText(m_value);
}

void MyLamp::Reset() {
    m_bLighted = false;
    ShowMaterial(0);
}

void MyLamp::ShowMaterial(int index) {
    // A template with too few looks keeps the one it shows.
    if (!meshRenderer || index < 0 || index >= static_cast<int>(materials.size()) || !materials[index]) return;
    meshRenderer->SetSharedMaterials({materials[index]});
}

void MyLamp::Update() {
    if (m_bLighted || !MySandBag::Exists()) return;
    const MySandBag* bag = MySandBag::Instance();
    if (!bag->bFly()) return;
    // With REACH at 4, a lamp at height 10 lights once the bag's root is at 6 or higher.
    if (GetTransform().Position().y > bag->GetTransform().Position().y + REACH) return;

    SoundMusicPlayer::Instance()->PlayerSound("gold");
    MyGameLogic::Instance()->m_curStageMultiple = m_value;
    m_bLighted = true;
    ShowMaterial(m_index + 1);
    if (m_index == MyLamps::LAMP_COUNT - 1) {
        MyLamps::Instance()->ChestOpen();
    } else if (m_index == 20) {
        MyFollowCamera* camera = MyFollowCamera::Instance();
        camera->wantedHeight = 4;
        camera->wantedDistance = 20;
        camera->wantedFocusAngle = 25;
        camera->wantedRotationAngleY = -25;
    }
}
