// Field reading helpers: path resolution, unknown-field checks, colours and method bindings.
#include "engine/assets/Fields.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include <charconv>
#include <cstdio>

namespace mp {

// Null means nothing was found. The reference codec and BindMethod turn that into a LoadError, so
// a new caller has to check the result too.
SceneObject* LoadContext::ResolvePath(const std::string& path, SceneObject* from) const {
    if (path.empty()) return nullptr;
    if (path.front() == '/') return world ? world->Find(path) : nullptr;
    // "." names the tree root even when `from` is another object.
    if (path == "." ) return root;
    if (root)
        if (SceneObject* found = root->Find(path)) return found;
    // When `from` is the root, its search has just failed above and is not repeated.
    if (from && from != root)
        if (SceneObject* found = from->Find(path)) return found;
    return nullptr;
}

void LoadContext::ResolvePending() {
    // The callbacks run from a local list, so one that adds to `pending` cannot invalidate this
    // loop; its addition waits for the next call. If a callback throws, those after it are
    // dropped.
    auto work = std::move(pending);
    pending.clear();
    for (auto& resolve : work) resolve();
}

const std::string& FieldReader::Where() const {
    if (m_where.empty()) m_where = m_self ? m_self->Path() + "/" + m_component : m_component;
    return m_where;
}

void FieldReader::CheckUnknown(const std::set<std::string>& reserved) const {
    // Known keys are compared by address, not text: operator() stored pointers to this same
    // object's keys. Run this after the fields were read, or every key that is not reserved counts
    // as unknown.
    for (auto it = m_object.begin(); it != m_object.end(); ++it)
        if (std::find(m_known.begin(), m_known.end(), &it.key()) == m_known.end() && !reserved.count(it.key()))
            throw LoadError(m_context.file + ": " + Where() + ": unknown field \"" + it.key() + "\"");
}

namespace {
// Floats as they were written ("1.8", not the double it widens to).
std::string ShortText(const Json& j) {
    if (j.is_number_float()) {
        char buffer[32];
        // Narrowing to float first gives the shortest text that reads back as that float. to_chars
        // adds no terminator, so the returned end bounds the string.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(j.get<double>())).ptr;
        return std::string(buffer, end);
    }
    if (j.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + ShortText(j[i]);
        return out + "]";
    }
    return j.dump();
}
} // namespace

void FieldReader::ReportRange(const char* field, const std::string& why, const Json& kept) const {
    ReportRange(field, why, ShortText(kept));
}

void FieldReader::ReportRange(const char* field, const std::string& why, const std::string& kept) const {
    m_context.warned = true;
    Log::Warning(m_context.file + ": " + Where() + "." + field + ": " + why + "; keeping " + kept);
}

void ReadComponentFields(Component& component, FieldReader& reader) {
    if (component.Type().readFields) component.Type().readFields(component, reader);
}

void ReplayComponentFields(Component& component, FieldReplayer& replayer) {
    if (component.Type().replayFields) component.Type().replayFields(component, replayer);
    // This runs even if the type has no replayFields, so leftover recorded fields still raise an
    // error.
    replayer.Finish();
}

FieldReader& FieldReplayer::Reader() {
    if (!m_reader) m_reader = std::make_unique<FieldReader>(m_object, m_context, m_self, m_component);
    return *m_reader;
}

void FieldReplayer::Mismatch(const char* name) const {
    // operator() has already advanced m_next, so the field that failed to match is one behind it.
    throw LoadError(m_context.file + ": " + m_component + " declared \"" + name + "\" where it once declared \"" +
                    m_fields[m_next - 1].name + "\"; its fields must keep one order");
}

void FieldReplayer::Finish() const {
    // With recorded indexes 0 and 4 and a type that now declares three fields, m_next stops at 1
    // and the message names the field recorded at 4.
    if (m_next != m_fields.size())
        throw LoadError(m_context.file + ": " + m_component + " no longer declares \"" + m_fields[m_next].name + "\"");
}

Json WriteComponentFields(Component& component) {
    FieldWriter writer;
    if (component.Type().writeFields) component.Type().writeFields(component, writer);
    return writer.Out();
}

void FieldCodec<Color>::Read(const Json& j, Color& v, FieldReader&, const char*) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length is checked as well because sscanf ignores trailing text and accepts a single
        // digit for %02x. "#FF8000" gives 255, 128, 0 and keeps alpha at 255.
        const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
                        (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
        detail::Expect(ok, "\"#RRGGBB\" or \"#RRGGBBAA\"", j);
        v = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return;
    }
    detail::Expect(j.is_array() && (j.size() == 3 || j.size() == 4), "[r, g, b] or [r, g, b, a]", j);
    // Alpha stays 1 for three elements. Filling a local array first leaves `v` untouched if
    // SaneFloat throws, so the reader can report the kept colour.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) c[i] = detail::SaneFloat(j[i]);
    v = Color(c[0], c[1], c[2], c[3]);
}

BoundListener BindMethod(LoadContext& context, SceneObject* self, const std::string& path, const std::string& method,
                         const std::string& where) {
    SceneObject* target = context.ResolvePath(path, self);
    if (!target) throw LoadError(where + ": no object at \"" + path + "\"");
    // The split is at the first dot: "MainUI.OnStartBtnClick" looks for type "MainUI" and method
    // "OnStartBtnClick".
    const size_t dot = method.find('.');
    if (dot == std::string::npos) throw LoadError(where + ": method \"" + method + "\" is not Type.Method");
    const std::string typeName = method.substr(0, dot);
    const std::string methodName = method.substr(dot + 1);
    for (const auto& c : target->Components()) {
        if (c->Type().name != typeName) continue;
        if (!c->Type().methods) break;
        MethodTable table;
        c->Type().methods(table);
        if (const auto* invoker = table.Find(methodName)) return BoundListener{Ref<Component>(c.get()), path, method, *invoker};
        // Only the first component of the named type is asked; a second one on the same object is
        // not tried.
        break;
    }
    throw LoadError(where + ": \"" + path + "\" offers no method " + method);
}

} // namespace mp
