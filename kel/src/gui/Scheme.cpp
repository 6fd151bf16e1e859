// The .ui loader: document checks, widgets and items in document order, the loader's own properties and window widening.
#include "gui/Scheme.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "gui/Button.h"
#include "gui/CheckBox.h"
#include "gui/CheckButton.h"
#include "gui/ControlFactory.h"
#include "gui/Edit.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Panel.h"
#include "gui/ProgressBar.h"
#include "gui/TrackBar.h"
#include "gui/Window.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"
#include "resource/XmlText.h"

#include <tinyxml.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace kel {
namespace GUI {

namespace {

// Builds a tree of controls from a UI document. firstWidget checks the document and returns its
// top widget, LoadWidget creates that control and calls itself for nested items, and
// loadProperties applies values in document order. loadScheme gives the finished window its parent
// and handler, while loadSchemeTemplate returns one with neither. Skins are looked up in skins_
// while properties are read, so it must be filled before loading for skin names to resolve.
template <typename T>
Control* Make(const char* name, ParentControl* parent)
{
    return new T(name, parent);
}

// Pairs the class attribute of a widget with its maker, which has the same signature as a factory
// creator.
struct BuiltinClass {
    const char* className;
    ControlFactory::Creator creator;
};

// Built-in names are tested before the factory, so a factory entry under one of them is never used.
const BuiltinClass kBuiltins[] = {
    {"KELButton", &Make<Button>},       {"KELCheckButton", &Make<CheckButton>}, {"KELEdit", &Make<Edit>},
    {"KELProgressBar", &Make<ProgressBar>}, {"KELImage", &Make<Image>},           {"KELLabel", &Make<Label>},
    {"KELList", &Make<List>},           {"KELWindow", &Make<Window>},           {"KELTrackBar", &Make<TrackBar>},
    {"KELCheckBox", &Make<CheckBox>},   {"KELPanel", &Make<Panel>},
};

// The name attribute may be absent, and a null must not reach the %s of a log message.
const char* NameOf(Control* control) { return control->name ? control->name : ""; }

// The match is exact: "True", "1" and "yes" all count as false.
bool IsTrue(const char* value) { return value && std::strcmp(value, "true") == 0; }

// The text of the first child element of either name; null when neither is there or its text is empty.
const char* ChildText(TiXmlElement* element, const char* first, const char* second)
{
    TiXmlElement* child = element->FirstChildElement(first);
    if (!child && second)
        child = element->FirstChildElement(second);
    if (!child)
        return nullptr;
    const char* text = child->GetText();
    return text && *text ? text : nullptr;
}

// x, y, width and height of a "rect"-shaped value; false when a part is missing or empty.
bool ReadRect(TiXmlElement* element, float out[4])
{
    const char* parts[4] = {ChildText(element, "x", "left"), ChildText(element, "y", "top"),
                            ChildText(element, "width", "right"), ChildText(element, "height", "bottom")};
    for (int i = 0; i < 4; ++i) {
        if (!parts[i])
            return false;
        // Text that is not a number reads as 0 and is accepted; only a missing or empty part
        // fails. Slots before the failing one are already written, so the caller must not use them
        // on false.
        out[i] = std::strtof(parts[i], nullptr);
    }
    return true;
}

void SkipEmpty(const char* property, Control* control)
{
    // Nothing is changed on the control, which keeps its earlier value while the loader goes on to
    // the next property.
    Log::instance().error("Skip empty value for property '%s' of control '%s'\n", property, NameOf(control));
}

bool WidensWindows()
{
    // Just these two exact sizes count, one 4:3 and one 5:4.
    const DeviceManager& device = DeviceManager::instance();
    return (device.width == 1024 && device.height == 768) || (device.width == 1280 && device.height == 1024);
}

} // namespace

Scheme::~Scheme()
{
    // Registered windows belong to the scheme, so nothing else may delete one while it is in the
    // map.
    for (auto& entry : windows_) {
        Log::instance().warning("Scheme::~Scheme() %s\n", entry.first.c_str());
        delete entry.second.window;
    }
    windows_.clear();
    skinFile_.clear();
}

void Scheme::SetSkinFile(const char* file)
{
    // Before initialisation only the file name is kept, for the later load at application start.
    // Afterwards the skin is loaded at once and the stored name is left alone.
    if (guiInitialised_) {
        skins_ = ContentManager::instance().LoadSkin(file ? file : "");
        return;
    }
    skinFile_ = file ? file : "";
}

Control* Scheme::createControl(ParentControl* parent, const char* className, const char* name)
{
    const char* wanted = className ? className : "";
    for (const BuiltinClass& builtin : kBuiltins)
        if (std::strcmp(builtin.className, wanted) == 0)
            return builtin.creator(name, parent);
    // Asked only when no built-in name matches. Null from here means an unknown class, and the
    // caller then leaves out that widget with everything inside it.
    if (Control* control = ControlFactory::instance().create(wanted, name, parent))
        return control;
    Log::instance().error("Scheme::createControl() Undefined control class '%s'\n", wanted);
    return nullptr;
}

// The returned element lives inside the caller's document, so the document must outlive its use.
// The operation name serves the log messages alone.
TiXmlElement* Scheme::firstWidget(ResourceData* resource, const char* operation, TiXmlDocument& document)
{
    if (!resource || !resource->IsOpen()) {
        Log::instance().error("Scheme::%s() Can not load UI scheme from file %s. Resource reading failed\n", operation,
                              resource ? resource->GetName() : "");
        return nullptr;
    }
    // Excessive nesting is reported by the return value, while syntax errors are left in the
    // document and tested next.
    if (!ParseXmlText(document, resource->data(), TIXML_DEFAULT_ENCODING)) {
        Log::instance().error("Scheme::%s() UI scheme '%s' is nested deeper than %d elements\n", operation,
                              resource->GetName(), kMaxXmlDepth);
        return nullptr;
    }
    if (document.Error()) {
        Log::instance().error("Scheme::%s() UI scheme '%s' parsing error(%d): %s\n", operation, resource->GetName(),
                              document.ErrorRow(), document.ErrorDesc());
        return nullptr;
    }
    TiXmlElement* root = document.RootElement();
    // An empty root or one with another name is refused without a log line.
    if (!root || !root->FirstChild() || std::strcmp(root->Value(), "ui") != 0)
        return nullptr;
    const char* version = root->Attribute("version");
    // The version is compared as text, so "0.10" is refused as well.
    if (!version || std::strcmp(version, "0.1") != 0) {
        Log::instance().error("Scheme::%s() Wrong scheme version '%s'. Only '%s' supported by this build\n", operation,
                              version ? version : "", "0.1");
        return nullptr;
    }
    // This is the first node of any sort, not the first element, so a comment placed before the
    // widget makes the layout fail.
    TiXmlNode* first = root->FirstChild();
    TiXmlElement* widget = first->ToElement();
    if (!widget || std::strcmp(widget->Value(), "widget") != 0) {
        Log::instance().warning("Scheme::%s() Unknown element type '%s'\n", operation, first->Value());
        return nullptr;
    }
    return widget;
}

Window* Scheme::loadScheme(ResourceData* resource, MenuHandler* handler, ParentControl* parent)
{
    TiXmlDocument document;
    TiXmlElement* widget = firstWidget(resource, "loadScheme", document);
    if (!widget)
        return nullptr;
    // With no parent container the top widget is not attached to anything, so this function must
    // return it or delete it.
    Control* top = LoadWidget(widget, parent, nullptr, handler);
    if (!top)
        return nullptr;
    Window* window = dynamic_cast<Window*>(top);
    if (!window) {
        Log::instance().error("Scheme::loadScheme() Top widget of class '%s' is not a window\n",
                              widget->Attribute("class") ? widget->Attribute("class") : "");
        delete top;
        return nullptr;
    }
    // The handler is attached only once the whole tree has loaded and proved to be a window; on a
    // failure the caller still holds it untouched.
    window->SetHandler(handler);
    window->SetOwnsHandler();
    return window;
}

Window* Scheme::loadSchemeTemplate(ResourceData* resource)
{
    TiXmlDocument document;
    TiXmlElement* widget = firstWidget(resource, "loadSchemeTemplate", document);
    if (!widget)
        return nullptr;
    // A temporary container stands in as the parent while loading, because the controls are
    // constructed here with a null parent.
    Container* holder = new Container(nullptr);
    Control* top = LoadWidget(widget, nullptr, holder, nullptr);
    Window* window = dynamic_cast<Window*>(top);
    // Taken out first, so that the holder no longer lists the widget when it is deleted.
    if (top)
        holder->DetachChild(top);
    delete holder;
    // The cast of a null widget is null too, so both failures end here; the inner test separates a
    // wrong class from a widget that could not be created.
    if (!window) {
        if (top) {
            Log::instance().error("Scheme::loadSchemeTemplate() Top widget of class '%s' is not a window\n",
                                  widget->Attribute("class") ? widget->Attribute("class") : "");
            delete top;
        }
        return nullptr;
    }
    // The parent set during loading was the holder, which is now deleted, so the pointer must be
    // cleared.
    window->SetParent(nullptr);
    return window;
}

Control* Scheme::LoadWidget(TiXmlElement* element, ParentControl* constructorParent, Container* parentContainer,
                            MenuHandler* handler)
{
    // The same constructor parent is passed down to every level; the real place in the tree is set
    // by SetParent.
    Control* control = createControl(constructorParent, element->Attribute("class"), element->Attribute("name"));
    if (!control)
        return nullptr;
    Window* window = dynamic_cast<Window*>(control);
    // A nested window joins its container before its own content is read, so its parent and
    // handler are in place when its properties and items load. Other controls are added after
    // their content, at the end.
    if (window && parentContainer) {
        window->SetHandler(handler);
        window->SetParent(parentContainer);
        parentContainer->AddChild(window);
    }
    // Items inside a control that is not a window become its siblings in the surrounding
    // container. They are also added before it: control A holding item B gives the order B, A.
    Container* itemContainer = window ? window : parentContainer;

    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "property") == 0) {
            loadProperties(child, control);
        } else if (std::strcmp(child->Value(), "item") == 0) {
            for (TiXmlElement* inner = child->FirstChildElement("widget"); inner;
                 inner = inner->NextSiblingElement("widget")) {
                Control* item = LoadWidget(inner, constructorParent, itemContainer, handler);
                // Only a top widget that is not a window leaves its items without a container.
                if (item && !itemContainer)
                    delete item;
            }
        }
    }

    if (!window && parentContainer) {
        control->SetParent(parentContainer);
        parentContainer->AddChild(control);
    }
    return control;
}

void Scheme::loadProperties(TiXmlElement* property, Control* control)
{
    for (TiXmlElement* p = property->FirstChildElement(); p; p = p->NextSiblingElement()) {
        const char* key = p->Value();
        if (std::strcmp(key, "rect") == 0 || std::strcmp(key, "impactrect") == 0) {
            float r[4];
            if (!ReadRect(p, r)) {
                SkipEmpty(key, control);
                continue;
            }
            // The third and fourth values are extents: x 0.1 and width 0.3 give a right edge of
            // 0.4.
            float left = r[0], top = r[1], right = r[0] + r[2], bottom = r[1] + r[3];
            // Just two keys reach this point, so the first letter is enough to tell "rect" from
            // "impactrect". The impact rectangle is not widened.
            if (key[0] == 'r') {
                if (control->kind == CONTROL_WINDOW && WidensWindows()) {
                    const float w = right - left;
                    // Widened no further than leaves a margin at either screen edge, where a popup's close
                    // button stands out of its frame.
                    const float margin = 0.04f;
                    // The wish is an eighth of the width on each side, limited by the room left at
                    // the nearer edge. From 0.3 to 0.7, d is 0.05 and the window spans 0.25 to
                    // 0.75. From 0.05 to 0.45 only 0.01 is free on the left, giving 0.04 to 0.46.
                    // A window already inside the margin gets 0 and keeps its width.
                    const float d = std::min((w * 1280.0f - w * 1024.0f) / 1024.0f * 0.5f,
                                             std::max(0.0f, std::min(left - margin, 1.0f - margin - right)));
                    left -= d;
                    right += d;
                }
                control->SetRect(left, top, right, bottom);
            } else {
                control->SetImpactRect(left, top, right, bottom);
            }
            continue;
        }
        if (std::strcmp(key, "padding") == 0) {
            const char* parts[4] = {ChildText(p, "left", nullptr), ChildText(p, "top", nullptr),
                                    ChildText(p, "right", nullptr), ChildText(p, "bottom", nullptr)};
            // All four sides are needed; one missing or empty side drops the whole padding.
            if (!parts[0] || !parts[1] || !parts[2] || !parts[3]) {
                SkipEmpty(key, control);
                continue;
            }
            control->SetPadding(std::strtof(parts[0], nullptr), std::strtof(parts[1], nullptr),
                                std::strtof(parts[2], nullptr), std::strtof(parts[3], nullptr));
            continue;
        }
        // From here on a property is plain text. The keys made of child elements had to be handled
        // above, since their text would read as empty.
        const char* value = p->GetText();
        if (!value || !*value) {
            SkipEmpty(key, control);
            continue;
        }
        if (std::strcmp(key, "skin") == 0) {
            // The skin is looked up at this moment, so a later change of skins_ does not by itself
            // reach controls already loaded.
            control->SetSkin(skins_, value);
        } else if (std::strcmp(key, "visible") == 0) {
            control->SetVisible(IsTrue(value));
        } else if (std::strcmp(key, "enabled") == 0) {
            control->SetEnabled(IsTrue(value));
        } else if (std::strcmp(key, "focusable") == 0) {
            control->set_focusable(IsTrue(value));
        } else if (std::strcmp(key, "effect") == 0) {
            // An unknown effect name is ignored without a message, unlike an unknown positioning
            // or orientation.
            if (std::strcmp(value, "fadein") == 0)
                control->SetEffect(EFFECT_FADE_IN);
            else if (std::strcmp(value, "fadeout") == 0)
                control->SetEffect(EFFECT_FADE_OUT);
            else if (std::strcmp(value, "blink") == 0)
                control->SetEffect(EFFECT_BLINK);
        } else if (std::strcmp(key, "opacity") == 0) {
            control->set_opacity(std::strtof(value, nullptr));
        } else if (std::strcmp(key, "positioning") == 0) {
            if (std::strcmp(value, "percents") == 0)
                control->set_positioning(POSITION_PERCENTS);
            else if (std::strcmp(value, "absolute") == 0)
                control->set_positioning(POSITION_ABSOLUTE);
            else
                Log::instance().error("Scheme::loadProperties() Unknown positioning type type '%s'\n", value);
        } else if (std::strcmp(key, "orientation") == 0) {
            // The numbers are those ProgressBar tests when it sizes its fill: 1 grows in height, 0
            // in width.
            if (std::strcmp(value, "vertical") == 0)
                control->set_orientation(1);
            else if (std::strcmp(value, "horizontal") == 0)
                control->set_orientation(0);
            else
                Log::instance().error("Scheme::loadProperties() Unknown orientation type '%s'\n", value);
        } else if (std::strcmp(key, "sfx") == 0) {
            // Layouts give a name relative to the sound folder: "click.wav" becomes
            // "store/sounds/click.wav". The joined string exists only for the duration of the
            // call.
            control->SetClickSound((std::string("store/sounds/") + value).c_str());
        } else if (std::strcmp(key, "sfxdisable") == 0) {
            control->SetDisabledSound((std::string("store/sounds/") + value).c_str());
        } else {
            // Keys handled above never get here, so a control class cannot give one of them its
            // own meaning through LoadProperty.
            control->LoadProperty(key, value);
        }
    }
}

} // namespace GUI
} // namespace kel
