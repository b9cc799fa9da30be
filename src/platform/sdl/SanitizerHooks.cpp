// Leak-check settings for sanitizer builds: allocations that system libraries keep for the whole process.
#if defined(__SANITIZE_ADDRESS__)
// D-Bus (opened by SDL's video part) keeps a connection buffer it never frees; Mesa's software rasteriser
// and its LLVM compiler keep shader and thread state they free only partly at exit. The Java bridge's
// tests start a JVM that lives until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libjvm.so\n"
           "leak:libjava.so\n";
}
#endif
