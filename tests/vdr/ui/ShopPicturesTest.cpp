// Reference pictures of the shop in its three modes with the money total, at the five screen sizes the totals have
// rows for.
#include "HudFixture.h"

#include "gui/Window.h"
#include "ui/ShopUI.h"

#include <string>
#include <utility>

namespace {

class ShopPicturesTest : public hud_test::HudFixture,
                         public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }

    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The pictures show the English texts: the HUD is built again once the locale table is read.
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load());
        ASSERT_TRUE(locale.SetLanguage("English"));
        menu.reset();
        menu = std::make_unique<vdr::GameMenu>(&controller, &callback);
        menu->load();
        ASSERT_TRUE(profile().loadPrices("store/scripts/prices.lua"));
        profile().setStorageLevel(3);
        for (uint32_t uid : {301u, 303u, 305u, 307u, 311u})
            profile().setItemCount(uid, uid % 7 + 3);
        profile().setItemCount(1, 2);
        ASSERT_TRUE(profile().addMoney(345, 0, 0));
        profile().transportLevel[1] = 3;
        profile().transportLevel[2] = 2;
        for (uint32_t uid : {308u, 313u, 318u})
            profile().unlocked[uid] = 1;
    }

    // Opens the mode from play, as the level does.
    void open(int32_t mode)
    {
        menu->ShowShop(0);
        draw(20);
        controller.statusStack = {mode == 2 ? vdr::GAME_STATUS_SHOP_BUY
                                            : mode == 3 ? vdr::GAME_STATUS_SHOP_STORAGE : vdr::GAME_STATUS_SHOP_SELL};
        menu->ShowShop(mode);
        draw(20);
    }
    // Frames over a cleared back buffer, the last compared with reference/<name>_<W>x<H>.png.
    void expectPicture(const std::string& name)
    {
        for (int i = 0; i < 4; ++i) {
            flat2D(0xff304020);
            draw(33);
        }
        renderer_test::Image image = readBack();
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        device->BeginScene();
    }
};

TEST_P(ShopPicturesTest, SellBuyAndStorage)
{
    // The car with two lines of its three slots.
    profile().addOrderMax(1, 301);
    for (int i = 0; i < 2; ++i)
        profile().addOrderItem(1, 305);
    open(1);
    expectPicture("shop_sell");
    // The pointer enters the eggs' cell: selected, with its name beside the pointer.
    kel::GUI::Control* eggs = vdr::FindControl(menu->menus()->getWindow("shop"), "item_301");
    ASSERT_NE(eggs, nullptr);
    kel::Rect r;
    eggs->GetAbsoluteRect(r);
    kel::GUI::ControlEvent enter;
    enter.code = kel::GUI::EVENT_ENTER;
    enter.x = static_cast<int32_t>((r.left + r.right) / 2);
    enter.y = static_cast<int32_t>((r.top + r.bottom) / 2);
    menu->shopHandler->onControlEvent(eggs, enter);
    expectPicture("shop_sell_selected");

    // The plane's order of sugar, as much as it holds, more than the money left pays for.
    profile().orders[1].clear();
    ASSERT_TRUE(profile().addMoney(-300, 0, 0));
    for (int i = 0; i < 40; ++i)
        profile().addOrderItem(2, 308);
    open(2);
    expectPicture("shop_buy");

    profile().orders[2].clear();
    open(3);
    expectPicture("shop_storage");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShopPicturesTest,
                         ::testing::Values(std::make_pair(1024u, 768u), std::make_pair(1366u, 768u),
                                           std::make_pair(1280u, 720u), std::make_pair(1280u, 1024u),
                                           std::make_pair(1920u, 1080u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
