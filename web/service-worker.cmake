# Writes the page's service worker: the template TEMPLATE with the files it
# keeps (FILES, comma-separated, index.html first, kept as ./) and a digest
# of their content in PAGE_DIR, so that a new build is a new cache.
# cmake -DPAGE_DIR=... -DFILES=... -DTEMPLATE=... -P service-worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(quoted "")
foreach(file IN LISTS files)
    file(SHA256 ${PAGE_DIR}/${file} digest)
    string(APPEND digests ${digest})
    if(file STREQUAL "index.html")
        set(file ./)
    endif()
    list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 CONTENT "${digests}")
string(SUBSTRING ${CONTENT} 0 16 CONTENT)
list(JOIN quoted ", " FILES)
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
