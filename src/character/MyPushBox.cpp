// The push box: its number drawn at the start, the countdown while pushed, the burst at 0.
#include "character/MyPushBox.h"

#include "character/MyCharacterControl.h"
#include "character/OneOffEffect.h"
#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

using namespace mp;

MP_REGISTER_COMPONENT(MyPushBox);

namespace {
// The dump's "pushBoxes" section: every box of the road with what is left on it, and how many burst.
nlohmann::json DumpBoxes(World& world) {
    nlohmann::json boxes = nlohmann::json::array();
    for (SceneObject* o : world.FindObjectsWithTag("MyPushBox")) {
        MyPushBox* box = o->GetComponent<MyPushBox>();
        if (!box || o->IsDestroyed()) continue;
        boxes.push_back({{"name", o->Path()}, {"number", box->m_lastValue}, {"value", box->m_curBoxValue},
                         {"push", box->m_bPush}, {"transparent", box->m_bTransparent},
                         {"position", FieldCodec<Vec3>::Write(o->GetTransform().Position())}});
    }
    return {{"boxes", boxes}, {"burst", MyPushBox::StageOf(world).burstThisStage}};
}
} // namespace

void MyPushBox::OnStart() {
    World& world = GetWorld();
    world.SetDumpSection("pushBoxes", [&world] { return DumpBoxes(world); });
    int& range = StageOf(world).pushBoxRange;
    const int v = world.Rng().Range(4, range);
    m_boxValue = m_curBoxValue = static_cast<float>(v);
    m_lastValue = v;
    ShowNumber(std::to_string(v));
    range = std::min(LAST_RANGE, range + 6);
}

void MyPushBox::PostUpdate() {
    PlaceNumber();
    if (!m_bPush) return;
    // A long frame never takes off more than is left: the push costs exactly 5 food a unit and the box
    // moves exactly 1.5 units over the whole of it.
    const float d = std::min(GetWorld().Time().deltaTime * m_pushSpeed, m_curBoxValue);
    m_curBoxValue -= d;
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Forward() * (1.5f * d / m_boxValue));
    const int n = static_cast<int>(std::trunc(m_curBoxValue));
    const int taken = m_lastValue - n;
    m_lastValue = n;
    if (taken != 0) MyCharacterControl::Instance()->PushBoxValue(taken * 5);
    if (IsDestroyed()) return;  // the runner died of it and took the box along
    if (n < 1) {
        ShowNumber("");
        m_bPush = false;
        ShowEffect("pushbox_broken", t.Position() + Vec3(0, 2.5f, 0));
        GetWorld().Destroy(&Owner());
        ++StageOf(GetWorld()).burstThisStage;
    } else {
        ShowNumber(std::to_string(n));
    }
}

void MyPushBox::PlaceNumber() {
    if (!numberTxt || numberLift <= 0) return;
    Transform& t = numberTxt->GetTransform();
    if (!m_numberRestKnown) {
        m_numberRest = t.LocalPosition();
        m_numberRestKnown = true;
    }
    Vec3 target = m_numberRest;
    const bool raised = m_bPush && MyCharacterControl::Exists();
    if (raised) {
        // The lower edge of the digits over the head point; the box may be turned but stands upright.
        const float head = MyCharacterControl::Instance()->GetHeadPosition().y;
        const float worldY = head + numberLift + numberTxt->characterSize * 0.5f;
        target.y = std::max(m_numberRest.y, worldY - GetTransform().Position().y);
    }
    numberTxt->faceCamera = raised;
    const Vec3 at = t.LocalPosition();
    if (at == target) return;
    // A quick glide rather than a jump; it lands exactly.
    const float k = std::min(1.0f, GetWorld().Time().deltaTime * 18.0f);
    const Vec3 next = glm::length(target - at) < 0.01f ? target : at + (target - at) * k;
    t.SetLocalPosition(next);
}

void MyPushBox::SetTransparent(bool bTransparent) {
    if (bTransparent == m_bTransparent) return;
    m_bTransparent = bTransparent;
    if (box) box->SetActive(!bTransparent);
    if (tbox) tbox->SetActive(bTransparent);
}

void MyPushBox::ShowEffect(const std::string& effectName, const Vec3& position) { ShowOneOffEffect(GetWorld(), effectName, position); }

void MyPushBox::ShowNumber(const std::string& s) {
    if (numberTxt) numberTxt->text = s;
}
