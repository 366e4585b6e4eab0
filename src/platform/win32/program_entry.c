/* The program's entry, in place of the C runtime's start-up code: the
 * player reads its file name from the whole command line and uses nothing
 * that code prepares (the argument vector, wildcards, thread-local storage,
 * the floating-point unit's state, data imported from DLLs at run time,
 * which the link refuses), and leaving it out saves about 10 KB. In C,
 * since C++ may not call main. */

#include <windows.h>

int main(int argc, char** argv);

/* The static constructors, which the linker lists between a -1 and a 0;
 * they run last to first, as the C runtime runs them. */
typedef void (*StaticConstructor)(void);
extern StaticConstructor __CTOR_LIST__[];

/* The compiler calls __main first thing in main, for the constructors. No
 * destructors are registered: the player ends with ExitProcess, which runs
 * none. Both functions here are called from outside what the link-time
 * optimiser sees (main's code as the compiler makes it, and Windows), which
 * must keep them. */
__attribute__((used, externally_visible)) void __main(void)
{
    unsigned count = 0;
    while (__CTOR_LIST__[count + 1] != NULL) {
        ++count;
    }
    for (; count > 0; --count) {
        __CTOR_LIST__[count]();
    }
}

/* Windows calls the entry with its stack aligned to four bytes only. */
__attribute__((used, externally_visible, force_align_arg_pointer)) void mainCRTStartup(void)
{
    char* noArguments[] = {NULL};
    ExitProcess((UINT)main(0, noArguments));
}
