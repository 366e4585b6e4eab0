#include "platform/song_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace qelmin::platform {
namespace {

std::string lowered(std::string_view text)
{
    std::string lower{text};
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool namesModule(std::string_view fileName)
{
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
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            entries.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    std::sort(entries.begin(), entries.end());
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (const std::string& entry : entries) {
        const std::string path = prefix + entry;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            addFolder(path, names); // a subfolder that cannot be read holds nothing to play
        } else if (namesModule(entry)) {
            names.push_back(path);
        }
    }
    return true;
}

// The playlist's songs; false when it cannot be read.
bool addPlaylist(const std::string& list, std::vector<std::string>& names)
{
    std::ifstream lines{list};
    if (!lines) {
        return false;
    }
    const std::size_t slash = list.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string{} : list.substr(0, slash + 1);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() != '#') {
            names.push_back(line.front() == '/' ? line : folder + line);
        }
    }
    return !lines.bad();
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

} // namespace

SongFiles songFilesOf(const std::vector<std::string>& inputs)
{
    SongFiles files;
    for (const std::string& input : inputs) {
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
            files.names.push_back(input);
        }
    }
    return files;
}

} // namespace qelmin::platform
