// LeakSanitizer's defaults for our sanitizer builds. Only system libraries are named here:
// libdbus keeps a 1 KB buffer of its own for the life of the process and never frees it,
// which LeakSanitizer reports at exit although nothing of ours leaks; libcups loses a few
// strings each time it reads a printer's PPD (_ppdCacheCreateWithPPD, for Qt's print dialog).
#if defined(__SANITIZE_ADDRESS__)
#define TARVOLIN_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLIN_LSAN 1
#endif
#endif

#ifdef TARVOLIN_LSAN
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:_ppdCacheCreateWithPPD\n";
}
#endif
