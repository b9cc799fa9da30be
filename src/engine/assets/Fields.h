// Field declarations shared by loading and dumping. A component declares its fields once:
//   template <class V> void Fields(V& v) { v("roadSize", roadSize); v("endPlant", endPlant); }
// FieldReader fills them from a scene or template file, FieldWriter writes them into a dump line.
// Values a file leaves out keep the constructor's defaults; an unknown name or a wrong type is a
// LoadError naming the file and the field. A number that is not finite or lies beyond kMaxFieldMagnitude
// (1e39 turns into an infinite float) is logged once, naming file and field, and the field keeps its default.
#pragma once
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonText.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/World.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mp {

using Json = nlohmann::json;

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A field value of the wrong shape; the reader turns it into a LoadError with file and field.
struct FieldTypeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number out of the sane range: the reader logs it and leaves the field as it was.
struct FieldRangeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Shared by every reader of one tree load: references are resolved once the whole tree exists.
struct LoadContext {
    std::string file;
    World* world = nullptr;
    SceneObject* root = nullptr;
    std::vector<std::function<void()>> pending;
    // A value was logged and left out: a build that logs cannot be replayed without the JSON.
    bool warned = false;
    // Finds "/Abs/Path" from the world roots, else a path relative to the tree root, else to `from`.
    SceneObject* ResolvePath(const std::string& path, SceneObject* from) const;
    void ResolvePending();
};

class FieldReader;
class FieldWriter;

template <class T, class Enable = void>
struct FieldCodec;

// Field types whose value, once read, is all the codec leaves behind: copying it gives what reading the
// JSON again would. References and events are not: they are resolved against each new copy.
template <class T>
struct ReplayableField : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};
template <>
struct ReplayableField<std::string> : std::true_type {};
template <>
struct ReplayableField<Vec2> : std::true_type {};
template <>
struct ReplayableField<Vec3> : std::true_type {};
template <>
struct ReplayableField<Vec4> : std::true_type {};
template <>
struct ReplayableField<Quat> : std::true_type {};
template <>
struct ReplayableField<Color> : std::true_type {};
template <class T>
struct ReplayableField<std::vector<T>> : ReplayableField<T> {};
template <class T>
struct ReplayableField<std::shared_ptr<T>> : std::bool_constant<requires { T::kKind; T::Extensions(); }> {};

// One field a component's entry set, as its first build read it.
struct RecordedField {
    int index = 0;              // its place among the fields the type declares
    const char* name = nullptr;
    const void* kind = nullptr;  // its C++ type (FieldKind<T>)
    std::shared_ptr<const void> value;  // the value read; null: read from the entry again
};
using RecordedFields = std::vector<RecordedField>;

template <class T>
const void* FieldKind() {
    static const char tag = 0;
    return &tag;
}

class FieldReader {
public:
    // Messages name the fields as `component` on `self` ("/Stage/Road_3/Coin/MyGold"); that path is built
    // only when a message needs it, since a stage reads thousands of fields without one.
    FieldReader(const Json& object, LoadContext& context, SceneObject* self, std::string component)
        : m_object(object), m_context(context), m_self(self), m_component(std::move(component)) {}

    template <class T>
    void operator()(const char* name, T& value) {
        const int index = m_index++;
        auto it = m_object.find(name);
        if (it == m_object.end()) return;
        m_known.push_back(&it.key());
        try {
            FieldCodec<T>::Read(*it, value, *this, name);
        } catch (const FieldTypeError& e) {
            throw LoadError(m_context.file + ": " + Where() + "." + name + ": " + e.what());
        } catch (const FieldRangeError& e) {
            ReportRange(name, e.what(), FieldCodec<T>::Write(value));
            return;
        }
        if (m_record) {
            RecordedField& field = m_record->emplace_back();
            field.index = index;
            field.name = name;
            field.kind = FieldKind<T>();
            if constexpr (ReplayableField<T>::value) field.value = std::make_shared<const T>(value);
        }
    }
    // Keeps what each field read in `record`, for FieldReplayer.
    void Record(RecordedFields* record) { m_record = record; }
    // One log line for a value out of range; the field keeps `kept`.
    void ReportRange(const char* field, const std::string& why, const std::string& kept) const;
    void ReportRange(const char* field, const std::string& why, const Json& kept) const;
    // Every key of the object must be a declared field or one of `reserved`.
    void CheckUnknown(const std::set<std::string>& reserved) const;
    LoadContext& Context() { return m_context; }
    SceneObject* Self() const { return m_self; }
    std::string Describe(const char* field) const { return m_context.file + ": " + Where() + "." + field; }

private:
    const std::string& Where() const;

    const Json& m_object;
    LoadContext& m_context;
    SceneObject* m_self;
    std::string m_component;
    mutable std::string m_where;  // built by the first message
    std::vector<const std::string*> m_known;  // the object's own keys that a declared field read
    RecordedFields* m_record = nullptr;
    int m_index = 0;  // of the next declared field
};

// Sets a component's fields as a FieldReader once read them from `object`, without looking them up:
// recorded values are copied, the others (references, events) are read from the entry again.
class FieldReplayer {
public:
    FieldReplayer(const RecordedFields& fields, const Json& object, LoadContext& context, SceneObject* self,
                  const std::string& component)
        : m_fields(fields), m_object(object), m_context(context), m_self(self), m_component(component) {}

    template <class T>
    void operator()(const char* name, T& value) {
        const int index = m_index++;
        if (m_next == m_fields.size() || m_fields[m_next].index != index) return;
        const RecordedField& field = m_fields[m_next++];
        if (field.kind != FieldKind<T>() || (field.name != name && std::string_view(field.name) != name)) Mismatch(name);
        if constexpr (ReplayableField<T>::value) {
            if (field.value) {
                value = *static_cast<const T*>(field.value.get());
                return;
            }
        }
        Reader()(name, value);
    }
    // Every recorded field was set: a type declaring fewer than it once did is a fault, not a quiet loss.
    void Finish() const;

private:
    FieldReader& Reader();
    [[noreturn]] void Mismatch(const char* name) const;

    const RecordedFields& m_fields;
    const Json& m_object;
    LoadContext& m_context;
    SceneObject* m_self;
    const std::string& m_component;
    size_t m_next = 0;
    int m_index = 0;
    std::unique_ptr<FieldReader> m_reader;  // made for the first field read again
};

class FieldWriter {
public:
    template <class T>
    void operator()(const char* name, const T& value) {
        m_out[name] = FieldCodec<T>::Write(value);
    }
    Json& Out() { return m_out; }

private:
    Json m_out = Json::object();
};

template <class T>
concept HasFieldsFor = requires(T& c, FieldReader& r, FieldWriter& w) {
    c.Fields(r);
    c.Fields(w);
};
template <class T>
concept HasMethods = requires(MethodTable& m) { T::Methods(m); };

// Binds a type's fields and methods to its record and registers it by name (see MP_REGISTER_COMPONENT).
template <class T>
bool RegisterComponent() {
    ComponentType& type = MutableTypeOf<T>();
    if constexpr (HasFieldsFor<T>) {
        type.readFields = [](Component& c, FieldReader& r) { static_cast<T&>(c).Fields(r); };
        type.writeFields = [](Component& c, FieldWriter& w) { static_cast<T&>(c).Fields(w); };
        type.replayFields = [](Component& c, FieldReplayer& r) { static_cast<T&>(c).Fields(r); };
    }
    if constexpr (HasMethods<T>) type.methods = [](MethodTable& m) { T::Methods(m); };
    return ComponentRegistry::Register(&type);
}

// Reads or writes every declared field of a component.
void ReadComponentFields(Component& component, FieldReader& reader);
void ReplayComponentFields(Component& component, FieldReplayer& replayer);
Json WriteComponentFields(Component& component);

// ---- codecs -----------------------------------------------------------------------------------------

namespace detail {
inline const char* JsonTypeName(const Json& j) { return j.type_name(); }
inline void Expect(bool ok, const char* wanted, const Json& j) {
    if (!ok) throw FieldTypeError(std::string("expected ") + wanted + ", got " + JsonTypeName(j));
}
// A number that may go into a float field: finite and within kMaxFieldMagnitude once it is a float.
inline float SaneFloat(const Json& j) {
    Expect(j.is_number(), "a number", j);
    if (!IsSaneNumber(j))
        throw FieldRangeError(j.dump() + " is out of range (at most " + Json(kMaxFieldMagnitude).dump() + " either way)");
    return j.get<float>();
}
// All or nothing: a bad component leaves the whole value as it was.
template <int N>
void ReadFloats(const Json& j, float* out) {
    Expect(j.is_array() && j.size() == N, N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]", j);
    float read[N];
    for (int i = 0; i < N; ++i) read[i] = SaneFloat(j[i]);
    std::copy(read, read + N, out);
}
// An integer that fits T; anything else (a fraction, a value that would wrap) is refused.
template <class T>
T FittingInteger(const Json& j) {
    using Limits = std::numeric_limits<T>;
    const bool integral = j.is_number_integer() ||
                          (j.is_number_float() && std::isfinite(j.get<double>()) && std::trunc(j.get<double>()) == j.get<double>());
    Expect(integral, "an integer", j);
    bool fits;
    if (j.is_number_unsigned()) {
        fits = j.get<unsigned long long>() <= static_cast<unsigned long long>(Limits::max());
    } else if (j.is_number_integer()) {
        const long long s = j.get<long long>();
        fits = s >= static_cast<long long>(Limits::min()) &&
               (s < 0 || static_cast<unsigned long long>(s) <= static_cast<unsigned long long>(Limits::max()));
    } else {
        const double d = j.get<double>();
        fits = d >= static_cast<double>(Limits::min()) && d <= static_cast<double>(Limits::max());
    }
    if (!fits)
        throw FieldTypeError("an integer from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) +
                             ", got " + j.dump());
    if (j.is_number_float()) return static_cast<T>(j.get<double>());
    return j.is_number_unsigned() ? static_cast<T>(j.get<unsigned long long>()) : static_cast<T>(j.get<long long>());
}
template <class T>
concept AssetKind = requires {
    { T::kKind } -> std::convertible_to<const char*>;
    T::Extensions();
};
} // namespace detail

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, FieldReader&, const char*) {
        detail::Expect(j.is_boolean(), "true or false", j);
        v = j.get<bool>();
    }
    static Json Write(bool v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, FieldReader&, const char*) { v = detail::FittingInteger<T>(j); }
    static Json Write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, FieldReader&, const char*) { v = detail::SaneFloat(j); }
    static Json Write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const Json& j, T& v, FieldReader&, const char*) {
        v = static_cast<T>(detail::FittingInteger<std::underlying_type_t<T>>(j));
    }
    static Json Write(T v) { return static_cast<int>(v); }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, FieldReader&, const char*) {
        detail::Expect(j.is_string(), "a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, FieldReader&, const char*) { detail::ReadFloats<2>(j, &v.x); }
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, FieldReader&, const char*) { detail::ReadFloats<3>(j, &v.x); }
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Vec4> {
    static void Read(const Json& j, Vec4& v, FieldReader&, const char*) { detail::ReadFloats<4>(j, &v.x); }
    static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, FieldReader&, const char*) {
        Vec3 e;
        detail::ReadFloats<3>(j, &e.x);
        v = EulerToQuat(e);
    }
    static Json Write(const Quat& v) { return FieldCodec<Vec3>::Write(QuatToEuler(v)); }
};
// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, FieldReader&, const char*);
    static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, FieldReader& r, const char* name) {
        detail::Expect(j.is_array(), "an array", j);
        std::vector<T> read(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], read[i], r, name);
        v = std::move(read);
    }
    static Json Write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::Write(e));
        return out;
    }
};

// References: an object path, resolved when the whole tree exists; a component reference names the
// object that carries the component. null or "" is no reference; a path that finds nothing is an error.
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, FieldReader& r, const char* name) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v.Reset();
            return;
        }
        detail::Expect(j.is_string(), "an object path", j);
        std::string path = j.get<std::string>();
        LoadContext* context = &r.Context();
        SceneObject* self = r.Self();
        std::string where = r.Describe(name);
        Ref<T>* slot = &v;
        context->pending.push_back([context, self, path, where, slot] {
            SceneObject* target = context->ResolvePath(path, self);
            if (!target) throw LoadError(where + ": no object at \"" + path + "\"");
            if constexpr (std::is_same_v<T, SceneObject>) {
                *slot = Ref<T>(target);
            } else {
                T* c = target->GetComponent<T>();
                if (!c) throw LoadError(where + ": \"" + path + "\" has no " + TypeNameOf());
                *slot = Ref<T>(c);
            }
        });
    }
    static Json Write(const Ref<T>& v) {
        T* t = v.Get();
        if (!t) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>)
            return t->Path();
        else
            return t->Owner().Path();
    }
    static std::string TypeNameOf() {
        if constexpr (requires { T::StaticTypeName(); })
            return T::StaticTypeName();
        else
            return "component of the wanted type";
    }
};

// Assets by path; the dump writes the path back. A path that does not load is an error in data files.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<detail::AssetKind<T>>> {
    static void Read(const Json& j, std::shared_ptr<T>& v, FieldReader&, const char*) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v.reset();
            return;
        }
        detail::Expect(j.is_string(), "an asset path", j);
        v = LoadAsset<T>(j.get<std::string>());
        if (!v) throw FieldTypeError(std::string("no ") + T::kKind + " asset at \"" + j.get<std::string>() + "\"");
    }
    static Json Write(const std::shared_ptr<T>& v) {
        if (!v) return nullptr;
        return v->path;
    }
};

// Event bindings: [{"target": "/Canvas", "method": "MainUI.OnStartBtnClick"}].
template <class... Args>
struct FieldCodec<Event<Args...>> {
    static void Read(const Json& j, Event<Args...>& v, FieldReader& r, const char* name) {
        detail::Expect(j.is_array(), "an array of {target, method}", j);
        for (const auto& entry : j) {
            detail::Expect(entry.is_object() && entry.contains("target") && entry.contains("method") &&
                               entry["target"].is_string() && entry["method"].is_string(),
                           "{target, method}", entry);
            std::string path = entry["target"].get<std::string>();
            std::string method = entry["method"].get<std::string>();
            LoadContext* context = &r.Context();
            SceneObject* self = r.Self();
            std::string where = r.Describe(name);
            Event<Args...>* event = &v;
            context->pending.push_back([=] { event->Bound().push_back(Bind(*context, self, path, method, where)); });
        }
    }
    static Json Write(const Event<Args...>& v) {
        Json out = Json::array();
        for (const auto& b : v.Bound()) out.push_back({{"target", b.targetPath}, {"method", b.method}});
        return out;
    }
    static BoundListener Bind(LoadContext& context, SceneObject* self, const std::string& path, const std::string& method,
                              const std::string& where);
};

BoundListener BindMethod(LoadContext& context, SceneObject* self, const std::string& path, const std::string& method,
                         const std::string& where);

template <class... Args>
BoundListener FieldCodec<Event<Args...>>::Bind(LoadContext& context, SceneObject* self, const std::string& path,
                                               const std::string& method, const std::string& where) {
    return BindMethod(context, self, path, method, where);
}

} // namespace mp
