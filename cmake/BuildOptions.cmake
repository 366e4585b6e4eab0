# The flags our own targets are built with. Every target of ours links
# qelmin_warnings, and through it the sanitizers chosen, so nothing is set
# globally and a packager's or user's own flags stay theirs.

# Warnings as errors only where we choose them: the Makefile's development
# builds and CI. A user's or packager's build with another compiler, version
# or optimisation level must not stop for a warning.
option(QELMIN_WERROR "Treat compiler warnings as errors (the Makefile's development builds and CI)" OFF)

add_library(qelmin_warnings INTERFACE)
target_compile_options(qelmin_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wno-missing-field-initializers
    $<$<BOOL:${QELMIN_WERROR}>:-Werror>)

# address: AddressSanitizer and UndefinedBehaviorSanitizer; thread:
# ThreadSanitizer. The flags are kept in QELMIN_SANITIZER_FLAGS for builds
# that the tests run outside CMake (the embed example).
set(QELMIN_SANITIZE OFF CACHE STRING "Sanitizers to build with: address (with undefined behaviour), thread or OFF")
set_property(CACHE QELMIN_SANITIZE PROPERTY STRINGS address thread OFF)
if(QELMIN_SANITIZE STREQUAL "address")
    set(QELMIN_SANITIZER_FLAGS -fsanitize=address,undefined)
    set(sanitizer_compile_only -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(QELMIN_SANITIZE STREQUAL "thread")
    set(QELMIN_SANITIZER_FLAGS -fsanitize=thread)
    set(sanitizer_compile_only -fno-omit-frame-pointer)
elseif(QELMIN_SANITIZE STREQUAL "OFF")
    set(QELMIN_SANITIZER_FLAGS "")
    set(sanitizer_compile_only "")
else()
    message(FATAL_ERROR "QELMIN_SANITIZE is '${QELMIN_SANITIZE}'; it must be address, thread or OFF")
endif()

add_library(qelmin_sanitizers INTERFACE)
target_compile_options(qelmin_sanitizers INTERFACE ${QELMIN_SANITIZER_FLAGS} ${sanitizer_compile_only})
target_link_options(qelmin_sanitizers INTERFACE ${QELMIN_SANITIZER_FLAGS})
target_link_libraries(qelmin_warnings INTERFACE qelmin_sanitizers)
