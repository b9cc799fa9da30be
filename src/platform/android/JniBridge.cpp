// JNI calls for the phone bridge: argument arrays freed on every path, Java exceptions cleared and rethrown
// as C++ ones, signatures parsed so that no argument reaches Java as the wrong type.
#include "platform/android/JniBridge.h"

#include <atomic>
#include <optional>

namespace mp {
namespace {
// Carries calls from C++ to Java and brings Java exceptions back as JavaException. A call parses
// its signature, converts the arguments in an ArgArray, runs the Java method, frees the local
// references and only then throws what is pending. Call first searches by reflection for a fitting
// method and then goes through CallVoidMethod with the signature it built. Objects are kept
// between calls as global references inside a JavaRef, while local ones are deleted by hand or by
// a local frame. This counter tracks the strings that live ArgArrays hold.
std::atomic<int> g_liveArgumentRefs{0};

// Takes the pending Java exception, if any, clears it and describes it.
std::optional<JavaException> TakeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return std::nullopt;
    // The exception must be cleared before it is examined, because JNI forbids most calls,
    // including the lookups below, while one is pending.
    env->ExceptionClear();
    std::string className = "java.lang.Throwable", message;
    jclass throwableClass = env->GetObjectClass(thrown);
    jclass classClass = env->FindClass("java/lang/Class");
    jmethodID getName = classClass ? env->GetMethodID(classClass, "getName", "()Ljava/lang/String;") : nullptr;
    jmethodID getMessage = env->GetMethodID(throwableClass, "getMessage", "()Ljava/lang/String;");
    // Reads a Java string and deletes its local reference. A null string gives an empty one, which
    // is normal for an exception without a message.
    auto read = [env](jobject s) {
        std::string out;
        if (!s) return out;
        if (const char* chars = env->GetStringUTFChars(static_cast<jstring>(s), nullptr)) {
            out = chars;
            env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
        }
        env->DeleteLocalRef(s);
        return out;
    };
    if (getName) className = read(env->CallObjectMethod(throwableClass, getName));
    if (getMessage) message = read(env->CallObjectMethod(thrown, getMessage));
    // Describing must not leave an exception of its own behind.
    env->ExceptionClear();
    // Local references otherwise last until control returns to Java, so a long-running native
    // thread would pile them up.
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(throwableClass);
    env->DeleteLocalRef(thrown);
    return JavaException(className, message);
}

// Returns normally when nothing is pending. After a failed class, method or field lookup it does
// throw, since JNI leaves an exception pending there.
void ThrowPending(JNIEnv* env) {
    if (auto e = TakeException(env)) throw *e;
}

// The parameter types of a JNI method signature, one token each ("I", "Ljava/lang/String;", "[J").
std::vector<std::string> ParameterTypes(const std::string& signature) {
    const auto bad = [&] { return JavaException("java.lang.IllegalArgumentException", "bad method signature " + signature); };
    if (signature.empty() || signature[0] != '(') throw bad();
    std::vector<std::string> types;
    size_t i = 1;
    // For "(I[JLjava/lang/String;)V" this yields "I", "[J" and "Ljava/lang/String;". Parsing stops
    // at the closing bracket, so the return type is not checked.
    while (i < signature.size() && signature[i] != ')') {
        // The start is taken before the array brackets, so they stay part of the token.
        const size_t start = i;
        while (i < signature.size() && signature[i] == '[') ++i;
        if (i >= signature.size()) throw bad();
        if (signature[i] == 'L') {
            const size_t end = signature.find(';', i);
            if (end == std::string::npos) throw bad();
            i = end + 1;
        } else if (std::string("ZBCSIJFD").find(signature[i]) != std::string::npos) {
            ++i;
        } else {
            throw bad();
        }
        types.push_back(signature.substr(start, i - start));
    }
    // The text ended without a closing bracket.
    if (i >= signature.size()) throw bad();
    return types;
}

// The converted arguments of one call; the local references it made go when it does, whatever happens.
class ArgArray {
public:
    // A JNIEnv belongs to one thread, so the array has to be filled, used and destroyed on the
    // thread that made it.
    explicit ArgArray(JNIEnv* env) : m_env(env) {}
    // Converts every argument; on a mismatch it throws, and what it made so far still goes with the array.
    void Fill(const std::vector<std::string>& types, const std::vector<JavaArg>& args) {
        // The counts are compared first because the loop below indexes both lists with the same
        // number.
        if (types.size() != args.size())
            throw JavaException("java.lang.IllegalArgumentException",
                                "the signature takes " + std::to_string(types.size()) + " arguments, got " + std::to_string(args.size()));
        m_values.resize(args.size());
        for (size_t i = 0; i < args.size(); ++i) Convert(types[i], args[i], m_values[i], i);
    }
    // This may run while a Java exception is pending, which is allowed because DeleteLocalRef is
    // one of the few JNI calls permitted in that state.
    ~ArgArray() {
        for (jobject local : m_locals) {
            m_env->DeleteLocalRef(local);
            --g_liveArgumentRefs;
        }
    }
    // A copy would delete the same local references a second time.
    ArgArray(const ArgArray&) = delete;
    ArgArray& operator=(const ArgArray&) = delete;
    const jvalue* Values() const { return m_values.empty() ? nullptr : m_values.data(); }

private:
    void Convert(const std::string& type, const JavaArg& arg, jvalue& out, size_t index) {
        // The first character is enough to choose the jvalue member: a primitive letter, L for an
        // object or [ for an array. The class named after L is not compared with the argument.
        const char kind = type[0];
        const auto wrong = [&](const char* what) {
            return JavaException("java.lang.IllegalArgumentException",
                                 "argument " + std::to_string(index) + " is " + what + ", the signature wants " + type);
        };
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    if (kind != 'Z') throw wrong("a boolean");
                    out.z = v ? JNI_TRUE : JNI_FALSE;
                } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
                    // A whole number may go to a wider, narrower or floating parameter, but not to
                    // a char or boolean, which end in the default case.
                    switch (kind) {
                    case 'I': out.i = static_cast<jint>(v); break;
                    case 'J': out.j = static_cast<jlong>(v); break;
                    case 'S': out.s = static_cast<jshort>(v); break;
                    case 'B': out.b = static_cast<jbyte>(v); break;
                    case 'F': out.f = static_cast<jfloat>(v); break;
                    case 'D': out.d = static_cast<jdouble>(v); break;
                    default: throw wrong("a number");
                    }
                    // A narrowed value must compare equal to the original. For a byte parameter
                    // 300 becomes 44, which differs, so the call is refused instead of passing 44.
                    // Floating targets are not checked and may round.
                    if ((kind == 'I' && static_cast<long long>(out.i) != v) || (kind == 'S' && out.s != v) || (kind == 'B' && out.b != v))
                        throw wrong("a number out of range");
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    if (kind == 'F') out.f = static_cast<jfloat>(v);
                    else if (kind == 'D') out.d = static_cast<jdouble>(v);
                    else throw wrong("a floating number");
                } else if constexpr (std::is_same_v<T, std::string>) {
                    if (kind != 'L') throw wrong("a string");
                    jstring s = m_env->NewStringUTF(v.c_str());
                    // A null result means that Java ran out of memory and left an exception
                    // pending.
                    if (!s) ThrowPending(m_env);
                    // Recorded at once, so the string is freed even when a later argument fails to
                    // convert.
                    m_locals.push_back(s);
                    ++g_liveArgumentRefs;
                    out.l = s;
                } else if constexpr (std::is_same_v<T, JavaRef>) {
                    if (kind != 'L' && kind != '[') throw wrong("an object");
                    // This is the global reference owned by the JavaRef, so it is not added to
                    // m_locals, and the caller's argument must stay alive during the call.
                    out.l = JniBridge::Unwrap(v);
                } else {
                    // Null fits objects and arrays only; a primitive parameter has no null value.
                    if (kind != 'L' && kind != '[') throw wrong("null");
                    out.l = nullptr;
                }
            },
            arg);
    }

    JNIEnv* m_env;
    std::vector<jvalue> m_values;
    std::vector<jobject> m_locals;
};

// A JNI signature for a parameter type as reflection names it ("int", "java.lang.String", "[J").
std::string TypeSignature(std::string name) {
    static const std::pair<const char*, const char*> kPrimitives[] = {{"boolean", "Z"}, {"byte", "B"}, {"char", "C"}, {"short", "S"},
                                                                      {"int", "I"},     {"long", "J"}, {"float", "F"}, {"double", "D"}};
    for (const auto& [java, sig] : kPrimitives)
        if (name == java) return sig;
    // Reflection writes class names with dots and signatures use slashes: "java.lang.String"
    // becomes "Ljava/lang/String;". An array name such as "[Ljava.lang.String;" already has its
    // bracket, L and semicolon, so only the dots change.
    for (char& c : name)
        if (c == '.') c = '/';
    return name[0] == '[' ? name : "L" + name + ";";
}
} // namespace

JniObject::~JniObject() {
    // The environment is fetched here and not stored, because the last JavaRef may be dropped on a
    // different thread from the one that made it.
    JNIEnv* env = nullptr;
    if (m_global && m_vm && m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) env->DeleteGlobalRef(m_global);
}

JniBridge::JniBridge(JavaVM* vm, std::string playerClass, std::string activityField, std::string activitySignature)
    : m_vm(vm), m_playerClass(std::move(playerClass)), m_activityField(std::move(activityField)),
      m_activitySignature(std::move(activitySignature)) {}

// Returns to zero once no call is in progress, since each increment is paired with one in the
// ArgArray destructor.
int JniBridge::LiveArgumentRefs() { return g_liveArgumentRefs; }

JNIEnv* JniBridge::Env() {
    JNIEnv* env = nullptr;
    // Looked up on each use, because a JNIEnv is valid only on its own thread. A native thread is
    // attached on its first call, and later calls find it here.
    if (m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) return env;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        throw JavaException("java.lang.IllegalStateException", "this thread cannot reach the Java side");
    return env;
}

JavaRef JniBridge::Wrap(jobject object) {
    if (!object) return nullptr;
    // A local reference dies with its native frame, so a global one is made to outlive it. The
    // caller still owns the local reference and has to delete it.
    return std::make_shared<JniObject>(m_vm, Env()->NewGlobalRef(object));
}

// The result is borrowed: it stays valid while the JavaRef lives and must not be deleted by the
// caller.
jobject JniBridge::Unwrap(const JavaRef& object) {
    if (!object) return nullptr;
    auto* jni = dynamic_cast<JniObject*>(object.get());
    if (!jni) throw JavaException("java.lang.IllegalArgumentException", "not an object of the Java side");
    return jni->Get();
}

JavaRef JniBridge::CurrentActivity() {
    JNIEnv* env = Env();
    jclass player = env->FindClass(m_playerClass.c_str());
    if (!player) {
        ThrowPending(env);
        return nullptr;
    }
    jfieldID field = env->GetStaticFieldID(player, m_activityField.c_str(), m_activitySignature.c_str());
    if (!field) {
        // The class reference goes first, because ThrowPending leaves the function when an
        // exception is pending.
        env->DeleteLocalRef(player);
        ThrowPending(env);
        return nullptr;
    }
    jobject activity = env->GetStaticObjectField(player, field);
    // With no current activity the field is null, and Wrap turns that into an empty JavaRef.
    JavaRef out = Wrap(activity);
    env->DeleteLocalRef(activity);
    env->DeleteLocalRef(player);
    return out;
}

JavaRef JniBridge::CallStaticObject(const std::string& className, const std::string& method, const std::string& signature,
                                    const std::vector<JavaArg>& args) {
    // Parsed before Java is touched, so a bad signature throws while there is nothing to release.
    const std::vector<std::string> types = ParameterTypes(signature);
    JNIEnv* env = Env();
    jclass cls = env->FindClass(className.c_str());
    if (!cls) ThrowPending(env);
    jobject result = nullptr;
    {
        jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
        if (!id) {
            env->DeleteLocalRef(cls);
            ThrowPending(env);
        }
        ArgArray array(env);
        // Fill reports errors as C++ exceptions, and cls is a bare reference without an owner, so
        // it has to be deleted here. The array cleans up after itself.
        try {
            array.Fill(types, args);
        } catch (...) {
            env->DeleteLocalRef(cls);
            throw;
        }
        // The signature must return an object or array, because this form of call reads the result
        // as a reference.
        result = env->CallStaticObjectMethodA(cls, id, array.Values());
    }  // the arguments go before anything is thrown
    env->DeleteLocalRef(cls);
    // Checked before the result is used, because the result means nothing if the method threw.
    ThrowPending(env);
    JavaRef out = Wrap(result);
    if (result) env->DeleteLocalRef(result);
    return out;
}

void JniBridge::CallVoidMethod(const JavaRef& object, const std::string& methodName, const std::string& signature,
                               const std::vector<JavaArg>& obs) {
    jobject target = Unwrap(object);
    if (!target) throw JavaException("java.lang.NullPointerException", "call of " + methodName + " on null");
    const std::vector<std::string> types = ParameterTypes(signature);
    JNIEnv* env = Env();
    jclass cls = env->GetObjectClass(target);
    // The lookup starts from the object's actual class, so methods of a subclass are found too.
    jmethodID id = env->GetMethodID(cls, methodName.c_str(), signature.c_str());
    // The method ID needs no class reference of its own, as the target keeps its class loaded.
    env->DeleteLocalRef(cls);
    if (!id) ThrowPending(env);
    {
        ArgArray array(env);
        array.Fill(types, obs);
        env->CallVoidMethodA(target, id, array.Values());
    }  // the argument array is freed here, also when the call threw
    // Thrown only after the block above has closed, so the argument strings are already freed.
    ThrowPending(env);
}

// Takes the first public void method that fits, in the order reflection lists them. Java does not
// specify that order, so overloads that accept the same arguments, such as one with int and one
// with long, should not be told apart by this call.
void JniBridge::Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) {
    jobject target = Unwrap(object);
    if (!target) throw JavaException("java.lang.NullPointerException", "call of " + method + " on null");
    JNIEnv* env = Env();
    // Reflection finds the public void methods of that name whose parameters take the arguments.
    if (env->PushLocalFrame(32) != 0) ThrowPending(env);
    // Counts the local frames pushed so far, so that the handler below pops exactly that many.
    int frames = 1;
    std::string signature;
    try {
        jclass classClass = env->FindClass("java/lang/Class");
        jclass methodClass = env->FindClass("java/lang/reflect/Method");
        jclass stringClass = env->FindClass("java/lang/String");
        if (!classClass || !methodClass || !stringClass) ThrowPending(env);
        jmethodID getMethods = env->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
        jmethodID className = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
        jmethodID isInstance = env->GetMethodID(classClass, "isInstance", "(Ljava/lang/Object;)Z");
        jmethodID isAssignable = env->GetMethodID(classClass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
        jmethodID methodName = env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
        jmethodID params = env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
        jmethodID returns = env->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
        ThrowPending(env);
        auto text = [env](jobject s) {
            std::string out;
            if (const char* chars = s ? env->GetStringUTFChars(static_cast<jstring>(s), nullptr) : nullptr) {
                out = chars;
                env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
            }
            if (s) env->DeleteLocalRef(s);
            return out;
        };
        jclass cls = env->GetObjectClass(target);
        auto methods = static_cast<jobjectArray>(env->CallObjectMethod(cls, getMethods));
        ThrowPending(env);
        const jsize count = env->GetArrayLength(methods);
        for (jsize m = 0; m < count && signature.empty(); ++m) {
            // Each candidate gets its own frame, so the references made while examining it go
            // before the next. A class with many methods would otherwise fill the local reference
            // table.
            if (env->PushLocalFrame(16) != 0) ThrowPending(env);
            ++frames;
            jobject candidate = env->GetObjectArrayElement(methods, m);
            const bool named = text(env->CallObjectMethod(candidate, methodName)) == method;
            // The return type is read only when the name matches, which saves several Java calls
            // for most candidates. Only void methods qualify because CallVoidMethod makes the
            // call.
            const bool isVoid = named && text(env->CallObjectMethod(env->CallObjectMethod(candidate, returns), className)) == "void";
            auto types = isVoid ? static_cast<jobjectArray>(env->CallObjectMethod(candidate, params)) : nullptr;
            if (types && env->GetArrayLength(types) == static_cast<jsize>(args.size())) {
                std::string sig = "(";
                bool fits = true;
                for (size_t a = 0; a < args.size() && fits; ++a) {
                    jobject type = env->GetObjectArrayElement(types, static_cast<jsize>(a));
                    const std::string typeSig = TypeSignature(text(env->CallObjectMethod(type, className)));
                    const bool isObject = typeSig[0] == 'L' || typeSig[0] == '[';
                    const JavaArg& arg = args[a];
                    // An empty reference fits every object type, otherwise the object must be an
                    // instance of the parameter's class. A string also fits wider types such as
                    // CharSequence or Object. Numbers are matched by kind only, and their range is
                    // checked later in Convert.
                    if (const auto* ref = std::get_if<JavaRef>(&arg)) fits = isObject && (!*ref || env->CallBooleanMethod(type, isInstance, Unwrap(*ref)));
                    else if (std::holds_alternative<std::string>(arg)) fits = isObject && env->CallBooleanMethod(type, isAssignable, stringClass);
                    else if (std::holds_alternative<std::nullptr_t>(arg)) fits = isObject;
                    else if (std::holds_alternative<bool>(arg)) fits = typeSig == "Z";
                    else if (std::holds_alternative<int>(arg) || std::holds_alternative<long long>(arg)) fits = std::string("IJSBFD").find(typeSig[0]) != std::string::npos && typeSig.size() == 1;
                    else fits = typeSig == "F" || typeSig == "D";
                    sig += typeSig;
                }
                // A method taking a String and an int gives "(Ljava/lang/String;I)V". A method
                // without parameters gives "()V". Setting the signature also ends the loop.
                if (fits) signature = sig + ")V";
            }
            env->PopLocalFrame(nullptr);
            // Lowered before ThrowPending, because a throw from there reaches the handler, which
            // would otherwise pop this frame twice.
            --frames;
            ThrowPending(env);
        }
    } catch (...) {
        // A Java exception may still be pending if the C++ one came from elsewhere, and it must
        // not leak into the caller's next JNI call.
        env->ExceptionClear();
        for (; frames > 0; --frames) env->PopLocalFrame(nullptr);
        throw;
    }
    // The search's references can go now: the signature is a C++ string, and the target is a
    // global reference that frames do not affect.
    env->PopLocalFrame(nullptr);
    if (signature.empty()) throw JavaException("java.lang.NoSuchMethodError", "no public void " + method + " taking these arguments");
    CallVoidMethod(object, method, signature, args);
}

} // namespace mp
