# What `cmake --install` puts on a system, and the Debian package made of
# it: the programs, their manual pages and the documents a user reads first,
# and the C API's library, header and pkg-config file (src/api) for programs
# that embed the player.
include(GNUInstallDirs)

install(TARGETS qelmin qelmin-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog go in compressed, as Debian keeps them; man
# and zless read them so. -n keeps the name and time out, so builds match.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/compressed)
function(qelmin_install_compressed source destination)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        VERBATIM)
    add_custom_target(compressed_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
endfunction()

qelmin_install_compressed(man/qelmin.1 ${CMAKE_INSTALL_MANDIR}/man1)
qelmin_install_compressed(man/qelmin-render.1 ${CMAKE_INSTALL_MANDIR}/man1)
qelmin_install_compressed(packaging/changelog ${CMAKE_INSTALL_DOCDIR})

install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/examples/demo.mod
    ${PROJECT_SOURCE_DIR}/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR}
   )

# The package's version is the project's: its changelog must have an entry
# for it before the package can be built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog latestEntry LIMIT_COUNT 1)
if(NOT latestEntry MATCHES "^qelmin \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the latest entry is not for version ${PROJECT_VERSION}")
endif()

# The Debian package: `cpack` in the build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME qelmin)
set(CPACK_PACKAGE_CONTACT "qelmin developers <qelmin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time player for MOD music modules")
set(CPACK_PACKAGE_DESCRIPTION "\
qelmin plays music modules in the MOD format with 4, 6, 8, 10 or 12
channels, as 16-bit stereo at 44,100 frames per second, over and over. It
reports the channels, samples and repaired sample loops of the module on the
console, and takes two keys: Escape quits, Z skips to the next order entry.

qelmin-render renders a module into a WAV file, byte for byte what the player
sends to its audio device. libqelmin.a with qelmin.h and qelmin.pc embeds the
same player in other programs.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The player loads SDL and XCB only where it needs them, so their libraries'
# dependencies are not found from the binary's.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libxcb1")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
