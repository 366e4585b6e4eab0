# Puts the linked WebAssembly module LINKED into the page as MODULE, if it
# imports nothing: the page instantiates it with no imports at all.
# cmake -DWASM_DIS=... -DLINKED=... -DMODULE=... -P take-module.cmake
execute_process(COMMAND ${WASM_DIS} ${LINKED} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n \\(import [^\n]*" imports "${text}")
if(imports)
    message(FATAL_ERROR "qelmin.wasm must import nothing, but imports:${imports}")
endif()
file(COPY_FILE ${LINKED} ${MODULE})
