// libFuzzer target: the .ui layout loader on arbitrary bytes, as a menu and as a template, with no skin or renderer.
#include "FuzzSupport.h"
#include "gui/Container.h"
#include "gui/Scheme.h"
#include "gui/Window.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kel::GUI::Scheme scheme;
    kel::GUI::Container layer(nullptr);
    auto stream = fuzz::MemoryStream("fuzz.ui", data, size);
    std::unique_ptr<kel::GUI::Window> window(scheme.loadScheme(stream.get(), nullptr, &layer));
    if (window) {
        fuzz::Require(window->parent == &layer && window->ownsHandler);
        for (kel::GUI::Control* child : window->GetChildren())
            fuzz::Require(child->parent != nullptr);
    }
    auto again = fuzz::MemoryStream("fuzz.ui", data, size);
    std::unique_ptr<kel::GUI::Window> copy(scheme.loadSchemeTemplate(again.get()));
    if (copy)
        fuzz::Require(copy->parent == nullptr && copy->owner == nullptr && copy->GetHandler() == nullptr);
    fuzz::Require(!window == !copy);
    return 0;
}
