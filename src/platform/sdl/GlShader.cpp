// Shader compilation with the version header swap, and cached uniform locations.
#include "platform/sdl/GlShader.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <vector>

namespace mp {
namespace {
// Builds GL programs from sources that lack a version line and feeds them uniforms. Build puts the
// header and defines before both sources, compiles each through Compile and links them; a program
// that was already there is replaced only once the new one has linked. The setters find their
// uniform through Location, which remembers answers until the next successful Build. They write to
// whichever program is current, so Use has to come before Set. A GL context must be current
// throughout, destruction included.
GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The buffer starts zeroed and holds at least one char, so with a reported length of 0
        // data() is still a valid empty string.
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

GlProgram::~GlProgram() {
    if (m_program) glDeleteProgram(m_program);
}

// Asks epoxy about the current context, so it cannot run before one exists. GLSL ES fragment
// shaders have no default float precision, hence the precision lines.
std::string GlProgram::VersionHeader() {
    if (epoxy_is_desktop_gl()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

bool GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error,
                      const std::string& defines) {
    const std::string header = VersionHeader() + defines;
    const GLuint vs = Compile(GL_VERTEX_SHADER, header + vertexSource, error);
    if (!vs) {
        error = std::string(name) + " " + error;
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string(name) + " " + error;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only flagged here; GL frees them when the program goes, so both the
    // failed and the successful path need to delete just the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = std::string(name) + " link: " + log.data();
        glDeleteProgram(program);
        return false;
    }
    // Reached only after a good link: a failed rebuild leaves the old program and its locations
    // usable. Locations belong to one link, so the cache is emptied with the swap.
    if (m_program) glDeleteProgram(m_program);
    m_program = program;
    m_locations.clear();
    return true;
}

void GlProgram::Use() const { glUseProgram(m_program); }

int GlProgram::Location(const char* uniform) {
    auto it = m_locations.find(uniform);
    if (it != m_locations.end()) return it->second;
    const int location = glGetUniformLocation(m_program, uniform);
    // A -1 is cached too, so a uniform the compiler dropped costs one GL query, not one per draw.
    m_locations.emplace(uniform, location);
    return location;
}

void GlProgram::Set(const char* uniform, int value) {
    if (const int l = Location(uniform); l >= 0) glUniform1i(l, value);
}
void GlProgram::Set(const char* uniform, float value) {
    if (const int l = Location(uniform); l >= 0) glUniform1f(l, value);
}
void GlProgram::Set(const char* uniform, const Vec2& value) {
    if (const int l = Location(uniform); l >= 0) glUniform2fv(l, 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const Vec3& value) {
    if (const int l = Location(uniform); l >= 0) glUniform3fv(l, 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const Vec4& value) {
    if (const int l = Location(uniform); l >= 0) glUniform4fv(l, 1, glm::value_ptr(value));
}
void GlProgram::Set(const char* uniform, const Mat4& value) {
    if (const int l = Location(uniform); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(value));
}

} // namespace mp
