// Checks that interface objects carry the names of the fields that hold them, so scripts can press them.
#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace mp::test {

// Visits a component's Fields: every object reference must point at an object named like the field.
class FieldNameCheck {
public:
    explicit FieldNameCheck(std::set<std::string> exempt = {}) : m_exempt(std::move(exempt)) {}

    template <class T>
    void operator()(const char* field, Ref<T>& ref) {
        if (m_exempt.count(field)) return;
        ++checked;
        if (!ref) {
            ADD_FAILURE() << field << " holds nothing";
            return;
        }
        EXPECT_EQ(NameOf(*ref), field) << "the object held by " << field;
    }
    template <class T>
    void operator()(const char*, std::vector<T>&) {}  // lists hold several objects: no one name
    template <class T>
    void operator()(const char*, T&) {}

    int checked = 0;

private:
    static const std::string& NameOf(SceneObject& o) { return o.Name(); }
    template <class C>
    static const std::string& NameOf(C& c) { return c.Owner().Name(); }
    std::set<std::string> m_exempt;
};

} // namespace mp::test
