// Reference pictures of the collections screen at two screen sizes: the list in its three modes, the slots with
// one collection chosen and the exchange in the middle of its run.
#include "PresenterFixture.h"

#include "ui/Collections.h"
#include "win32/crt.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

class CollectionsPicturesTest : public presenter_test::PresenterFixture,
                                public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    void SetUp() override
    {
        PresenterFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        vdr::ProfileManager& p = vdr::ProfileManager::instance();
        std::copy(std::begin(p.collectionPieces), std::end(p.collectionPieces), savedPieces);
        // Set 1 complete twice over, set 2 missing its third piece, the rest with a few scattered pieces.
        for (uint32_t piece = 1; piece <= 85; ++piece)
            p.collectionPieces[piece] = piece <= 5 ? 2 : piece <= 10 ? (piece == 8 ? 0 : 1) : piece % 3 == 0 ? 1 : 0;
    }
    void TearDown() override
    {
        vdr::ProfileManager& p = vdr::ProfileManager::instance();
        std::copy(std::begin(savedPieces), std::end(savedPieces), p.collectionPieces);
        PresenterFixture::TearDown();
    }

    // Frames of 1/30 s on the manual clock, each drawing the screen.
    void run(vdr::Collections& screen, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            tick(i % 3 == 0 ? 34 : 33);
            screen.onDraw();
        }
    }
    // The screen's next frame over a cleared back buffer, compared with
    // tests/vdr/ui/reference/collections_<name>_<W>x<H>.png.
    void expectPicture(vdr::Collections& screen, const std::string& name)
    {
        flat2D(0xff304020);
        screen.onDraw();
        renderer_test::Image image = readBack();
        const std::string file =
            "collections_" + name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        device->BeginScene();
    }

    uint8_t savedPieces[vdr::ProfileManager::kPieces] = {};
};

TEST_P(CollectionsPicturesTest, ListModesSlotsAndTheExchangeMidRun)
{
    vdr::Collections screen;
    screen.load();
    screen.ShowCollections(true);
    run(screen, 2);
    expectPicture(screen, "view");
    screen.ShowCollections(false);

    screen.ShowSlots(true);
    screen.currentSlot = 2;
    screen.SetSlot(1);
    screen.currentSlot = 1;
    screen.ShowCollectionChoice();
    run(screen, 2);
    expectPicture(screen, "sets");
    screen.ShowCollections(false);
    screen.ShowSlots(true);
    run(screen, 2);
    expectPicture(screen, "slots");
    screen.ShowSlots(false);

    screen.ShowExchange(true);
    screen.currentSlot = 1;
    screen.SetExchangeSlot(1);
    screen.currentSlot = 2;
    screen.ShowPieceChoice();
    run(screen, 2);
    expectPicture(screen, "pieces");
    screen.ShowCollections(false);
    screen.ShowExchange(true);
    screen.SetExchangeSlot(9);
    crt::srand(2026);
    screen.state = vdr::COLLECTIONS_EXCHANGE_REQUESTED;
    run(screen, 40);
    ASSERT_EQ(screen.state, vdr::COLLECTIONS_EXCHANGE_RUNNING);
    expectPicture(screen, "exchange_running");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CollectionsPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, unsigned>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
