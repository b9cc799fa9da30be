// The simulated Java side: method tables on objects, static factories, Java's errors for unknown names.
#include "engine/services/SimulatedBridge.h"

namespace mp {

// Calls are resolved by name at run time: a static call runs the factory stored under its class
// and method, and an instance call runs the function stored on the object. Both must be defined
// before they are called. Signatures are ignored, so overloads share one entry.
void SimulatedJavaObject::Invoke(const std::string& method, const std::vector<JavaArg>& args) const {
    auto it = m_methods.find(method);
    if (it == m_methods.end()) throw JavaException("java.lang.NoSuchMethodError", m_className + "." + method);
    it->second(args);
}

// The activity starts with an empty method table, so a call on it throws until a method is
// defined.
SimulatedBridge::SimulatedBridge() : m_activity(std::make_shared<SimulatedJavaObject>("android/app/Activity")) {}

void SimulatedBridge::DefineStatic(const std::string& className, const std::string& method, Factory factory) {
    // Defining the same pair again replaces the earlier factory.
    m_statics[className + "." + method] = std::move(factory);
}

JavaRef SimulatedBridge::CallStaticObject(const std::string& className, const std::string& method, const std::string&,
                                          const std::vector<JavaArg>&) {
    auto it = m_statics.find(className + "." + method);
    if (it == m_statics.end()) throw JavaException("java.lang.NoSuchMethodError", className + "." + method);
    // The factory runs on every call, so it decides whether callers share one object.
    return it->second();
}

void SimulatedBridge::CallVoidMethod(const JavaRef& object, const std::string& method, const std::string&,
                                     const std::vector<JavaArg>& args) {
    Call(object, method, args);
}

void SimulatedBridge::Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) {
    // The cast yields null for an empty reference and for any other JavaObject type, so both throw
    // the same exception.
    auto* simulated = dynamic_cast<SimulatedJavaObject*>(object.get());
    if (!simulated) throw JavaException("java.lang.NullPointerException", "call of " + method + " on no object");
    simulated->Invoke(method, args);
}

} // namespace mp
