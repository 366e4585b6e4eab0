# Puts the linked WebAssembly module LINKED into the page as MODULE, if it
# imports nothing: the page instantiates it with no imports at all. The
# exports the linker adds for JavaScript glue (the stack's, errno's, the
# function table), which the page has none of, are left out, and the
# functions only they reached with them; each C API function is exported as
# its index in CALLS (the page's calls, as api-calls.js lists them).
# cmake -DWASM_DIS=... -DWASM_OPT=... -DCALLS=a;b... -DLINKED=... -DMODULE=... -P take-module.cmake
execute_process(COMMAND ${WASM_DIS} ${LINKED} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n \\(import [^\n]*" imports "${text}")
if(imports)
    message(FATAL_ERROR "qelmin.wasm must import nothing, but imports:${imports}")
endif()
string(REGEX REPLACE "\n \\(export \"(stackSave|stackRestore|stackAlloc|__errno_location|__indirect_function_table)\"[^\n]*" ""
    text "${text}")
set(index 0)
foreach(call IN LISTS CALLS)
    string(FIND "${text}" "(export \"qelmin_${call}\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "qelmin.wasm does not export qelmin_${call}")
    endif()
    string(REPLACE "(export \"qelmin_${call}\"" "(export \"${index}\"" text "${text}")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${MODULE}.wat "${text}")
execute_process(COMMAND ${WASM_OPT} -Oz ${MODULE}.wat -o ${MODULE} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${MODULE}.wat)
