// A stand-in for the screen manager in the start-menu tests: requests and scene messages are recorded.
#pragma once

#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>
#include <vector>

namespace menu_test {

// Stands in for the screen manager: requests and scene messages are recorded; the options control comes
// from the window "options" of the menu manager it is given.
class RecordingOwner : public vdr::IMainMenu {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t param) override { messages.push_back(code * 1000 + param); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 8; }
    void RequestScreen(int32_t code) override { requests.push_back(code); }
    void OnOptionsCancel() override { requests.push_back(-1); }
    void OnOptionsAccept() override { requests.push_back(-2); }
    kel::GUI::Control* GetOptionsControl(const char* name) override
    {
        kel::GUI::Window* window = menus ? menus->getWindow("options") : nullptr;
        return window ? window->getControl(name) : nullptr;
    }
    int32_t last() const { return requests.empty() ? -100 : requests.back(); }
    std::vector<int32_t> requests;
    std::vector<int32_t> messages;
    kel::GUI::MenuManager* menus = nullptr;
};

} // namespace menu_test
