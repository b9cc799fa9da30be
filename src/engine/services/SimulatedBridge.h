// The Java side of the desktop and headless builds: an activity object and objects whose methods are C++
// functions, with static factories by class, so that code written for the phone runs unchanged.
#pragma once
#include "engine/services/PlatformBridge.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mp {

class SimulatedJavaObject : public JavaObject {
public:
    using Method = std::function<void(const std::vector<JavaArg>&)>;
    explicit SimulatedJavaObject(std::string className) : m_className(std::move(className)) {}
    const std::string& ClassName() const { return m_className; }
    void Define(const std::string& method, Method body) { m_methods[method] = std::move(body); }
    // Runs the method; a name the object lacks throws as Java would.
    void Invoke(const std::string& method, const std::vector<JavaArg>& args) const;

private:
    std::string m_className;
    std::map<std::string, Method> m_methods;
};

class SimulatedBridge : public PlatformBridge {
public:
    using Factory = std::function<JavaRef()>;
    SimulatedBridge();
    // Makes `className.method` answer CallStaticObject.
    void DefineStatic(const std::string& className, const std::string& method, Factory factory);

    JavaRef CurrentActivity() override { return m_activity; }
    JavaRef CallStaticObject(const std::string& className, const std::string& method, const std::string& signature,
                             const std::vector<JavaArg>& args = {}) override;
    void CallVoidMethod(const JavaRef& object, const std::string& method, const std::string& signature,
                        const std::vector<JavaArg>& args) override;
    void Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) override;

private:
    JavaRef m_activity;
    std::map<std::string, Factory> m_statics;
};

} // namespace mp
