/* Preloaded into a program under test (LD_PRELOAD): stops the whole process
   with SIGSTOP right before its first rename onto a file named as
   TESSARY_E2E_STOP_BEFORE_RENAME_ONTO says (the name without folder), as if
   the user or the system stopped it at that moment. SIGCONT lets the rename
   go on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

int rename(const char* from, const char* to)
{
    static int stopped = 0;
    const char* name = getenv("TESSARY_E2E_STOP_BEFORE_RENAME_ONTO");
    const char* slash = strrchr(to, '/');
    const char* base = slash != NULL ? slash + 1 : to;
    if (name != NULL && strcmp(base, name) == 0 && !__atomic_exchange_n(&stopped, 1, __ATOMIC_SEQ_CST))
        raise(SIGSTOP);
    int (*const original)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return original(from, to);
}
