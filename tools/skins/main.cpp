// skin_tool: "write <description> <out.moss> [<picture folder>]" makes a skin file; "dump <in.moss> <folder>" writes its
// description and atlases.
#include "skins.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads raw bytes with no newline translation, because dump passes binary skin files through here
// as well as write its text. A file that cannot be opened leaves text untouched.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes beside the target and renames over it, so a failed run leaves no half-written file.
bool WriteFile(const std::string& path, const void* data, size_t size)
{
    // Staying in the target's own folder keeps the rename below from crossing file systems.
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    // The close comes first in the condition so that it runs even after a short write, and because
    // buffered bytes may fail only then. A failure in either skips the rename, so an existing
    // target keeps its old content.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// "skins/a.txt" gives "skins" and "a.txt" gives ".". "/a.txt" gives an empty folder, which still
// works because ParseDescription adds the slash itself.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// An atlas name becomes a file name in the dump folder: nothing that leaves it.
bool SafeFileName(const std::string& name)
{
    // Blanks and '#' are refused for the sake of skin.txt: ParseDescription splits lines at blanks
    // and cuts them at '#', so such a name would not read back.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find_first_of(" \t\r\n#") == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Past this check argv[2] and argv[3] exist. Exit code 2 means a bad command line, 1 a run
    // that failed.
    if (!((argc == 4 || argc == 5) && command == "write") && !(argc == 4 && command == "dump")) {
        std::fprintf(stderr, "usage: skin_tool write <description> <out.moss> [<picture folder>] | dump <in.moss> "
                             "<folder>\n");
        return 2;
    }
    std::string error;
    if (command == "write") {
        std::string text;
        if (!ReadFile(argv[2], text)) {
            std::fprintf(stderr, "skin_tool: cannot read %s\n", argv[2]);
            return 1;
        }
        skins::MossFile file;
        // Picture atlases ("atlas <name> file <png>") are read from the picture folder, else beside the description.
        if (!skins::ParseDescription(text, argc == 5 ? argv[4] : FolderOf(argv[2]), file, error)) {
            std::fprintf(stderr, "skin_tool: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = skins::WriteMoss(file);
        if (!WriteFile(argv[3], bytes.data(), bytes.size())) {
            std::fprintf(stderr, "skin_tool: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    std::string bytesText;
    if (!ReadFile(argv[2], bytesText)) {
        std::fprintf(stderr, "skin_tool: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> bytes(bytesText.begin(), bytesText.end());
    skins::MossFile file;
    if (!skins::ReadMoss(bytes, file, error)) {
        std::fprintf(stderr, "skin_tool: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::string folder = argv[3];
    // Each name is checked just before its own write, so a refused name leaves the pictures before
    // it in the folder. The description comes last, once the pictures are written.
    for (const skins::AtlasRecord& atlas : file.atlases) {
        if (!SafeFileName(atlas.name)) {
            std::fprintf(stderr, "skin_tool: atlas name '%s' cannot be a file name\n", atlas.name.c_str());
            return 1;
        }
        if (!WriteFile(folder + "/" + atlas.name + ".png", atlas.image.data(), atlas.image.size())) {
            std::fprintf(stderr, "skin_tool: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    const std::string description = skins::Describe(file);
    if (!WriteFile(folder + "/skin.txt", description.data(), description.size())) {
        std::fprintf(stderr, "skin_tool: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
