// Sanitizer options built into every program of a sanitizer build (the operator program, the
// simulator, every test and fuzz program), so that a program started by a test, by a script or
// by hand runs under the same options as the test itself. Options in the environment
// (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) are read after these and may add to them.

// intercept_tls_get_addr=0: the leak check at exit scans every thread's memory, and with the
// interception on it also scans the dynamic TLS blocks it recorded from __tls_get_addr calls.
// With this libc the runtime records a bogus block for a module loaded at run time (a range
// like 0x3101-0x2800004203 in the main thread), and the scan of that range crashes the leak
// checker ("Tracer caught signal 11" in ScanRangeForPointers, "LeakSanitizer has encountered a
// fatal error"). Whether it happens depends on thread timing, so it failed mostly under load.
// Without the interception the check takes no such range as a root; libc allocates the dynamic
// TLS blocks with malloc and links them from each thread's TLS vector, so they are scanned as
// heap memory reached from there (a block not reached would show as a leak, not hide one).
extern "C" const char *__asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// A failed check of undefined behaviour ends the program with its stack, in tests and by hand.
extern "C" const char *__ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Memory the system libraries keep until the end and never free (font, D-Bus and engine
// caches): not the program's leaks.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libfbclient\n"
           "leak:libEngine12\n"
           "leak:libdbus\n";
}
