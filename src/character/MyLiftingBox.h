// A lifting obstacle: names its moving part; the motion itself belongs to the template.
#pragma once
#include "engine/scene/Component.h"

class MyLiftingBox : public mp::Component {
    MP_COMPONENT(MyLiftingBox)
public:
    mp::Ref<mp::SceneObject> lifting;

    template <class V>
    void Fields(V& v) { v("lifting", lifting); }
};
