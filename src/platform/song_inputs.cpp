/*
 * Expands the player's inputs into one flat list of song names, in input order. songFilesOf sorts
 * each input into folder, playlist or plain file; addFolder and addPlaylist append to the shared
 * list, and report failure through their result and errno, which becomes a refusal's text.
 * Duplicates are kept.
 */
#include "platform/song_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qelmin::platform {
namespace {

std::string lowered(std::string_view text)
{
    // Only ASCII letters change, whatever the locale; bytes of UTF-8 names pass through untouched.
    std::string lower{text};
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool namesModule(std::string_view fileName)
{
    // Expects a bare entry name, not a path: "MOD.Intro" matches by its start, which
    // "songs/MOD.Intro" would not.
    const std::string lower = lowered(fileName);
    return lower.ends_with(".mod") || lower.starts_with("mod.");
}

bool namesPlaylist(std::string_view path)
{
    const std::string lower = lowered(path);
    return lower.ends_with(".m3u") || lower.ends_with(".m3u8");
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to a folder named as an input counts as a folder. A path that
    // cannot be examined does not.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The modules below `folder`, each folder's entries in name order; false
// with errno set when the folder itself cannot be read.
bool addFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* const directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return false;
    }
    // The entries are collected and the directory closed before any recursion, so nested folders
    // never hold more than one directory open.
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            entries.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    // readdir promises no order. The sort compares bytes, so "B.mod" comes before "a.mod", and a
    // subfolder's songs land at that subfolder's place.
    std::sort(entries.begin(), entries.end());
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (const std::string& entry : entries) {
        const std::string path = prefix + entry;
        struct stat status {};
        // lstat does not follow links, so a link back to a parent folder cannot make the recursion
        // endless; links are judged by name, as files are.
        if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            addFolder(path, names); // a subfolder that cannot be read holds nothing to play
        } else if (namesModule(entry)) {
            names.push_back(path);
        }
    }
    return true;
}

// The playlist's songs; false, with errno set, when it cannot be read.
// Read with stdio rather than a file stream, which would bring the C++
// streams and locales into the player, and their pages into its memory.
bool addPlaylist(const std::string& list, std::vector<std::string>& names)
{
    std::FILE* const lines = std::fopen(list.c_str(), "r");
    if (lines == nullptr) {
        return false;
    }
    const std::size_t slash = list.rfind('/');
    // Keeps the slash: "lists/a.m3u" gives "lists/", while a bare "a.m3u" gives an empty prefix,
    // leaving its songs relative to the working directory.
    const std::string folder = slash == std::string::npos ? std::string{} : list.substr(0, slash + 1);
    char* bytes = nullptr;
    std::size_t capacity = 0;
    for (ssize_t length = 0; (length = ::getline(&bytes, &capacity, lines)) >= 0;) {
        std::string_view line{bytes, static_cast<std::size_t>(length)};
        // The order matters: "x.mod\r\n" loses the newline first, which brings the carriage return
        // to the end. A last line without a newline passes unchanged.
        line = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
        line = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
        if (!line.empty() && line.front() != '#') {
            names.push_back(line.front() == '/' ? std::string{line} : folder + std::string{line});
        }
    }
    std::free(bytes);
    // getline returns -1 at the end of the file and on an error alike; ferror tells them apart.
    const bool read = std::ferror(lines) == 0;
    // fclose may overwrite errno, which the caller turns into the refusal's text.
    const int error = errno;
    std::fclose(lines);
    errno = error;
    return read;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

} // namespace

SongFiles songFilesOf(const std::vector<std::string>& inputs)
{
    SongFiles files;
    for (const std::string& input : inputs) {
        // Comparing with this count shows whether this input added anything, even when earlier
        // inputs already filled the list.
        const std::size_t before = files.names.size();
        if (isFolder(input)) {
            if (!addFolder(input, files.names)) {
                files.refusals.push_back("cannot read the folder " + quoted(input) + ": " + std::strerror(errno));
            } else if (files.names.size() == before) {
                files.refusals.push_back(quoted(input) + ": no module (*.mod or mod.*) in this folder");
            }
        } else if (namesPlaylist(input)) {
            if (!addPlaylist(input, files.names)) {
                files.refusals.push_back("cannot read the playlist " + quoted(input) + ": " + std::strerror(errno));
            } else if (files.names.size() == before) {
                files.refusals.push_back(quoted(input) + ": no song in this playlist");
            }
        } else {
            // A path that does not exist ends up here too, and is kept as a name.
            files.names.push_back(input);
        }
    }
    return files;
}

} // namespace qelmin::platform
