# A target offers its rooms' headers as "room/header.h" from a folder of its
# own in the build tree, which holds links to just those rooms. A file then
# reaches only the headers of what its target links: the core cannot include
# the shell, nor a test the tools' sources it does not link.
function(qelmin_offer_rooms target scope)
    set(folder ${CMAKE_BINARY_DIR}/rooms/${target})
    file(MAKE_DIRECTORY ${folder})
    foreach(room IN LISTS ARGN)
        cmake_path(GET room FILENAME name)
        file(CREATE_LINK ${room} ${folder}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${folder})
endfunction()

# A target offers one header of a room, as "room/header.h", without the rest
# of the room: what a backend needs of the core, without the core.
function(qelmin_offer_header target scope room header)
    set(folder ${CMAKE_BINARY_DIR}/rooms/${target})
    cmake_path(GET room FILENAME name)
    file(MAKE_DIRECTORY ${folder}/${name})
    file(CREATE_LINK ${room}/${header} ${folder}/${name}/${header} SYMBOLIC)
    target_include_directories(${target} ${scope} ${folder})
endfunction()
