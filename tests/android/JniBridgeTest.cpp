// The Java bridge against a real JVM: the activity from the player class, the splash manager's factory,
// void calls by signature and by name, argument checks, and Java exceptions reaching the caller after the
// argument array has been freed; then the ad manager showing a splash through it.
#include "FakeAdService.h"
#include "GameWorld.h"

#include "ads/AdSdkManager.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#ifdef MP_HAVE_JNI
#include "platform/android/JniBridge.h"

#include <jni.h>

using namespace mp;

namespace {
// One virtual machine per process, made on first use with the test classes on its class path.
JavaVM* Vm() {
    // The initialiser runs once, so a failed start is kept as null and later tests get that null
    // instead of a second attempt.
    static JavaVM* vm = [] {
        // The option below stores a bare pointer into this string's buffer, so the string is
        // static and outlives the lambda.
        static std::string classPath = std::string("-Djava.class.path=") + MP_JAVA_CLASSES;
        JavaVMOption options[1];
        options[0].optionString = classPath.data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        // With JNI_FALSE an option the machine does not know makes creation fail instead of being
        // dropped quietly.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        // Creation also attaches the calling thread. The env it hands back is dropped here, and
        // the fixture asks its bridge for one instead.
        return JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) == JNI_OK ? made : nullptr;
    }();
    return vm;
}

class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Vm(), nullptr) << "the JVM did not start";
        bridge = std::make_unique<JniBridge>(Vm(), "com/munchpunch/test/TestPlayer", "activity");
        env = bridge->Env();
        // The Java factory hands out one manager for the whole process, and the machine outlives
        // each test, so counts left by one test would show up in the next. That is why they are
        // zeroed below. The lastContext, lastAd and lastRecord fields are not reset.
        manager = bridge->CallStaticObject(AdSdkManager::SPLASH_MANAGER_CLASS, AdSdkManager::SPLASH_MANAGER_FACTORY,
                                           AdSdkManager::SPLASH_MANAGER_FACTORY_SIG);
        ASSERT_TRUE(manager);
        // Each test starts from a clean recorder.
        SetInt("shows", 0);
        SetInt("destroys", 0);
    }
    // With an exception pending, most JNI calls are not allowed, and the thread and machine are
    // shared, so a leftover would disturb the next test.
    void TearDown() override { EXPECT_FALSE(env->ExceptionCheck()) << "no Java exception is left pending"; }

    jobject Manager() { return JniBridge::Unwrap(manager); }
    // Looks the field up on the object's runtime class. A wrong name or signature gives a null id
    // and leaves NoSuchFieldError pending. The id is not a reference, so it stays usable after the
    // class reference is deleted.
    jfieldID Field(const char* name, const char* sig) {
        jclass cls = env->GetObjectClass(Manager());
        jfieldID id = env->GetFieldID(cls, name, sig);
        // Native code that was not called from Java has no returning Java frame to free its local
        // references, so the helpers delete theirs by hand.
        env->DeleteLocalRef(cls);
        return id;
    }
    int GetInt(const char* name) { return env->GetIntField(Manager(), Field(name, "I")); }
    void SetInt(const char* name, int v) { env->SetIntField(Manager(), Field(name, "I"), v); }
    // Two handles to one Java object can differ in value, so identity goes through IsSameObject
    // and not a pointer comparison.
    bool SameAs(const char* field, const JavaRef& expected) {
        jobject value = env->GetObjectField(Manager(), Field(field, "Ljava/lang/Object;"));
        const bool same = env->IsSameObject(value, JniBridge::Unwrap(expected));
        env->DeleteLocalRef(value);
        return same;
    }
    // Copies the characters out before they are released, since the pointer is invalid afterwards.
    // The field must hold a string, because GetStringUTFChars does not take null.
    std::string LastRecord() {
        auto s = static_cast<jstring>(env->GetObjectField(Manager(), Field("lastRecord", "Ljava/lang/String;")));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string out = chars;
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        return out;
    }
    // AllocObject runs no constructor, which is enough for a plain Object used only for its
    // identity. The local reference goes right after Wrap, so the returned JavaRef has to keep the
    // object alive by itself.
    JavaRef NewObject() {
        jclass cls = env->FindClass("java/lang/Object");
        jobject o = env->AllocObject(cls);
        JavaRef ref = bridge->Wrap(o);
        env->DeleteLocalRef(o);
        env->DeleteLocalRef(cls);
        return ref;
    }

    // Members are destroyed in reverse order, so the manager reference is released before the
    // bridge it came from.
    std::unique_ptr<JniBridge> bridge;
    JNIEnv* env = nullptr;
    JavaRef manager;
};
} // namespace

TEST_F(JniBridgeTest, ActivityComesFromThePlayersStaticFieldAndTheFactoryGivesOneManager) {
    JavaRef activity = bridge->CurrentActivity();
    ASSERT_TRUE(activity);
    jclass activityClass = env->FindClass("android/app/Activity");
    EXPECT_TRUE(env->IsInstanceOf(JniBridge::Unwrap(activity), activityClass));
    env->DeleteLocalRef(activityClass);
    JavaRef again = bridge->CallStaticObject(AdSdkManager::SPLASH_MANAGER_CLASS, AdSdkManager::SPLASH_MANAGER_FACTORY,
                                             AdSdkManager::SPLASH_MANAGER_FACTORY_SIG);
    // The fixture depends on this: it reads counts through its own handle, whoever made the call.
    EXPECT_TRUE(env->IsSameObject(JniBridge::Unwrap(again), Manager()));

    // Building a bridge with a bad field name succeeds. The lookup fails only when the activity is
    // asked for, and TearDown then checks that the Java error was cleared.
    JniBridge wrongField(Vm(), "com/munchpunch/test/TestPlayer", "noSuchField");
    EXPECT_THROW(wrongField.CurrentActivity(), JavaException);
}

TEST_F(JniBridgeTest, VoidCallsBySignatureCarryObjectsNumbersAndStrings) {
    JavaRef activity = bridge->CurrentActivity();
    JavaRef ad = NewObject();
    bridge->CallVoidMethod(manager, AdSdkManager::SHOW_SPLASH_METHOD, AdSdkManager::SHOW_SPLASH_SIG, {activity, ad});
    EXPECT_EQ(GetInt("shows"), 1);
    EXPECT_TRUE(SameAs("lastContext", activity));
    EXPECT_TRUE(SameAs("lastAd", ad));

    // The signature reads int, long, boolean, double, String. 9000000000 exceeds the int maximum
    // of 2147483647, so a cut to 32 bits would show, and each Chinese character takes three UTF-8
    // bytes but one Java char.
    bridge->CallVoidMethod(manager, "record", "(IJZDLjava/lang/String;)V", {7, 9000000000LL, true, 2.5, std::string("下载完成")});
    EXPECT_EQ(LastRecord(), "7,9000000000,true,2.5,下载完成");
    EXPECT_EQ(JniBridge::LiveArgumentRefs(), 0);
}

TEST_F(JniBridgeTest, BadCallsAreRefusedWithoutReachingJava) {
    JavaRef activity = bridge->CurrentActivity();
    struct Case { const char* name; std::string method, signature; std::vector<JavaArg> args; std::string thrown; };
    // Only the missing method fails at lookup; the other rows fail on their arguments or
    // signature. 1LL << 40 is 1099511627776, too large for a Java int. In the rows ending in 5 or
    // a foreign handle, good arguments come before the bad one.
    const Case cases[] = {
        {"unknown method", "noSuchMethod", "()V", {}, "java.lang.NoSuchMethodError"},
        {"too few arguments", "record", "(IJZDLjava/lang/String;)V", {7}, "java.lang.IllegalArgumentException"},
        {"a string for an int", "record", "(IJZDLjava/lang/String;)V", {std::string("7"), 1, true, 1.0, std::string("s")},
         "java.lang.IllegalArgumentException"},
        {"a number for an object", "record", "(IJZDLjava/lang/String;)V", {7, 1, true, 1.0, 5}, "java.lang.IllegalArgumentException"},
        {"an int out of range", "record", "(IJZDLjava/lang/String;)V", {1LL << 40, 1, true, 1.0, std::string("s")},
         "java.lang.IllegalArgumentException"},
        {"a foreign handle", AdSdkManager::SHOW_SPLASH_METHOD, AdSdkManager::SHOW_SPLASH_SIG, {activity, std::make_shared<JavaObject>()},
         "java.lang.IllegalArgumentException"},
        {"a broken signature", "record", "(IJ", {7, 1}, "java.lang.IllegalArgumentException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            bridge->CallVoidMethod(manager, c.method, c.signature, c.args);
            // A non-fatal failure, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.ClassName(), c.thrown) << e.what();
        }
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(JniBridge::LiveArgumentRefs(), 0) << "what was converted before the mismatch is freed";
        EXPECT_EQ(GetInt("shows"), 0);
    }
}

TEST_F(JniBridgeTest, AJavaExceptionReachesTheCallerAfterTheArgumentArrayIsFreed) {
    JavaRef activity = bridge->CurrentActivity();
    try {
        // The string stands where the ad object goes. It is accepted as an argument, so the call
        // does reach Java and the exception comes from the method itself.
        bridge->CallVoidMethod(manager, AdSdkManager::SHOW_SPLASH_METHOD, AdSdkManager::SHOW_SPLASH_SIG,
                               {activity, std::string("splash-7")});
        FAIL() << "the Java method threw";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ClassName(), "java.lang.IllegalStateException");
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: no window for splash-7");
    }
    // Checked before the lookups below, which may not be made while an exception is pending.
    EXPECT_FALSE(env->ExceptionCheck()) << "cleared before the C++ exception left";
    EXPECT_EQ(JniBridge::LiveArgumentRefs(), 0);
    // With its local reference deleted, nothing keeps the string argument alive on this thread.
    jclass cls = env->FindClass("com/munchpunch/ads/SplashAdManager");
    jmethodID collected = env->GetStaticMethodID(cls, "argumentCollected", "()Z");
    EXPECT_TRUE(env->CallStaticBooleanMethod(cls, collected));
    env->DeleteLocalRef(cls);
}

TEST_F(JniBridgeTest, CallByNameFindsTheMethodThatTakesTheArguments) {
    JavaRef activity = bridge->CurrentActivity();
    bridge->Call(manager, AdSdkManager::DESTROY_SPLASH_METHOD, {activity});
    EXPECT_EQ(GetInt("destroys"), 1);
    EXPECT_TRUE(SameAs("lastContext", activity));
    // No signature is given, so the plain ints 1 and 2 have to fit an int and a long parameter.
    bridge->Call(manager, "record", {1, 2, false, 0.5, std::string("x")});
    EXPECT_EQ(LastRecord(), "1,2,false,0.5,x");

    struct Case { const char* name; std::string method; std::vector<JavaArg> args; };
    // Unlike a call by signature, which reports bad arguments as IllegalArgumentException, a call
    // by name reports each of these as NoSuchMethodError: no method fits.
    const Case cases[] = {
        {"an object of the wrong class", AdSdkManager::DESTROY_SPLASH_METHOD, {NewObject()}},
        {"a string for the activity", AdSdkManager::DESTROY_SPLASH_METHOD, {std::string("activity")}},
        {"no such name", "destroyEverything", {activity}},
        {"not a void method", "get", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            bridge->Call(manager, c.method, c.args);
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.ClassName(), "java.lang.NoSuchMethodError") << e.what();
        }
        // Still 1 from the good call at the top, so none of the rows ran the destroy method.
        EXPECT_EQ(GetInt("destroys"), 1);
    }
}

// The ad manager's names and signatures meet a Java class declared with them.
TEST_F(JniBridgeTest, TheAdManagerShowsAndDestroysASplashThroughTheJavaSide) {
    test::GameWorld game(std::vector<std::pair<std::string, std::string>>{{"AdSdkManager.debug", "true"}});
    auto ads = std::make_unique<test::FakeAdService>();
    // Install takes ownership, so this plain pointer is kept first to drive the fake afterwards.
    // The bridge below is handled the same way.
    test::FakeAdService* fake = ads.get();
    Services::Of(*game.world).Install(std::move(ads));
    // A second bridge on the same machine. Since the factory gives one manager, the fixture's
    // counters also record what this bridge calls.
    auto jni = std::make_unique<JniBridge>(Vm(), "com/munchpunch/test/TestPlayer", "activity");
    JniBridge* raw = jni.get();
    Services::Of(*game.world).Install(std::move(jni));
    game.Frame();
    AdSdkManager& m = *AdSdkManager::Instance();
    m.LoadSplashAd();
    auto ad = fake->FillSplash(0);
    jclass objectClass = env->FindClass("java/lang/Object");
    jobject view = env->AllocObject(objectClass);
    // Attached before the next frame, because the splash is shown during that frame and hands this
    // object to Java.
    ad->object = raw->Wrap(view);
    game.Frame();
    EXPECT_EQ(GetInt("shows"), 1);
    EXPECT_TRUE(SameAs("lastAd", ad->object));
    EXPECT_TRUE(SameAs("lastContext", m.GetActivity()));
    // The skip callback destroys the splash directly, with no frame in between.
    ad->interaction->OnAdSkip();
    EXPECT_EQ(GetInt("destroys"), 1);
    EXPECT_EQ(m.debugText->text, "Destory Splash ");
    env->DeleteLocalRef(view);
    env->DeleteLocalRef(objectClass);
}

#else

// Uses TEST because the fixture is compiled only with JNI. The suite name stays the same, so the
// run reports a skip and not a silent absence.
TEST(JniBridgeTest, SkippedWithoutAJdk) { GTEST_SKIP() << "no JDK: install default-jdk-headless (scripts/setup) for the Java bridge tests"; }

#endif
