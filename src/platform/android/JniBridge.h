// The phone's Java side over JNI: object handles as global references, the activity from the engine's player
// class, static factories, void methods by signature (arguments checked against it) or by name.
#pragma once
#include "engine/services/PlatformBridge.h"

#include <jni.h>

#include <string>
#include <vector>

namespace mp {

// A Java object kept alive by a global reference while the handle lives.
class JniObject : public JavaObject {
public:
    JniObject(JavaVM* vm, jobject global) : m_vm(vm), m_global(global) {}
    ~JniObject() override;
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;
    jobject Get() const { return m_global; }

private:
    JavaVM* m_vm;
    jobject m_global;
};

class JniBridge : public PlatformBridge {
public:
    // `playerClass` keeps the activity in its static field `activityField` of type `activitySignature`.
    JniBridge(JavaVM* vm, std::string playerClass, std::string activityField, std::string activitySignature = "Landroid/app/Activity;");

    JavaRef CurrentActivity() override;
    JavaRef CallStaticObject(const std::string& className, const std::string& method, const std::string& signature,
                             const std::vector<JavaArg>& args = {}) override;
    void CallVoidMethod(const JavaRef& object, const std::string& method, const std::string& signature,
                        const std::vector<JavaArg>& args) override;
    void Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) override;

    // A handle on `object` (a new global reference; the local one stays the caller's); null for null.
    JavaRef Wrap(jobject object);
    // The reference behind a handle of this bridge; null for null. Throws JavaException for a foreign handle.
    static jobject Unwrap(const JavaRef& object);
    // The calling thread's environment, attaching the thread if it is not yet.
    JNIEnv* Env();

    // Local references a conversion of arguments holds right now (zero between calls).
    static int LiveArgumentRefs();

private:
    JavaVM* m_vm;
    std::string m_playerClass, m_activityField, m_activitySignature;
};

} // namespace mp
