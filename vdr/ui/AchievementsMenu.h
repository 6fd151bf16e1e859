// The player farm's screen: its exit, the five sub-screens the farm's places open, the place hint and the level question.
#pragma once

#include "ui/BriefMenu.h"
#include "ui/CutsceneMenu.h"

#include <cstdint>
#include <memory>

namespace kel {
namespace GUI {
class MenuManager;
}
}

namespace vdr {

class Collections;
class Customization;
class HelpAchieve;
class HelpAnimals;
class Hint;

enum PlayerFarmSubScreen : uint32_t {
    FARM_SUB_NONE = 0,
    FARM_SUB_ACHIEVEMENTS = 1,
    FARM_SUB_COLLECTIONS = 2,
    FARM_SUB_EXCHANGE = 3,
    FARM_SUB_ENCYCLOPEDIA = 4,
    FARM_SUB_CUSTOMIZATION = 5,
};

enum PlayerFarmPlace : uint32_t {
    FARM_PLACE_NONE = 0,
    FARM_PLACE_GALLERY = 1,
    FARM_PLACE_SHOP = 2,
    FARM_PLACE_HOUSE = 3,
    FARM_PLACE_BARN = 4,
    FARM_PLACE_YARD = 5,
};

class AchievementsMenu : public CutsceneMenu, public IBriefScene {
public:
    // scene: the hub that made the screen; its status stack takes the exit.
    explicit AchievementsMenu(GameController* scene);
    ~AchievementsMenu() override;

    void onActivate() override;
    void onDeactivate() override;
    void onDraw() override;
    void load() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void onResize(int32_t width, int32_t height) override;

    bool isLevelConfirmed() override { return levelConfirmed; }
    bool isConfirmationOpen() override { return confirmationOpen; }
    void showLevelConfirmation(const char* titleKey) override;

    void ShowHelpAchieve(bool show);
    void ShowCollections(bool show);
    void ShowExchange(bool show);
    void ShowHelpAnimals(bool show);
    void ShowCustomization(bool show);
    // Closes the open sub-screen and answers false; true, doing nothing, when none is open.
    bool CloseSubScreen();
    // The hint of a place at the pointer; place 0 hides it.
    void ShowPlaceHint(uint32_t place, int32_t x, int32_t y);

    kel::GUI::MenuManager* menus() const { return menus_.get(); }
    Hint* hint() const { return hint_; }
    Collections* collections() const { return collections_.get(); }
    Customization* customization() const { return customization_.get(); }
    HelpAnimals* helpAnimals() const { return helpAnimals_.get(); }
    HelpAchieve* helpAchieve() const { return helpAchieve_.get(); }

    bool presenterActive = false;
    bool subScreenOpen = false;
    uint32_t subScreen = FARM_SUB_NONE;
    uint32_t hintPlace = FARM_PLACE_NONE;
    bool levelConfirmed = false;
    bool confirmationOpen = false;

private:
    // The handler of the open sub-screen, null for none.
    kel::GUI::MenuHandler* openHandler() const;
    void hideHint();

    GameController* scene_;
    std::unique_ptr<kel::GUI::MenuManager> menus_;
    Hint* hint_ = nullptr;
    std::unique_ptr<Collections> collections_;
    std::unique_ptr<HelpAnimals> helpAnimals_;
    std::unique_ptr<HelpAchieve> helpAchieve_;
    std::unique_ptr<Customization> customization_;
};

} // namespace vdr
