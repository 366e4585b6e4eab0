# What `cmake --install` puts on a system, and the three Debian packages made
# of it, one for each component: qelmin (the programs, their manual pages, the
# demo and the documents a user reads first), libqelmin0 (the shared library)
# and libqelmin-dev (header, archive, .so link, pkg-config file and the C
# example, for programs that embed the player); src/api installs the last two.
include(GNUInstallDirs)

install(TARGETS qelmin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
if(TARGET qelmin-render)
    install(TARGETS qelmin-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()

# Manual pages and the changelog go in compressed, as Debian keeps them; man
# and zless read them so. -n keeps the name and time out, so builds match.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/compressed)
function(qelmin_install_compressed source destination component)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    if(NOT TARGET compressed_${name})
        add_custom_command(OUTPUT ${compressed}
            COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            VERBATIM)
        add_custom_target(compressed_${name} ALL DEPENDS ${compressed})
    endif()
    install(FILES ${compressed} DESTINATION ${destination} COMPONENT ${component})
endfunction()

qelmin_install_compressed(man/qelmin.1 ${CMAKE_INSTALL_MANDIR}/man1 programs)
if(TARGET qelmin-render)
    qelmin_install_compressed(man/qelmin-render.1 ${CMAKE_INSTALL_MANDIR}/man1 programs)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/demo.mod
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/c/embed.c
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libqelmin-dev/examples COMPONENT development)
# Debian wants the copyright and the changelog in each package's own folder.
foreach(component_package IN ITEMS programs:qelmin library:libqelmin0 development:libqelmin-dev)
    string(REPLACE ":" ";" component_package ${component_package})
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    qelmin_install_compressed(packaging/changelog ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
        COMPONENT ${component})
endforeach()

# The package's version is the project's: its changelog must have an entry
# for it before the package can be built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog latestEntry LIMIT_COUNT 1)
if(NOT latestEntry MATCHES "^qelmin \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the latest entry is not for version ${PROJECT_VERSION}")
endif()

# The Debian packages: `cpack` in the build.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME qelmin)
set(CPACK_PACKAGE_CONTACT "qelmin developers <qelmin@example.org>")
# Each package's description, its first line the synopsis, is its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME qelmin)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "real-time player for MOD music modules
qelmin plays music modules in the MOD format with 4, 6, 8, 10 or 12
channels, as 16-bit stereo at 44,100 frames per second: one module over and
over, or files, folders and playlists in turn without a gap, shuffled or
repeated. Its keys pause, seek, mute channels, set the volume and the
stereo separation, choose the songs of a module and of the list, and show
the song information; qelmin --help lists them.
.
qelmin-render renders modules into WAV, FLAC, Opus, Vorbis or MP3 files (a
WAV or FLAC file holds byte for byte what the player sends to its audio
device), or tells the notes they play or what they hold.")
# The player loads SDL and XCB only where it needs them, so their libraries'
# dependencies are not found from the binary's.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libsdl2-2.0-0, libxcb1")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libqelmin0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "embeddable player for MOD music modules (shared library)
libqelmin renders music modules in the MOD format (4 to 12 channels) into
16-bit stereo at 44,100 frames per second, exactly as the qelmin player
plays them, with exact seeking, the songs of a module, every channel's own
audio, and what the module holds. It keeps no globals and allocates
nothing: a player lives in one block of memory its caller provides.")
# The symbols file names the version that brought each function; the
# triggers run ldconfig.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/libqelmin0/symbols ${PROJECT_SOURCE_DIR}/packaging/libqelmin0/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Without the ldconfig calls CPack writes into maintainer scripts: the
# triggers do that.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/libqelmin0/drop-ldconfig-scripts.cmake)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqelmin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libqelmin0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "embeddable player for MOD music modules (development files)
The C header qelmin.h, the shared library's link, the static library
libqelmin.a and the pkg-config file qelmin.pc, with which programs embed the
qelmin player (pkg-config --cflags --libs qelmin; --static for the archive),
and an example program that renders a module into a WAV file.")
include(CPack)
