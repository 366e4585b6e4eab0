#pragma once

#include <dlfcn.h>

// A shared library loaded at run time, when the player first needs it, so
// that a player without that need maps none of its pages. The functions used
// are listed once, as an X-macro, and become the members of a table under
// their own names:
//
//     #define LIBRARY_FUNCTIONS(F) F(first_function) F(second_function)
//     QELMIN_LOADED_TABLE(LibraryFunctions, LIBRARY_FUNCTIONS)
//     LibraryFunctions api;
//     bool loaded = loadTable("libname.so.1", api);
namespace qelmin::platform::linux_backend {

template <typename Function>
bool resolveFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

#define QELMIN_LOADED_MEMBER(name) decltype(&::name) name = nullptr;
#define QELMIN_LOADED_RESOLVE(name) resolved = resolveFunction(library, #name, name) && resolved;
#define QELMIN_LOADED_TABLE(Table, FUNCTIONS) \
    struct Table {                            \
        FUNCTIONS(QELMIN_LOADED_MEMBER)       \
        bool resolve(void* library)           \
        {                                     \
            bool resolved = true;             \
            FUNCTIONS(QELMIN_LOADED_RESOLVE)  \
            return resolved;                  \
        }                                     \
    };

// Opens `soname` and fills `table` from it; false when either fails, with
// the dynamic linker's reason in dlerror().
template <typename Table>
bool loadTable(const char* soname, Table& table)
{
    void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    return library != nullptr && table.resolve(library);
}

} // namespace qelmin::platform::linux_backend
