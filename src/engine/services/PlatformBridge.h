// The bridge to the phone's Java side: opaque object handles, call arguments, Java exceptions, and the calls
// the game makes (the current activity, static factories, void methods by signature or by name).
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace mp {

// A Java-side object held by the game; the implementation keeps it alive while the handle lives.
class JavaObject {
public:
    virtual ~JavaObject() = default;
};
using JavaRef = std::shared_ptr<JavaObject>;

// One call argument: null, a boolean, a number, a string or an object.
using JavaArg = std::variant<std::nullptr_t, bool, int, long long, float, double, std::string, JavaRef>;

// A Java exception that escaped a call, with its class and message.
class JavaException : public std::runtime_error {
public:
    JavaException(std::string className, const std::string& message)
        : std::runtime_error(className + (message.empty() ? "" : ": " + message)), m_className(std::move(className)) {}
    const std::string& ClassName() const { return m_className; }

private:
    std::string m_className;
};

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;
    // The activity the game runs in (the engine's player class keeps it in a static field); null if none.
    virtual JavaRef CurrentActivity() = 0;
    // Calls a static method returning an object; `className` in slash form ("com/example/Thing").
    // Throws JavaException.
    virtual JavaRef CallStaticObject(const std::string& className, const std::string& method, const std::string& signature,
                                     const std::vector<JavaArg>& args = {}) = 0;
    // Calls a void method of `object` by name and JNI type signature. The converted arguments are freed
    // before this returns or throws; a Java exception comes out as JavaException.
    virtual void CallVoidMethod(const JavaRef& object, const std::string& method, const std::string& signature,
                                const std::vector<JavaArg>& args) = 0;
    // Calls a void method by name alone: the first public method of that name whose parameters take the
    // arguments. Throws JavaException, also when there is no such method.
    virtual void Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) = 0;
};

} // namespace mp
