// Reading .ui layouts into windows of controls: the built-in classes, the loader's properties and the windows kept by name.
#pragma once

#include <map>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace kel {

class ResourceData;

namespace GUI {

class Container;
class Control;
class MenuHandler;
class ParentControl;
class SkinContainer;
class Window;

class Scheme {
public:
    // A registered window and the layout file it was loaded from (not the per-resolution copy).
    struct WindowEntry {
        std::string fileName;
        Container* window = nullptr;
    };

    Scheme() = default;
    // Deletes every registered window.
    virtual ~Scheme();
    Scheme(const Scheme&) = delete;
    Scheme& operator=(const Scheme&) = delete;

    // Selects the .moss skin file. Until the GUI has initialised the name is only recorded; the menu
    // manager loads it when the application initialises.
    void SetSkinFile(const char* file);

    // The top window of a layout, its controls made with parent as their constructor parent and its
    // container given the handler (owned); null, with a log entry, on any failure.
    Window* loadScheme(ResourceData* resource, MenuHandler* handler, ParentControl* parent);
    // A layout's top window with no handler, parent or owner, for the caller to keep.
    Window* loadSchemeTemplate(ResourceData* resource);
    // A built-in class, else one registered with the control factory; null when neither knows it.
    Control* createControl(ParentControl* parent, const char* className, const char* name);

    const std::string& skinFile() const { return skinFile_; }
    SkinContainer* skins() const { return skins_; }
    const std::map<std::string, WindowEntry>& windows() const { return windows_; }

protected:
    // The layout's first widget, or null after the message of the load's kind.
    TiXmlElement* firstWidget(ResourceData* resource, const char* operation, TiXmlDocument& document);
    Control* LoadWidget(TiXmlElement* element, ParentControl* constructorParent, Container* parentContainer,
                        MenuHandler* handler);
    void loadProperties(TiXmlElement* property, Control* control);

    SkinContainer* skins_ = nullptr; // the content manager's
    std::string skinFile_ = "store/gui/default.moss";
    bool guiInitialised_ = false;
    std::map<std::string, WindowEntry> windows_;
};

} // namespace GUI
} // namespace kel
