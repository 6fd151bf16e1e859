// The built game started from a copy of its folder whose loading picture and cursor are damaged.
#include "GameProcess.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::RunProgram;

namespace fs = std::filesystem;
// Raw file contents, put together in memory with the Put helpers and written by WriteFile, so a
// test decides each byte of a damaged file.
typedef std::vector<uint8_t> Bytes;

// Appends the low 16 bits, lowest byte first, the order BMP and CUR files use: 0x0102 goes in as
// 02 01. Higher bits are dropped.
void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

// The 32-bit counterpart of Put16: 66 becomes 42 00 00 00 in hexadecimal.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// A 52-byte header with alpha bit fields and nothing after it: the alpha mask would lie past the file.
Bytes AlphaFieldsHeader(int rows)
{
    // The order and width of these fields are the file format, so none may move. They add up to
    // 4+4+4+2+2+4 bytes, 20 bytes of zeros and three 4-byte masks, which makes the 52 announced in
    // the first field.
    Bytes b;
    Put32(b, 52);
    Put32(b, 2);
    Put32(b, static_cast<uint32_t>(rows));
    Put16(b, 1);
    Put16(b, 32);
    // Compression 6 is the BMP value for bit fields with alpha: it promises a fourth mask after
    // the three colour masks, and the header stops before it.
    Put32(b, 6);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu})
        Put32(b, mask);
    return b;
}

// Writes head and body back to back. Binary mode keeps the bytes as built. An existing file is
// truncated, and one reached through a link would be changed at its target, so damaged paths must
// not be linked beforehand.
void WriteFile(const fs::path& path, const Bytes& head, const Bytes& body)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), head.size());
    out.write(reinterpret_cast<const char*>(body.data()), body.size());
}

// Links every entry of `from` into `to` except the damaged paths (relative to `from`): a folder that
// holds one is made anew and filled the same way; a damaged file itself is left for the caller.
void LinkAllBut(const fs::path& from, const fs::path& to, const std::vector<fs::path>& damaged)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path name = entry.path().filename();
        std::vector<fs::path> inside;
        bool self = false;
        // Only the first component of a damaged path is compared at this level, and the remainder
        // is handed down. For "particles/default.ptc" the entry "particles" matches and
        // "default.ptc" goes into `inside`; one level deeper nothing remains, so the file itself
        // is skipped.
        for (const fs::path& path : damaged) {
            auto part = path.begin();
            if (*part != name)
                continue;
            fs::path rest;
            for (++part; part != path.end(); ++part)
                rest /= *part;
            if (rest.empty())
                self = true;
            else
                inside.push_back(rest);
        }
        if (self)
            continue;
        // An entry with no damage below it is linked whole, files as well as folders. The link
        // holds the path as `from` gives it, so a relative `from` would be resolved against the
        // link's own folder.
        if (inside.empty())
            fs::create_directory_symlink(entry.path(), to / name);
        else
            LinkAllBut(entry.path(), to / name, inside);
    }
}

// The game folder again, its store linked except the damaged files; the program is linked or copied,
// since it finds its folder from its own path.
fs::path GameFolderWithout(const char* label, const std::vector<fs::path>& damaged)
{
    const fs::path game = std::getenv("VDR_GAME_DIR");
    const fs::path copy = fs::path(testing_support::MakeTempFolder(label)) / "game";
    fs::create_directories(copy);
    // The error_code overload reports failure instead of throwing. A hard link cannot cross file
    // systems, so a temporary folder on another one gets a real copy of the program.
    std::error_code error;
    fs::create_hard_link(game / "vdr", copy / "vdr", error);
    if (error)
        fs::copy_file(game / "vdr", copy / "vdr");
    LinkAllBut(game / "store", copy / "store", damaged);
    return copy;
}

// Reads from the undamaged game folder; `name` is relative to VDR_GAME_DIR, which has to be set.
std::string ReadGameFile(const std::string& name)
{
    return testing_support::ReadFile(std::string(std::getenv("VDR_GAME_DIR")) + "/" + name);
}

// The game folder with a damaged loading picture and cursor.
std::string DamagedGameFolder()
{
    const fs::path copy = GameFolderWithout("broken_content", {"loading_picture.bmp", "cursor.cur"});
    // The 14-byte BMP file header: signature, file size, reserved field and offset of the pixels.
    // Size and offset are both 66, which is 14 + 52, so the pixels would begin exactly where the
    // file ends.
    Bytes bmp = {'B', 'M'};
    Put32(bmp, 66);
    Put32(bmp, 0);
    Put32(bmp, 66);
    WriteFile(copy / "store" / "loading_picture.bmp", bmp, AlphaFieldsHeader(1));
    Bytes cur;
    // A CUR file opens with a 6-byte header (reserved, type 2 for cursor, one image) and a 16-byte
    // directory entry, which places the image at offset 22 with a size of 52.
    Put16(cur, 0);
    Put16(cur, 2);
    Put16(cur, 1);
    cur.insert(cur.end(), {2, 1, 0, 0});
    Put32(cur, 0);
    Put32(cur, 52);
    Put32(cur, 22);
    // A cursor's header counts the rows of picture and mask together, so one visible row is given
    // as 2.
    WriteFile(copy / "store" / "cursor.cur", cur, AlphaFieldsHeader(2));
    // The sizes confirm that the headers came out as planned, 14 + 52 and 22 + 52. A byte too many
    // or too few could make the loader fail for another reason than the one tested.
    EXPECT_EQ(fs::file_size(copy / "store" / "loading_picture.bmp"), 66u);
    EXPECT_EQ(fs::file_size(copy / "store" / "cursor.cur"), 74u);
    return copy.string();
}

TEST(BrokenContentTest, ADamagedPictureAndCursorAreLoggedAndTheGameRuns)
{
    const std::string folder = DamagedGameFolder();
    const std::string appData = testing_support::MakeTempFolder("broken_content_user");
    const std::string lock = testing_support::MakeTempFolder("broken_content_lock");
    ::chmod(lock.c_str(), 0700);
    const int code = RunProgram(folder + "/vdr",
        {"APPDATA=" + appData, "XDG_RUNTIME_DIR=" + lock, "VDR_CLOSE_AFTER_MS=1500",
            "VDR_DISPLAY_MODES=1024x768,1280x720", "VDR_DESKTOP_SIZE=1920x1080"},
        60);
    EXPECT_EQ(code, 0);
    // The backslash belongs to the file's name here: on this platform it does not separate
    // folders.
    const std::string log = testing_support::ReadFile(appData + "/Quendrel/Orvent/Vendrilla\\game.html");
    EXPECT_NE(log.find("DeviceManager::loadCursor() Can't load cursor 'store/cursor.cur' (error 11)"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("DeviceManager::createWindow() Can't load bitmap 'store\\loading_picture.bmp' (error 11)"),
        std::string::npos)
        << log;
}

// Damaged start-up files, each named in the log with what it lost, and the game still starts.
TEST(BrokenContentTest, DamagedStartUpFilesAreNamedInTheLogAndTheGameRuns)
{
    const std::string ptc = ReadGameFile("store/particles/default.ptc");
    const std::string csv = ReadGameFile("store/config.csv");
    // The cuts below need some length: with fewer than 10 bytes, `ptc.size() - 10` would wrap
    // around and substr would keep the whole file undamaged.
    ASSERT_GT(ptc.size(), 100u);
    ASSERT_GT(csv.size(), 100u);
    // Each row gives a file, its damaged contents and the text the log must hold. The line, cell
    // and node numbers follow from where the cut falls in the shipped files, so editing config.csv
    // or default.ptc can change them.
    const struct {
        const char* file;
        std::string bytes;
        std::string logged;
    } cases[] = {
        {"store/locale.ini", "Englsh",
         "GameMain() 'store/locale.ini' names no language of the locale table ('Englsh'). English is used"},
        {"store/config.csv", csv.substr(0, csv.size() / 2),
         "FeatureConfig::load() 'store/config.csv' line 9 refused (1 cells where the header has 10)"},
        {"store/particles/default.ptc", ptc.substr(0, ptc.size() - 10),
         "MP_Manager::LoadAllEmitters() Particle effects 'store/particles/default.ptc': node 7 left out: "},
        {"store/loading_picture.bmp", [] {
             // A 24-bit header claiming 20000 x 1 pixels, without the rows.
             Bytes b = {'B', 'M'};
             // 20000 x 1 is far below the limit of 33554432 pixels, so it is the side above 16384
             // that gets the picture refused. The offset 54 is the 14-byte file header plus the
             // 40-byte image header.
             for (uint32_t v : {54u, 0u, 54u, 40u, 20000u, 1u})
                 Put32(b, v);
             Put16(b, 1);
             Put16(b, 24);
             for (int i = 0; i < 6; ++i)
                 Put32(b, 0);
             return std::string(b.begin(), b.end());
         }(),
         "DeviceManager::createWindow() Can't load bitmap 'store\\loading_picture.bmp' (error 11): 20000 x 1 pixels "
         "is larger than an image may be (16384 a side, 33554432 pixels)"},
    };
    std::vector<fs::path> damaged;
    // LinkAllBut works from inside the store, so "store/particles/default.ptc" must become
    // "particles/default.ptc".
    for (const auto& c : cases)
        damaged.push_back(fs::path(c.file).lexically_relative("store"));
    const fs::path folder = GameFolderWithout("broken_start_files", damaged);
    // Written only after the folder is linked: by then "particles" is a real folder in the copy,
    // and no damaged name leads back to the original game.
    for (const auto& c : cases)
        std::ofstream(folder / c.file, std::ios::binary) << c.bytes;
    const std::string appData = testing_support::MakeTempFolder("broken_start_files_user");
    const std::string lock = testing_support::MakeTempFolder("broken_start_files_lock");
    ::chmod(lock.c_str(), 0700);
    const int code = RunProgram((folder / "vdr").string(),
        {"APPDATA=" + appData, "XDG_RUNTIME_DIR=" + lock, "VDR_CLOSE_AFTER_MS=1500",
            "VDR_DISPLAY_MODES=1024x768,1280x720", "VDR_DESKTOP_SIZE=1920x1080"},
        60);
    EXPECT_EQ(code, 0);
    const std::string log = testing_support::ReadFile(appData + "/Quendrel/Orvent/Vendrilla\\game.html");
    for (const auto& c : cases)
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.file << "\n" << log;
}

} // namespace
