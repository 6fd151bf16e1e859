// The commands through which the tutorial runner drives the level; the level's trigger registry is its base.
#pragma once

#include "profile/GameTriggers.h"

#include <cstdint>
#include <string>

namespace vdr {

class ITutorial : public GameTriggers {
public:
    ~ITutorial() override = default;

    // The per-frame game-status step.
    virtual void updateGame() {}
    // The presenter shows the text; with next the status becomes TUTORIAL_DIALOG, else TUTORIAL_DIALOG_NOFREEZ.
    virtual void showTutorialText(const char16_t*, bool) {}
    // Opens or closes the tutorial dialog.
    virtual void showTutorialDialog(bool) {}
    // Each answers true once: the player pressed the text's next control / confirmed closing the tutorial.
    virtual bool takeNextPressed() { return false; }
    virtual bool takeTutorialClosed() { return false; }
    virtual void hideTutorialCloseButton(bool) {}
    virtual void noteTutorialDialog(bool) {}
    // An arrow (with a hint of the text key when given) named `name` at the target code; a shown name is kept.
    virtual void addArrow(const std::string&, const char16_t*, int32_t, int32_t, int32_t, bool) {}
    virtual void removeArrow(const std::string&) {}
    virtual bool hasArrow(const std::string&) { return false; }
    // Removes every tutorial arrow and hint.
    virtual void clearHints() {}
    virtual void hideFocusCircle() {}
    virtual void dropProductOf(int32_t) {}
    virtual void dropProductWithMole(int32_t, int32_t) {}
    virtual void addOwl() {}
    virtual void addShooting() {}
    virtual void addBear() {}
    virtual void freezeCombo(bool) {}
    // A negative limit is no limit (0).
    virtual void setComboLimit(int32_t) {}
    virtual void setComboValue(int32_t) {}
    // Raises both medal times by the milliseconds.
    virtual void addTime(int32_t) {}
    // Plants grass at that many random field points, as the player's clicks.
    virtual void tutorialPlantGrass(int32_t) {}
    virtual void collectItems(int32_t) {}
    virtual void buyAnimal(int32_t) {}
    // Buys the uid at the first plot (1-10) whose record offers it.
    virtual void tutorialBuyBuilding(int32_t) {}
    // 0 storage, 1 sell (truck list emptied), 2 buy (plane list emptied).
    virtual void openShop(int32_t) {}
    virtual void closeShop() {}
    virtual void startProduction(int32_t) {}
    virtual void addOrderItems(int32_t, int32_t, int32_t) {}
    virtual void tutorialSendTransport(int32_t) {}
    virtual void hitMolesOnce() {}
    virtual void hitMolesFiveTimes() {}
    virtual void clickTargets() {}
    virtual void boxBears() {}
    virtual void tutorialAddCombo(int32_t) {}
    // Buys uid + 1 at the first plot (1-10) whose record offers the uid.
    virtual void upgradeBuilding(int32_t) {}
    virtual void completeProduction(int32_t) {}
    virtual void selectShopItem(int32_t) {}
    virtual void addNamedHint(const std::string&, const char16_t*, uint32_t) {}
    // The tutorial's own camera lock: the game status does not release it.
    virtual void lockCamera(bool) {}
    virtual void clearSavedStatus() {}
};

} // namespace vdr
