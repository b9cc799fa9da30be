// A linked GLSL program. Sources carry no #version line: the header for desktop GL 3.3 core or for
// OpenGL ES 3.0 is put in front at compile time, so one source serves both.
#pragma once
#include "engine/core/Math.h"

#include <string>
#include <unordered_map>

namespace mp {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with `error` holding the compiler's log.
    // `defines` goes after the version header ("#define X\n" lines).
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error,
               const std::string& defines = "");
    void Use() const;
    unsigned Id() const { return m_program; }

    // -1 when the program has no such uniform (the setters then do nothing).
    int Location(const char* uniform);
    void Set(const char* uniform, int value);
    void Set(const char* uniform, float value);
    void Set(const char* uniform, const Vec2& value);
    void Set(const char* uniform, const Vec3& value);
    void Set(const char* uniform, const Vec4& value);
    void Set(const char* uniform, const Mat4& value);

    // "#version 330 core" on desktop GL, "#version 300 es" with default precisions on ES.
    static std::string VersionHeader();

private:
    unsigned m_program = 0;
    // Keyed by the literal's address: callers pass string literals, and the lookup stays cheap per draw.
    std::unordered_map<const char*, int> m_locations;
};

} // namespace mp
