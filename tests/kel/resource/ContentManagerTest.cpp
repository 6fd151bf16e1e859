// Content lookup on real files, keys, group release, and the preload thread's hand-over.
#include "LogCapture.h"
#include "ResourceTestSupport.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"
#include "win32/files.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

namespace {

using kel::ContentManager;
using kel::ContentEntry;
using testing_support::LogCapture;

// Drives the process-wide ContentManager over a temporary folder of small files. The fixture makes
// that folder current, so relative "store/" names reach the test's own files, and sets the
// language to "english". Cached objects are TestItems, whose destructor adds to this counter, so
// tests can tell a freed object from one merely dropped from the map. The manager outlives each
// test: items put in "main" are taken back with forget, while pushed groups are popped. For
// preloading, a worker registers items that the main thread then takes over.
std::atomic<int> g_deleted{0};

class TestItem : public kel::IContent {
public:
    // The counter is atomic because an item can also be deleted on the preload worker, when
    // LoadTestModel finds its key already used.
    ~TestItem() override { g_deleted.fetch_add(1); }
};

void Write(const std::string& path, const std::string& text)
{
    platform::CreateFolders(kel::GetDirectoryPart(path.c_str()));
    std::string resolved;
    ASSERT_TRUE(platform::ResolvePath(path, resolved));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next lookup. Binary mode keeps the text byte for byte.
    std::ofstream(resolved, std::ios::binary) << text;
}

std::string Content(kel::ResourceData* stream)
{
    std::unique_ptr<kel::ResourceData> owned(stream);
    return owned->IsOpen() ? std::string(owned->data(), owned->GetSize()) : std::string("<none>");
}

class ContentManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testing_support::MakeTempFolder("content");
        ASSERT_FALSE(folder.empty());
        previous = kel::GetCurrentFolder();
        // Must come before the writes below, whose paths are relative.
        kel::ChangeFolder(folder.c_str());
        Write("store/textures/a.png", "common a");
        Write("store/english/textures/a.png", "english a");
        Write("store/english/textures/only.png", "english only");
        Write("store/textures/b.png", "common b");
        Write("store/Models/Cow.MOB", "cow");
        Write("store/models/chicken.mob", "chicken");
        previousLanguage = kel::LocaleManager::instance().currentLanguageName;
        kel::LocaleManager::instance().currentLanguageName = "english";
        // Reset for every test, so the expected counts are those of one test alone.
        g_deleted = 0;
    }
    void TearDown() override
    {
        kel::LocaleManager::instance().currentLanguageName = previousLanguage;
        kel::ChangeFolder(previous.c_str());
    }
    // Takes an item the test cached in "main" back out of the process-wide manager and deletes it.
    void forget(int type, TestItem* item)
    {
        // Taken out before the delete; otherwise the manager, which lives on, would keep a
        // dangling pointer.
        EXPECT_TRUE(cm.takeObject(type, item));
        delete item;
    }

    ContentManager& cm = ContentManager::instance();
    std::string folder, previous, previousLanguage;
};

TEST_F(ContentManagerTest, KeysAndFileNames)
{
    // A key ends with a dot: what follows the dot is cut off, and a name without one gets it
    // appended. So "store/t/a.png" gives "store/t/a." and "store/t/x" gives "store/t/x.". A dot in
    // a folder name cuts as well, which turns "store/models/a.b/c" into "store/models/a.".
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {{"store/t/a.png", "store/t/a."},
                 {"store/models/a.b/c", "store/models/a."},
                 {"store/t/x", "store/t/x."},
                 {"store/t/x.", "store/t/x."}};
    for (const Case& c : cases)
        EXPECT_EQ(ContentManager::MakeKey(c.name), c.key) << c.name;
    // "a" and "a.png" name one cached item.
    auto* item = new TestItem;
    ASSERT_TRUE(cm.setObject(ContentManager::MakeKey("store/t/a"), kel::CONTENT_UNUSED_8, ContentEntry{8, item, ""}));
    EXPECT_EQ(cm.getObject(kel::CONTENT_UNUSED_8, ContentManager::MakeKey("store/t/a.png")), item);
    // Everything up to and including the "!" is dropped; a name without it comes back unchanged.
    EXPECT_EQ(ContentManager::FileNameOf("hero!store/models/cow.mob"), "store/models/cow.mob");
    EXPECT_EQ(ContentManager::FileNameOf("store/models/cow.mob"), "store/models/cow.mob");
    forget(kel::CONTENT_UNUSED_8, item);
}

TEST_F(ContentManagerTest, LookupOrderExactThenLanguageThenCommon)
{
    // An exact name is used as it is, never its language copy.
    EXPECT_EQ(Content(cm.FindResource("store/textures/a.png")), "common a");
    // A key is served from the language folder first, then from the common folder.
    EXPECT_EQ(Content(cm.FindResource("store/textures/a.")), "english a");
    EXPECT_EQ(Content(cm.FindResource("store/textures/b.")), "common b");
    // A name without even the final dot is searched like a key; only the language folder has this
    // file.
    EXPECT_EQ(Content(cm.FindResource("store/textures/only")), "english only");
    // Either slash and any letter case.
    EXPECT_EQ(Content(cm.FindResource("store\\models\\cow")), "cow");
    std::unique_ptr<kel::ResourceData> stream(cm.FindResource("store/models/cow"));
    EXPECT_EQ(stream->name, "store/models/Cow.MOB"); // the folder as asked, the file as found
    EXPECT_EQ(stream->type, 0); // the extension is matched case-sensitively
}

TEST_F(ContentManagerTest, MissingNamesGiveEmptyStreamsWithTheirReason)
{
    LogCapture cap;
    std::unique_ptr<kel::ResourceData> missing(cm.FindResource("store/textures/none.png"));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(missing->name, "store/textures/none.png");
    EXPECT_EQ(cap.count("ContentManager::FindResource() Can't locate resource 'store/textures/none.png'. Resource not exists\n"), 1);
    // When the folder itself is absent the log line carries an error number, unlike the line for a
    // file absent from an existing folder.
    std::unique_ptr<kel::ResourceData> noFolder(cm.FindResource("store/nowhere/x.png"));
    EXPECT_FALSE(noFolder->IsOpen());
    EXPECT_EQ(cap.count("Can't locate resource 'store/nowhere/x.png' error #3"), 1);
    // The name is 306 characters long, 6 for "store/" and 300 more. It is refused with a message
    // of its own, and the caller still gets a closed stream to own.
    std::unique_ptr<kel::ResourceData> tooLong(cm.FindResource("store/" + std::string(300, 'n')));
    EXPECT_FALSE(tooLong->IsOpen());
    EXPECT_EQ(cap.count("is too long"), 1);
    std::unique_ptr<kel::ResourceData> file(cm.LoadFromFile("store/none.bin"));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(cap.count("ContentManager::LoadFromFile() Can't open file 'store/none.bin'"), 1);
}

// Guards against matching a name as a mere prefix. "hen" must not find "hen_appear.mob", and
// "goose.mob" must not find "goose.mobva", although both files begin with the text asked for.
TEST_F(ContentManagerTest, AMissingNameIsNeverAnsweredByALongerOne)
{
    Write("store/models/hen_appear.mob", "hen appear");
    Write("store/models/goose.mobva", "goose animation");
    // '-' (0x2D) sorts before '.' (0x2E), so a search that stopped at the first file starting with
    // "duck" would meet this one and return the wrong content or give up too early.
    Write("store/models/duck-run.mob", "duck run"); // listed before duck.mob
    Write("store/models/duck.mob", "duck");
    const struct {
        const char* name;
        const char* content; // "<none>" when nothing may answer
    } cases[] = {
        {"store/models/hen", "<none>"},
        {"store/models/hen.", "<none>"},
        {"store/models/goose.mob", "<none>"},
        {"store/textures/onl", "<none>"}, // nor in the language folder
        {"store/models/duck", "duck"},
        {"store/models/duck.", "duck"},
        {"store/models/goose", "goose animation"}, // any extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so its count starts at zero: a missing name must log its
        // reason once and a found name not at all.
        LogCapture cap;
        EXPECT_EQ(Content(cm.FindResource(c.name)), c.content);
        const bool missing = std::string(c.content) == "<none>";
        EXPECT_EQ(cap.count(std::string("Can't locate resource '") + c.name + "'. Resource not exists\n"),
                  missing ? 1 : 0);
    }
    // The model cache is never handed the longer name's model for the missing one.
    LogCapture cap;
    cm.PushResourceGroup("longer-name");
    kel::MOModel* appear = cm.LoadModel("store/models/hen_appear");
    // A missing model still yields an object, named by its own key, so the result can be used
    // without a null check. It must not be the "hen_appear" model under a second name.
    kel::MOModel* hen = cm.LoadModel("store/models/hen");
    EXPECT_NE(hen, appear);
    EXPECT_STREQ(hen->getName(), "store/models/hen.");
    EXPECT_EQ(cap.count("rewrite attempt"), 0) << cap.text();
    cm.PopResourceGroup();
}

TEST_F(ContentManagerTest, EntriesAreNeverRewritten)
{
    auto* first = new TestItem;
    auto* second = new TestItem;
    EXPECT_TRUE(cm.setObject("store/t/rewrite.", kel::CONTENT_MATERIAL, ContentEntry{kel::CONTENT_MATERIAL, first, ""}));
    LogCapture cap;
    // The entry already there wins. A refused object is not adopted, so it still belongs to the
    // caller and the test deletes it below.
    EXPECT_FALSE(cm.setObject("store/t/rewrite.", kel::CONTENT_MATERIAL, ContentEntry{kel::CONTENT_MATERIAL, second, ""}));
    EXPECT_EQ(cap.count("ContentManager::setObject() Object 'store/t/rewrite.' rewrite attempt\n"), 1);
    EXPECT_EQ(cm.getObject(kel::CONTENT_MATERIAL, "store/t/rewrite."), first);
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_MATERIAL, "store/t/rewrite."));
    // Entries are held per type, so the same key is free under another one.
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/t/rewrite."));
    EXPECT_EQ(cm.getObject(99, "store/t/rewrite."), nullptr);
    delete second;
    forget(kel::CONTENT_MATERIAL, first);
}

// Four items go into the pushed group and each ends differently. "owned" is deleted with its
// entry. "unmanaged" and the red arrow lose their entries but stay alive. The skin keeps both its
// entry and its object after the group is gone.
TEST_F(ContentManagerTest, PoppingAGroupDeletesExactlyItsManagedItems)
{
    auto* kept = new TestItem;
    cm.setObject("store/main/kept.", kel::CONTENT_TEXTURE_2D, ContentEntry{0, kept, ""});
    cm.PushResourceGroup("SceneGamePlay");
    EXPECT_EQ(cm.topResourceGroup(), "SceneGamePlay");
    auto* owned = new TestItem;
    auto* unmanaged = new TestItem;
    // With this flag off, popping removes the entry but leaves the object to its creator.
    unmanaged->managed = false;
    auto* arrow = new TestItem;
    auto* skin = new TestItem;
    cm.setObject("store/scene/owned.", kel::CONTENT_MATERIAL, ContentEntry{5, owned, ""});
    cm.setObject("store/scene/atlas.", kel::CONTENT_TEXTURE_2D, ContentEntry{0, unmanaged, ""});
    cm.setObject("store/textures/ui/hints/arrow_red.", kel::CONTENT_TEXTURE_2D, ContentEntry{0, arrow, ""});
    cm.setObject("store/gui/skin.", kel::CONTENT_SKIN, ContentEntry{11, skin, ""});
    cm.PopResourceGroup();

    // Checked before the test deletes anything itself, so the count shows only what the pop freed.
    EXPECT_EQ(g_deleted.load(), 1); // only "owned"
    EXPECT_EQ(cm.topResourceGroup(), "main");
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MATERIAL, "store/scene/owned."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/scene/atlas."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/textures/ui/hints/arrow_red."));
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_SKIN, "store/gui/skin."));
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/main/kept."), kept);
    // The manager no longer knows these two, so the test frees them directly. The skin is still
    // registered and has to go through forget.
    delete unmanaged;
    delete arrow;
    // "main" is never popped.
    cm.PopResourceGroup();
    EXPECT_EQ(cm.topResourceGroup(), "main");
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/main/kept."));
    forget(kel::CONTENT_TEXTURE_2D, kept);
    forget(kel::CONTENT_SKIN, skin);
}

// A preload loader that needs no file format: it registers an item under the key of the name and
// returns it. When the key is taken it deletes the new item and returns null, so the object never
// has two owners or none.
kel::IContent* LoadTestModel(ContentManager& manager, const std::string& name)
{
    auto* item = new TestItem;
    item->setName(ContentManager::MakeKey(name).c_str());
    if (!manager.setObject(ContentManager::MakeKey(name), kel::CONTENT_MATERIAL, ContentEntry{5, item, ""})) {
        delete item;
        return nullptr;
    }
    return item;
}

void WaitForPreload(ContentManager& cm)
{
    // Polls at most 2000 times with a 1 ms sleep, so a stuck worker fails the test after a few
    // seconds instead of hanging it.
    for (int i = 0; i < 2000 && !cm.preloadIdle(); ++i)
        Sleep(1);
    ASSERT_TRUE(cm.preloadIdle());
}

TEST_F(ContentManagerTest, PreloadHandsOverOnceAndGroupFreesOnce)
{
    // Items of a kind of our own, so the models' own loader stays out of it.
    cm.registerPreloadLoader(".item", &LoadTestModel);
    Write("store/models/chicken.item", "chicken");
    Write("store/models/cow.item", "cow");
    cm.PushResourceGroup("SceneGameBrief");
    LogCapture cap;
    cm.Preload("store/models/chicken.item");
    cm.Preload("store/models/cow.item");
    cm.Preload("store/textures/a.png"); // no loader: dropped unloaded
    WaitForPreload(cm);
    EXPECT_EQ(cap.count("To preload:store/models/chicken.item \n"), 1);

    kel::IContent* chicken = cm.takePreloaded("store/models/chicken.item");
    ASSERT_NE(chicken, nullptr);
    EXPECT_STREQ(chicken->getName(), "store/models/chicken.");
    EXPECT_EQ(cap.count("Get resource from preload list:store/models/chicken.item \n"), 1);
    // The hand-over list gives an item out once. The map entry remains, so later requests are
    // served by getObject.
    EXPECT_EQ(cm.takePreloaded("store/models/chicken.item"), nullptr);
    EXPECT_EQ(cm.getObject(kel::CONTENT_MATERIAL, "store/models/chicken."), chicken);
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_MATERIAL, "store/models/cow."));

    // The cow is still waiting in the hand-over list: popping frees it once, through its map entry.
    cm.PopResourceGroup();
    // The two are the chicken, already taken, and the cow, never asked for. Being taken does not
    // change who frees an item.
    EXPECT_EQ(g_deleted.load(), 2);
    // The pop must also clear the cow from the hand-over list, or this call would return a pointer
    // to freed memory.
    EXPECT_EQ(cm.takePreloaded("store/models/cow.item"), nullptr);
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MATERIAL, "store/models/chicken."));
}

TEST_F(ContentManagerTest, PreloadRacesWithMainThreadRequests)
{
    cm.registerPreloadLoader(".item", &LoadTestModel);
    cm.PushResourceGroup("race");
    for (int i = 0; i < 40; ++i) {
        std::string name = "store/models/m" + std::to_string(i) + ".item";
        Write(name, "m");
        cm.Preload(name);
        // The main thread asks while the worker loads: each object is handed over at most once.
        if (kel::IContent* item = cm.takePreloaded(name)) {
            EXPECT_EQ(cm.getObject(kel::CONTENT_MATERIAL, ContentManager::MakeKey(name)), item);
        }
    }
    // The worker must be idle before the pop. An item registered later would miss the group being
    // freed, and the count would fall short of 40.
    WaitForPreload(cm);
    cm.PopResourceGroup();
    // One deletion for each of the 40 names, however many were taken in time: an item is lost or
    // freed twice if this differs.
    EXPECT_EQ(g_deleted.load(), 40);
}

TEST_F(ContentManagerTest, RawDataIsReadOnceAndRewound)
{
    Write("store/scripts/prices.lua", "prices = {}");
    kel::ResourceData* first = cm.rawData("store/scripts/prices.");
    ASSERT_NE(first, nullptr);
    char byte = 0;
    // Moves the position to 1, so the later check for 0 proves that the second request rewinds the
    // stream.
    EXPECT_EQ(first->Read(&byte, 1), 1);
    Write("store/scripts/prices.lua", "changed on disk");
    kel::ResourceData* again = cm.rawData("store/scripts/prices.");
    // Both requests return the same object, so rewinding affects whoever still holds the first
    // pointer. The manager keeps ownership, and the changed file is not read again.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Tell(), 0);
    EXPECT_STREQ(again->data(), "prices = {}");
    // A missing name gives null here, unlike FindResource with its closed stream.
    EXPECT_EQ(cm.rawData("store/scripts/none."), nullptr);
}

TEST_F(ContentManagerTest, PackagePathReadsEntriesByNameInAnyCase)
{
    LogCapture cap;
    EXPECT_FALSE(cm.addPackage("store/none.zip"));
    EXPECT_EQ(cap.count("Can't open resource file 'store/none.zip'\n"), 1);
    ASSERT_TRUE(cm.addPackage(resource_test::Fixture("package.zip")));
    // With files switched off only the package can answer. The fixture did write
    // "store/textures/a.png" to disk, so the lookup below would succeed otherwise.
    cm.useFileSystem = false;
    std::unique_ptr<kel::ResourceData> hello(cm.FindResource("store\\TEXT\\hello.txt"));
    std::unique_ptr<kel::ResourceData> missing(cm.FindResource("store/textures/a.png"));
    // Restored before the fatal check, which may leave the test early: the flag belongs to the
    // shared manager and would break later tests.
    cm.useFileSystem = true;
    ASSERT_TRUE(hello->IsOpen());
    EXPECT_EQ(hello->GetSize(), 960);
    EXPECT_EQ(std::string(hello->data(), 24), "Hello from the package.\n");
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(cap.count("Element 'store/textures/a.png' not found in resource package\n"), 1);
}

} // namespace
