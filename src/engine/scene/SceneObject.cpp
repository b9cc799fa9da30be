// Scene object hierarchy: activation, parenting, lookup by name and path, attaching components.
#include "engine/scene/SceneObject.h"

#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace mp {

SceneObject::SceneObject(World& world, std::string name) : m_world(world), m_transform(*this), m_name(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_destroyed) return;
    m_activeSelf = active;
    // A root counts as having an active parent, so its own flag alone decides.
    const bool parentActive = m_parent ? m_parent->m_activeInHierarchy : true;
    UpdateActiveInHierarchy(parentActive);
}

// Stops where the effective state stays the same: below a child that is switched off itself,
// nothing is visited when an ancestor changes.
void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && m_activeSelf;
    if (now == m_activeInHierarchy) return;
    // Set before the world is told, so code run by that call sees the new state. The object is
    // reported before its children.
    m_activeInHierarchy = now;
    m_world.OnActivationChanged(*this, now);
    // Indexing and reading the size again on each pass keep the loop valid if a callback appends a
    // child.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateActiveInHierarchy(now);
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    // Refuses itself and its own descendants, since either would make a ring of objects that own
    // each other.
    if (parent == m_parent || parent == this || (parent && parent->IsChildOf(*this))) return;
    // The world pose must be read before the move, while it still derives from the old parent.
    const Vec3 worldPos = m_transform.Position();
    const Quat worldRot = m_transform.Rotation();
    const Vec3 worldScale = m_transform.LossyScale();

    auto& from = m_parent ? m_parent->m_children : m_world.m_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Nothing has changed yet at this point, so leaving here keeps the hierarchy as it was.
    if (it == from.end()) return;
    // Ownership passes through this local pointer, so the erase below destroys only an emptied
    // slot and not the object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    m_parent = parent;
    (parent ? parent->m_children : m_world.m_roots).push_back(std::move(self));
    m_transform.MarkWorldDirty();

    if (worldPositionStays) {
        m_transform.SetPosition(worldPos);
        m_transform.SetRotation(worldRot);
        const Vec3 parentScale = parent ? parent->GetTransform().LossyScale() : Vec3(1);
        // World scale 2 under a parent of scale 4 becomes local scale 0.5. The lower bound avoids
        // dividing by zero under a parent flattened on some axis.
        m_transform.SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-6f)));
    }
    // Comes last so that activation callbacks find the new parent and the final pose in place.
    UpdateActiveInHierarchy(parent ? parent->m_activeInHierarchy : true);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* p = m_parent; p; p = p->m_parent)
        if (p == &ancestor) return true;
    return false;
}

// Walks one path part at a time from this object: "../B/C" goes to the parent, then its child B,
// then C. An empty path gives this object, and ".." on a root gives null.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so a leading slash does not restart at the root: "/B" means the
        // same as "B".
        if (part.empty() || part == ".") continue;
        const SceneObject* next = nullptr;
        if (part == "..") {
            next = current->m_parent;
        } else {
            // Looks at direct children only, inactive ones included. Among siblings of the same
            // name the first one not destroyed wins.
            for (const auto& child : current->m_children)
                if (!child->m_destroyed && child->m_name == part) {
                    next = child.get();
                    break;
                }
        }
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

SceneObject* SceneObject::FindInDescendants(std::string_view name) {
    if (m_name == name) return this;
    for (const auto& child : m_children)
        if (SceneObject* found = child->FindInDescendants(name)) return found;
    return nullptr;
}

std::string SceneObject::Path() const {
    std::string path = "/" + m_name;
    // Ancestors are put in front while climbing, so C under B under root A gives "/A/B/C".
    for (const SceneObject* p = m_parent; p; p = p->m_parent) path = "/" + p->m_name + path;
    return path;
}

Component* SceneObject::AddComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    return Attach(type.create(), type);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
    Component* c = component.get();
    // Owner and type are set before the world is told, because the component's accessors
    // dereference both. The type's address is kept, so the record must outlive the component.
    c->m_owner = this;
    c->m_type = &type;
    m_components.push_back(std::move(component));
    m_world.Attached(*c);
    return c;
}

} // namespace mp
