// The shop over its layout: the stock as cells, loading on click, sending, and the close button the registry holds.
#include "HudFixture.h"

#include "gui/List.h"
#include "ui/PopupCloseRegistry.h"
#include "ui/ShopUI.h"

namespace {

using hud_test::HudFixture;

class ShopUITest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        profile().stock[301] = 4;
        profile().stock[303] = 2;
        profile().prices[301] = 10;
        profile().unitSize[301] = 1;
        profile().unitSize[303] = 1;
        controller.statusStack = {vdr::GAME_STATUS_SHOP_SELL};
        menu->ShowShop(1);
        draw(20);
    }
    kel::GUI::List* list(const char* name) { return dynamic_cast<kel::GUI::List*>(find(name)); }
};

TEST_F(ShopUITest, TheSellListShowsTheStockAndFillsUpToTwelveCells)
{
    ASSERT_EQ(menu->menus()->getCurrentMenu(), menu->menus()->getWindow("shop"));
    kel::GUI::List* sell = list("shop_list_sell");
    ASSERT_NE(sell, nullptr);
    EXPECT_TRUE(sell->visible);
    EXPECT_FALSE(list("shop_list_buy")->visible);
    ASSERT_EQ(sell->items->GetChildren().size(), 12u);
    EXPECT_STREQ(sell->items->GetChildren()[0]->name, "item_301");
    EXPECT_STREQ(sell->items->GetChildren()[1]->name, "item_303");
    EXPECT_STREQ(sell->items->GetChildren()[2]->name, "item_0");
}

TEST_F(ShopUITest, ThePlaneOffersOnlyTheUnlockedSupplies)
{
    profile().unlocked[313] = 1;
    profile().unlocked[320] = 1;
    menu->ShowShop(0);
    draw(20);
    controller.statusStack = {vdr::GAME_STATUS_SHOP_BUY};
    menu->ShowShop(2);
    draw(20);
    kel::GUI::List* buy = list("shop_list_buy");
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->visible);
    EXPECT_FALSE(list("shop_list_sell")->visible);
    ASSERT_EQ(buy->items->GetChildren().size(), 12u);
    EXPECT_STREQ(buy->items->GetChildren()[0]->name, "item_313");
    EXPECT_STREQ(buy->items->GetChildren()[1]->name, "item_320");
    EXPECT_STREQ(buy->items->GetChildren()[2]->name, "item_0");
}

TEST_F(ShopUITest, ClickingTheSelectedItemLoadsItAndSendCloses)
{
    profile().transportLevel[1] = 1;
    ASSERT_TRUE(profile().isTransportReady(1));
    kel::GUI::ControlEvent enter;
    enter.code = kel::GUI::EVENT_ENTER;
    kel::GUI::Control* cell = find("item_301");
    ASSERT_NE(cell, nullptr);
    menu->shopHandler->onControlEvent(cell, enter);
    EXPECT_EQ(menu->shopHandler->selectedUid, 301u);
    kel::GUI::ControlEvent click;
    click.code = kel::GUI::EVENT_CLICK;
    menu->shopHandler->onControlEvent(cell->GetContainer()->getControl("item"), click);
    EXPECT_GT(profile().getOrderItemCount(1, 301), 0u);

    // The load shows as cells: the line, the car's free slots, then the slots its level lacks.
    kel::GUI::List* load = list("transport_list");
    ASSERT_NE(load, nullptr);
    const uint32_t slots = profile().getTransportSlots(1);
    ASSERT_GT(slots, 1u);
    ASSERT_EQ(load->items->GetChildren().size(), 8u);
    EXPECT_STREQ(load->items->GetChildren()[0]->name, "transport_item");
    EXPECT_STREQ(load->items->GetChildren()[1]->name, "transport_item_empty");
    EXPECT_STREQ(load->items->GetChildren()[slots]->name, "transport_item_free");

    // Removing the line empties the load; sending then is refused by the profile, loading again sends.
    kel::GUI::Control* remove = load->items->GetChildren()[0]->GetContainer()->getControl("transport_cell_free");
    menu->shopHandler->onControlEvent(remove, click);
    EXPECT_EQ(profile().getOrderCount(1), 0u);
    menu->shopHandler->onControlEvent(find("item_301"), enter);
    menu->shopHandler->onControlEvent(find("item_301")->GetContainer()->getControl("item"), click);
    menu->shopHandler->onControlEvent(find("button_shop_buy"), click);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE);
}

TEST_F(ShopUITest, TheRegistryHoldsTheCloseButtonButTheLevelStillHearsIt)
{
    vdr::PopupCloseRegistry::Instance().Register("shop_window-close");
    ASSERT_TRUE(click("shop_window-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL);
    EXPECT_EQ(callback.codesOf("shop_window-close").back(), kel::GUI::EVENT_CLICK);
    vdr::PopupCloseRegistry::Instance().Unregister("shop_window-close");
    ASSERT_TRUE(click("shop_window-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE);
}

} // namespace
