// Start-up pieces: the command line, the crash filter, the language file, forwarding before the screen manager, build serial, GUI services.
#include "LogCapture.h"
#include "app/GameMain.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "gui/Container.h"
#include "gui/ControlFactory.h"
#include "gui/MenuManager.h"
#include "gui/Panel.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "profile/BuildSerial.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "ui/Combometer.h"
#include "ui/GoalsPanel.h"
#include "ui/Popup.h"
#include "win32/crt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#if defined(VDR_ADDRESS_SANITIZER)
// The sanitizer runtime's allocation hooks (its allocator interface; GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

// Puts a program path in front, as a real argument list has, so the options under test start at
// index 1.
std::vector<std::u16string> Args(std::initializer_list<const char16_t*> list)
{
    std::vector<std::u16string> out{u"/opt/vdr/vdr"};
    for (const char16_t* a : list)
        out.emplace_back(a);
    return out;
}

// Parses each row from scratch. A value outside 1 to 16384 is ignored as if it had not been given,
// and does not undo an earlier good one.
TEST(CommandLineTest, ResolutionAndFlags)
{
    // Width and height are compared only when `given` is true; the zeros in the other rows are
    // fillers.
    struct Case {
        const char* what;
        std::vector<std::u16string> args;
        bool given;
        int width, height;
        bool noLog;
    };
    // In "1024X768" reading stops at the capital X, so there is no second number and the height
    // takes the width's value, 1024. 4294968320 is 2^32 + 1024: cut to 32 bits it would pass as
    // 1024, so the row fails if the range is checked after such a cut.
    const Case cases[] = {
        {"width x height", Args({u"--resolution", u"1024x768"}), true, 1024, 768, false},
        {"one number is square", Args({u"--resolution", u"1024"}), true, 1024, 1024, false},
        {"only a lower-case x separates", Args({u"--resolution", u"1024X768"}), true, 1024, 1024, false},
        {"blank separates too", Args({u"--resolution", u"640 480"}), true, 640, 480, false},
        {"trailing text after the numbers", Args({u"--resolution", u"800x600px"}), true, 800, 600, false},
        {"last argument is ignored", Args({u"--resolution"}), false, 0, 0, false},
        {"the later value wins", Args({u"--resolution", u"800x600", u"--resolution", u"1024x768"}), true, 1024, 768,
         false},
        {"zero is ignored", Args({u"--resolution", u"0x768"}), false, 0, 0, false},
        {"negative is ignored", Args({u"--resolution", u"-1024x768"}), false, 0, 0, false},
        {"beyond 16384 is ignored", Args({u"--resolution", u"16385x768"}), false, 0, 0, false},
        {"16384 is the largest", Args({u"--resolution", u"16384x16384"}), true, 16384, 16384, false},
        {"huge numbers do not wrap", Args({u"--resolution", u"4294968320x768"}), false, 0, 0, false},
        {"not a number", Args({u"--resolution", u"big"}), false, 0, 0, false},
        {"an ignored value keeps the earlier one", Args({u"--resolution", u"800x600", u"--resolution", u"0"}), true,
         800, 600, false},
        {"flags change nothing else", Args({u"--level", u"3", u"--opengl", u"--no-log"}), false, 0, 0, true},
        {"options compare whole and case-sensitively", Args({u"--Resolution", u"800x600", u"--no-log=1"}), false, 0, 0,
         false},
        {"--level does not consume its argument", Args({u"--level", u"--resolution", u"800x600"}), true, 800, 600,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vdr::CommandLineOptions o = vdr::ParseCommandLine(c.args);
        EXPECT_EQ(o.resolutionGiven, c.given);
        if (c.given) {
            EXPECT_EQ(o.width, c.width);
            EXPECT_EQ(o.height, c.height);
        }
        EXPECT_EQ(o.noLog, c.noLog);
        // No row passes --multisample, so none may turn it on; the flag is tried by itself after
        // the loop.
        EXPECT_FALSE(o.multiSample);
    }
    EXPECT_TRUE(vdr::ParseCommandLine(Args({u"--multisample"})).multiSample);
    EXPECT_FALSE(vdr::ParseCommandLine(Args({u"--multisample=1"})).multiSample);
}

// LanguageFromLocaleIni only trims and does not check the name, so " Deutsch" keeps its leading
// blank and a lone line break gives an empty string. Whether the table knows the name is decided
// in SelectLanguageFromLocaleIni.
TEST(LocaleIniTest, TrailingBlanksAndLineBreaksAreTrimmed)
{
    EXPECT_EQ(vdr::LanguageFromLocaleIni("English"), "English");
    EXPECT_EQ(vdr::LanguageFromLocaleIni("Deutsch\r\n"), "Deutsch");
    EXPECT_EQ(vdr::LanguageFromLocaleIni("Deutsch \t\n\n"), "Deutsch");
    EXPECT_EQ(vdr::LanguageFromLocaleIni(" Deutsch"), " Deutsch") << "only the end is trimmed";
    EXPECT_EQ(vdr::LanguageFromLocaleIni("\n"), "");
    EXPECT_EQ(vdr::LanguageFromLocaleIni(""), "");
}

TEST(LocaleIniTest, AFileThatNamesNoLanguageIsLoggedAndEnglishIsUsed)
{
    const std::string folder = testing_support::MakeTempFolder("locale_ini");
    const std::string previous = kel::GetCurrentFolder();
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    // Opened by its full path before the working folder changes, and owned here until the test
    // ends.
    std::unique_ptr<kel::ResourceData> table(
        kel::ResourceData::OpenFile((std::string(game) + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    const std::vector<std::string>& languages = locale.GetLanguages();
    ASSERT_GE(languages.size(), 2u);
    // A language other than English is needed, since otherwise a file that was read correctly
    // could not be told from the fallback. The check for two languages guarantees there is one.
    const std::string other = languages[0] == "English" ? languages[1] : languages[0];
    std::string otherLower = other;
    // The manager reports its current language in lower case, so the expected name is lowered too.
    // The cast to unsigned char matters because tolower is undefined for negative char values.
    for (char& ch : otherLower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The row with another file's bytes passes its length, 16, because the text contains zero
    // bytes: built from the bare literal, the string would end at the first of them, after 8
    // bytes. The log message repeats that count.
    const struct {
        const char* label;
        std::string content; // the file is removed when this is "<none>"
        std::string language; // selected, lower case
        const char* logged; // the line that names the file, or nothing
    } cases[] = {
        {"another language", other + "\r\n", otherLower, nullptr},
        {"a name the table does not hold", "Englsh", "english",
         "GameMain() 'store/locale.ini' names no language of the locale table ('Englsh'). English is used\n"},
        {"empty", "", "english", "GameMain() 'store/locale.ini' names no language: it is empty. English is used\n"},
        {"another file's bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "english",
         "GameMain() 'store/locale.ini' names no language: its 16 bytes are not a language name. English is used\n"},
        {"missing", "<none>", "english",
         "ContentManager::FindResource() Can't locate resource 'store/locale.ini'. Resource not exists\n"},
    };
    // 'store/locale.ini' is looked up relative to the working folder, so moving to a temporary one
    // keeps the real game's file untouched.
    kel::ChangeFolder(folder.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ::mkdir("store", 0700);
        ::unlink("store/locale.ini");
        if (c.content != "<none>")
            std::ofstream("store/locale.ini", std::ios::binary) << c.content;
        // Each row starts from the other language, so a row that expects "english" passes only if
        // the call really switched.
        locale.SetLanguage(other == "English" ? "English" : other);
        // Capturing starts after SetLanguage, so the single expected entry can only come from the
        // call under test.
        testing_support::LogCapture log;
        vdr::SelectLanguageFromLocaleIni(locale);
        EXPECT_EQ(locale.currentLanguageName, c.language);
        if (c.logged) {
            ASSERT_EQ(log.entries().size(), 1u) << log.text();
            EXPECT_EQ(log.entries()[0].message, c.logged);
        } else {
            EXPECT_TRUE(log.entries().empty()) << log.text();
        }
    }
    // Working folder and language are shared by the whole process; both are put back for the tests
    // that follow.
    kel::ChangeFolder(previous.c_str());
    locale.SetLanguage("English");
}

// Has to run before the next test in the same process, since that one creates the screen manager
// and leaves it in place. The forwarders must tolerate the null pointer, and must not create the
// manager themselves.
TEST(ForwardingTest, DeviceEventsBeforeTheScreenManagerAreDropped)
{
    ASSERT_EQ(vdr::ScreenManager, nullptr);
    vdr::onDeviceFrame();
    vdr::onDeviceResize(640, 480);
    vdr::onDeviceKeyboard(kel::KeyEvent{0, 'A', 0, 'a'});
    vdr::onDevicePointerMove(1, 2);
    vdr::onDevicePointerUp(1, 2, 1);
    vdr::onDevicePointerDown(1, 2, 1);
    EXPECT_EQ(vdr::ScreenManager, nullptr);
}

TEST(ForwardingTest, InitCreatesTheScreenManagerAsDeviceMessageListener)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // The device is the shared instance and may already have listeners, so the test checks for one
    // more and not for a fixed total.
    size_t before = device.deviceMessageListeners.size();
    testing_support::LogCapture log;
    // The engine's own generator is the one seeded: its sequence no longer starts as a fixed seed's does.
    crt::srand(12345);
    // Three draws from a known seed serve as the reference. The seed is then set again, so if
    // onDeviceInit did not reseed, the same three numbers could come back. Comparing all three
    // keeps one chance match from failing the test.
    const int fixed[3] = {crt::rand(), crt::rand(), crt::rand()};
    crt::srand(12345);
    vdr::onDeviceInit();
    const int seeded[3] = {crt::rand(), crt::rand(), crt::rand()};
    EXPECT_FALSE(fixed[0] == seeded[0] && fixed[1] == seeded[1] && fixed[2] == seeded[2]);
    ASSERT_NE(vdr::ScreenManager, nullptr);
    EXPECT_EQ(device.deviceMessageListeners.size(), before + 1);
    vdr::onDeviceFrame();
    vdr::onDeviceResize(640, 480);
    vdr::onDevicePointerMove(1, 2);
    vdr::onDevicePointerDown(1, 2, 1);
    vdr::onDevicePointerUp(1, 2, 1);
    EXPECT_EQ(log.count("Virtual method reached"), 0) << "the screen manager handles every forwarded event";
}

// Allocations made while the game's filter runs (sanitizer builds count them).
volatile sig_atomic_t g_inFilter = 0;
// Written while a signal is being handled, hence volatile sig_atomic_t. Without the sanitizer no
// hook counts, it stays 0, and WatchedFilter returns the filter's answer unchanged.
volatile sig_atomic_t g_allocations = 0;
#if defined(VDR_ADDRESS_SANITIZER)
// Called for every allocation in the process once installed, so it counts only between the two
// writes to g_inFilter. It must not allocate, as that would call it again.
void CountAllocation(const volatile void*, size_t)
{
    if (g_inFilter)
        g_allocations = g_allocations + 1;
}
// The hooks are installed as a pair; frees are not counted.
void IgnoreFree(const volatile void*) {}
#endif

// The game's filter as the signal handler calls it; one that allocated passes the signal on.
LONG WatchedFilter(EXCEPTION_POINTERS* exception)
{
    // The flag encloses just the game's filter, so allocations by the test framework or the signal
    // handling around it do not count.
    g_inFilter = 1;
    LONG answer = vdr::OnUnhandledException(exception);
    g_inFilter = 0;
    return g_allocations == 0 ? answer : EXCEPTION_CONTINUE_SEARCH;
}

// A filter that allocated answers EXCEPTION_CONTINUE_SEARCH, and the child then does not end with
// the expected exit code. One check thus covers both the text and the missing allocations.
TEST(CrashFilterTest, TheGameFilterWritesAFixedTextAndAllocatesNothing)
{
    // This style starts the test program afresh for the child, so the hook, the filter and the
    // raised signal never touch the parent process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
#if defined(VDR_ADDRESS_SANITIZER)
            __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree);
#endif
            SetUnhandledExceptionFilter(&WatchedFilter);
            std::raise(SIGILL);
        },
        ::testing::ExitedWithCode(128 + SIGILL), "(^|\n)Error\n");
}

// Counts whole weeks and drops the remainder: Nov 29 2013 is 729 days after the start, and 729 / 7
// gives 104. Six days still give 0, seven give 1. An unknown month or a text that is too short
// gives 0.
TEST(BuildSerialTest, WeeksSinceFirstDecember2011)
{
    EXPECT_EQ(vdr::BuildSerialFromDate("Nov 29 2013"), 104u);
    EXPECT_EQ(vdr::BuildSerialFromDate("Dec  1 2011"), 0u);
    EXPECT_EQ(vdr::BuildSerialFromDate("Dec  7 2011"), 0u);
    EXPECT_EQ(vdr::BuildSerialFromDate("Dec  8 2011"), 1u);
    EXPECT_EQ(vdr::BuildSerialFromDate("Foo  1 2012"), 0u);
    EXPECT_EQ(vdr::BuildSerialFromDate("Ja"), 0u);
    EXPECT_EQ(vdr::GetBuildSerial(), vdr::BuildSerialFromDate(kel::BuildDate()));
    // Guards the line above, which would also hold if the build date could not be read and both
    // sides were 0. 600 weeks are about eleven and a half years after the start date.
    EXPECT_GT(vdr::GetBuildSerial(), 600u);
}

TEST(ProfileManagerTest, WithoutAProfileTheGameStartsFullscreen)
{
    // Both calls must answer the same object, since the rest of the program shares its state
    // through instance().
    EXPECT_EQ(&vdr::ProfileManager::instance(), &vdr::ProfileManager::instance());
    // The manager as the program first makes it: in a fresh copy of this program, which no earlier test
    // has given a profile.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through standard error because that is the stream the death test matches.
    // _exit skips destructors and buffered output, hence the flush before it.
    EXPECT_EXIT(
        {
            vdr::ProfileManager& profiles = vdr::ProfileManager::instance();
            std::fprintf(stderr, "fullscreen %d, current %s\n", static_cast<int>(profiles.fullscreen),
                         profiles.current ? "set" : "none");
            std::fflush(stderr);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("fullscreen 1, current none\n"));
}

// registerControl answers false for a name already taken, so the first three checks show that the
// game's controls are registered before any test asks for them.
TEST(ControlFactoryTest, GameControlsAreCreatedByName)
{
    kel::GUI::ControlFactory& factory = kel::GUI::ControlFactory::instance();
    EXPECT_FALSE(factory.registerControl("VDRPopup", &vdr::Popup::Create));
    EXPECT_FALSE(factory.registerControl("VDRGoals", &vdr::GoalsPanel::Create));
    EXPECT_FALSE(factory.registerControl("VDRCombometer", &vdr::Combometer::Create));
    // Offers a different creator under a taken name; the cast to Popup further down would fail if
    // this one had replaced the first.
    EXPECT_FALSE(factory.registerControl("VDRPopup", &vdr::Combometer::Create)) << "the first creator stays";

    // Declared before the controls so that it is destroyed after them: they keep a pointer to
    // their parent.
    kel::GUI::Container parent(nullptr);
    std::unique_ptr<kel::GUI::Control> popup(factory.create("VDRPopup", "dialog", &parent));
    std::unique_ptr<kel::GUI::Control> goals(factory.create("VDRGoals", "panel-goals", &parent));
    std::unique_ptr<kel::GUI::Control> meter(factory.create("VDRCombometer", "combo", nullptr));
    EXPECT_NE(dynamic_cast<vdr::Popup*>(popup.get()), nullptr);
    EXPECT_NE(dynamic_cast<vdr::GoalsPanel*>(goals.get()), nullptr);
    EXPECT_NE(dynamic_cast<vdr::Combometer*>(meter.get()), nullptr);
    EXPECT_NE(dynamic_cast<kel::GUI::Window*>(popup.get()), nullptr) << "the popup is a window";
    EXPECT_NE(dynamic_cast<kel::GUI::Panel*>(goals.get()), nullptr) << "the goals panel is a panel";
    EXPECT_NE(dynamic_cast<kel::GUI::ProgressBar*>(meter.get()), nullptr) << "the combo meter is a progress bar";
    EXPECT_EQ(meter->kind, kel::GUI::CONTROL_PROGRESSBAR);
    EXPECT_EQ(goals->kind, kel::GUI::CONTROL_PANEL);
    EXPECT_STREQ(popup->get_name(), "dialog");
    EXPECT_EQ(goals->parent, &parent);
    EXPECT_EQ(factory.create("VDRUnknown", "x", nullptr), nullptr);
}

// The debug overlay is decided in the constructor by a marker file in the working folder, so the
// order of these steps is the test: `plain` is built before the file exists, `marked` after.
TEST(MenuManagerTest, SkinFilesDebugOverlayAndDeviceSubscriptions)
{
    // A device of its own starts without listeners, which lets the test compare the complete list.
    // It is declared before both managers and so outlives them.
    kel::DeviceManager device;
    std::string previous = kel::GetCurrentFolder();
    std::string folder = testing_support::MakeTempFolder("menu_manager");
    kel::ChangeFolder(folder.c_str());
    kel::GUI::MenuManager plain(&device, 1280, 720);
    // The temporary stream closes at the end of the statement, so an empty file is in place when
    // the next manager looks for it. Its existence is enough.
    std::ofstream(folder + "/pumpkinrodeo.kiwi") << "";
    kel::GUI::MenuManager marked(&device, 640, 480);
    kel::ChangeFolder(previous.c_str());

    EXPECT_FALSE(plain.debugOverlay());
    EXPECT_TRUE(marked.debugOverlay());
    EXPECT_EQ(plain.layerWidth(), 1280);
    EXPECT_EQ(plain.skinFile(), "store/gui/default.moss");
    plain.SetSkinFile("store/gui/vdr.moss");
    EXPECT_EQ(plain.skinFile(), "store/gui/vdr.moss");

    EXPECT_TRUE(device.listeners.empty()) << "constructing subscribes nothing";
    plain.attachToDevice();
    // Collects the event types in the order they were subscribed, and checks that each entry
    // points to `plain`: `marked` was never attached and must not appear.
    std::vector<uint32_t> types;
    for (const kel::ListenerEntry& e : device.listeners) {
        EXPECT_EQ(e.object, &plain);
        types.push_back(e.type);
    }
    // Compared as a sequence, so subscribing in another order fails the test as much as a missing
    // type.
    EXPECT_EQ(types, (std::vector<uint32_t>{2, 3, 1, 4, 6}));

    // Fires events at the attached manager; the counted message would mean that one of them ended
    // in a handler it does not provide.
    testing_support::LogCapture log;
    device.firePointerMove({1, 1, 0, false});
    device.firePointerButton({1, 1, 1, true});
    device.fireInitEvent();
    EXPECT_EQ(log.count("Virtual method reached"), 0);
    // A second attach must leave 5 entries and not 10, or each event would reach the manager
    // twice.
    plain.attachToDevice();
    EXPECT_EQ(device.listeners.size(), 5u) << "attaching again replaces the subscriptions";
}

} // namespace
