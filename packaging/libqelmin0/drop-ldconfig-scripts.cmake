# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS):
# CPack gives a package with a shared library in /usr/lib a postinst and a
# postrm that call ldconfig, and no setting leaves them out. The library's
# triggers file (activate-noawait ldconfig) is Debian's way of running it,
# so the scripts come out of libqelmin0's package, which then has none.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name ${package} NAME)
    if(NOT name MATCHES "^libqelmin0_")
        continue()
    endif()
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-scripts-dropped)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
