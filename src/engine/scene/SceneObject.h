// A node of the scene: name, tag, layer, active flag, parent and children, a transform and components.
#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

class Component;
class World;
struct ComponentType;

class SceneObject : public Object {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    World& GetWorld() const { return m_world; }
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    // Turns the object on or off; components below it get OnEnable / OnDisable as their state changes.
    void SetActive(bool active);
    bool IsDestroyed() const { return m_destroyed; }

    SceneObject* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return m_children; }
    size_t ChildCount() const { return m_children.size(); }
    SceneObject* Child(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    // Moves the object under `parent` (null: a root). With worldPositionStays the world placement is kept,
    // otherwise the local values are kept.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    // Direct child by name, or a path of names separated by '/'.
    SceneObject* Find(std::string_view path) const;
    // Depth-first search of the subtree (this object included) for a name.
    SceneObject* FindInDescendants(std::string_view name);
    // "/Root/Child/Grandchild".
    std::string Path() const;
    bool IsChildOf(const SceneObject& ancestor) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

private:
    friend class World;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> component, const ComponentType& type);
    void UpdateActiveInHierarchy(bool parentActive);

    // What every frame reads of an object (its flags and its transform's local values) comes first, so an
    // object spinning every frame costs one or two cache lines.
    World& m_world;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroyed = false;
    bool m_destroyQueued = false;
    // Objects built by a loader stay dormant (no hooks) until the loader wakes the whole tree.
    bool m_dormant = false;
    Transform m_transform;
    std::string m_name;
    std::string m_tag = "Untagged";
    SceneObject* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

} // namespace mp
