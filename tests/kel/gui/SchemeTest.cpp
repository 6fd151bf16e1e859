// The .ui loader: refused documents, rect aliases and widening, booleans, property order, items as siblings, templates and the factory.
#include "SchemeTestSupport.h"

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

namespace {

using gui_test::GuiFixture;
using gui_test::LayoutStream;
using gui_test::OneWindow;
using kel::Rect;
using kel::GUI::Control;
using kel::GUI::ControlFactory;
using kel::GUI::Scheme;
using kel::GUI::Window;
using testing_support::LogCapture;

// Records what the loader asks of a control: its properties and its construction.
class Probe : public Control {
public:
    // The base gets a button's type code, but the probe keeps no button behaviour: it notes what
    // the loader passes in, and the tests find it again by dynamic_cast.
    Probe(const char* name, kel::GUI::ParentControl* parent) : Control(kel::GUI::CONTROL_BUTTON, name, parent)
    {
        // Kept apart from the base's own parent, which ends up as the window that holds the
        // control. In the items test below, a child of "inner" has parent inner while this field
        // still says layer.
        constructorParent = parent;
    }
    // Appends key and value in call order and hands nothing to the base, so one string comparison
    // shows which properties reached the control, in what order and how often. A property the
    // loader skips leaves no trace here.
    void LoadProperty(const char* key, const char* value) override { calls += std::string(key) + "=" + value + ";"; }
    // Null is a valid value: controls of a template are constructed without a parent.
    kel::GUI::ParentControl* constructorParent;
    std::string calls;
};

// Has the signature registerControl takes. The new object is returned as a bare pointer, so
// whoever calls the creator must take it over.
Control* MakeProbe(const char* name, kel::GUI::ParentControl* parent) { return new Probe(name, parent); }
// Makes a Window on purpose: if a second registration replaced the first, the dynamic_cast to
// Probe in the factory test would give null.
Control* MakeOtherProbe(const char* name, kel::GUI::ParentControl* parent) { return new Window(name, parent); }

// Each test loads a layout text through load() and then inspects the resulting window tree.
// Controls written as class "TestProbe" become Probe objects; the others are built-in classes or
// creators a test registers itself.
class SchemeTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The factory is one shared instance, so this name is registered again for each test in
        // the process. That does no harm, as a later registration of a known name is ignored.
        ControlFactory::instance().registerControl("TestProbe", &MakeProbe);
    }
    std::unique_ptr<Window> load(const std::string& text, kel::GUI::MenuHandler* handler = nullptr)
    {
        // The stream lives only until load() returns, so the window the tests examine must not
        // need the layout text any more.
        auto stream = LayoutStream(text);
        // The caller owns the result, and null means the document was refused. The layer goes in
        // as the layout's parent, which the loader hands to the constructors of the controls.
        return std::unique_ptr<Window>(scheme.loadScheme(stream.get(), handler, &layer));
    }
    Scheme scheme;
    // As a fixture member it outlives the windows, which are locals of the test bodies; the
    // controls are constructed with its address.
    kel::GUI::Container layer{nullptr};
};

// Each refusal must return null and, where a message is given, log it. Messages are searched as
// substrings, so a case may give just the beginning when the parser's detail that follows is not
// fixed.
TEST_F(SchemeTest, RefusedDocumentsGiveNoWindowAndTheirMessage)
{
    struct Case {
        const char* text;
        const char* message; // empty: no error or warning at all
    } cases[] = {
        {"<ui version=\"0.2\"><widget class=\"KELWindow\"/></ui>",
         "Scheme::loadScheme() Wrong scheme version '0.2'. Only '0.1' supported by this build\n"},
        {"<ui><widget class=\"KELWindow\"/></ui>",
         "Scheme::loadScheme() Wrong scheme version ''. Only '0.1' supported by this build\n"},
        {"<ui version=\"0.1\"><panel/></ui>", "Scheme::loadScheme() Unknown element type 'panel'\n"},
        {"<ui version=\"0.1\"><widget class=\"KELWindow\"></ui>", "Scheme::loadScheme() UI scheme 'test.ui' parsing error(1)"},
        {"<layout version=\"0.1\"><widget class=\"KELWindow\"/></layout>", ""},
        {"<ui version=\"0.1\"/>", ""},
        {"<ui version=\"0.1\"><widget class=\"KELNothing\" name=\"x\"/></ui>",
         "Scheme::createControl() Undefined control class 'KELNothing'\n"},
        {"<ui version=\"0.1\"><widget class=\"KELButton\" name=\"b\"><item><widget class=\"KELWindow\"/></item></widget></ui>",
         "Scheme::loadScheme() Top widget of class 'KELButton' is not a window\n"},
        // A UTF-8 lead byte at the text's end: the parser steps its full length and must stay inside the text.
        {"<?xml v\xf4", ""},
        {"<ui version=\"0.1\"><widget class=\"KELWindow\" name=\"\xf4", "Scheme::loadScheme() UI scheme 'test.ui' parsing error("},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message logged by an earlier document cannot
        // satisfy a later one.
        LogCapture log;
        EXPECT_EQ(load(c.text), nullptr) << c.text;
        // An empty message is a stricter check, not a missing one: a foreign root element or a ui
        // element without a widget must log nothing at all.
        if (*c.message)
            EXPECT_NE(log.text().find(c.message), std::string::npos) << c.text << "\n" << log.text();
        else
            EXPECT_TRUE(log.entries().empty()) << c.text << "\n" << log.text();
    }
    // Opens the ui element and 1001 widgets inside it, past the limit of 1000, and closes none of
    // them. The depth message must therefore come before any complaint about missing end tags.
    std::string deep = "<ui version=\"0.1\">";
    for (int i = 0; i < 1001; ++i)
        deep += "<widget class=\"KELWindow\">";
    {
        LogCapture log;
        EXPECT_EQ(load(deep), nullptr);
        EXPECT_EQ(log.count("Scheme::loadScheme() UI scheme 'test.ui' is nested deeper than 1000 elements\n"), 1);
    }
    // Built from a name alone and never opened, so the loader has to fail on reading and name the
    // resource in its message.
    kel::ResourceData unopened("nothing.ui");
    LogCapture log;
    EXPECT_EQ(scheme.loadScheme(&unopened, nullptr, &layer), nullptr);
    EXPECT_EQ(log.count("Scheme::loadScheme() Can not load UI scheme from file nothing.ui. Resource reading failed\n"), 1);
}

TEST_F(SchemeTest, OnlyTheFirstWidgetAndRectAliasesStillMeanSize)
{
    // 1280 by 720 is not one of the sizes at which windows are widened, so the rect can be
    // compared with the numbers in the text.
    setScreen(1280, 720);
    auto window = load("<ui version=\"0.1\"><widget class=\"KELWindow\" name=\"first\"><property>"
                       "<positioning>absolute</positioning>"
                       "<rect><left>10</left><top>20</top><right>100</right><bottom>50</bottom></rect>"
                       "</property></widget><widget class=\"KELWindow\" name=\"second\"/></ui>");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->get_name(), "first");
    EXPECT_EQ(window->x, 10.0f);
    EXPECT_EQ(window->y, 20.0f);
    // The text says right is 100 and left is 10. Read as an edge, that would give a width of 90;
    // the expected 100 shows that right is just another word for width, and bottom for height.
    EXPECT_EQ(window->width, 100.0f);
    EXPECT_EQ(window->height, 50.0f);
    EXPECT_FALSE(window->visible) << "windows start hidden";
}

// One layout is loaded at five screen sizes. It holds a window, a button with the same rect and a
// nested window with an impact rect, so a single load shows what widening touches and what it
// leaves alone.
TEST_F(SchemeTest, WindowsWidenAtTheTwoFourByThreeSizesOnly)
{
    const std::string text =
        OneWindow("<rect><x>0.1</x><y>0.1</y><width>0.8</width><height>0.8</height></rect>",
                  "<widget class=\"KELButton\" name=\"b\"><property><rect><x>0.1</x><y>0.1</y><width>0.8</width>"
                  "<height>0.8</height></rect></property></widget>"
                  "<widget class=\"KELWindow\" name=\"inner\"><property><rect><x>0.2</x><y>0.3</y><width>0.4</width>"
                  "<height>0.5</height></rect><impactrect><x>0</x><y>0</y><width>0.8</width><height>1</height>"
                  "</impactrect></property></widget>");
    // Width and height must both match: 1280 by 720 and 1024 by 600 share a width with a widened
    // size and still keep their rects.
    struct Case {
        uint32_t w, h;
        bool widened;
    } cases[] = {{1024, 768, true}, {1280, 1024, true}, {1280, 720, false}, {1024, 600, false}, {800, 600, false}};
    for (const Case& c : cases) {
        // Set before the load, since the rects are adjusted while the layout is read; the window
        // is loaded afresh for each size.
        setScreen(c.w, c.h);
        auto window = load(text);
        ASSERT_NE(window, nullptr);
        Control* button = window->getControl("b");
        auto* inner = dynamic_cast<Window*>(window->getControl("inner"));
        // Both pointers are used below, so a missing control or a wrong class has to end the test
        // here.
        ASSERT_TRUE(button && inner);
        if (c.widened) {
            // A quarter wider about its centre, but no closer than 0.04 to either edge of the screen: a window
            // of 0.8 would reach from 0 to 1, where its popup's close button stands out of the screen.
            EXPECT_NEAR(window->x, 0.04f, 1e-6) << c.w;
            // 0.8 times 1.25 is 1.0, which would span 0 to 1. Held 0.04 away from both edges, the
            // window runs from 0.04 to 0.96, a width of 0.92.
            EXPECT_NEAR(window->width, 0.92f, 1e-6) << c.w;
            EXPECT_NEAR(inner->x, 0.15f, 1e-6) << "nested windows widen too, by a quarter where there is room";
            // 0.4 times 1.25 is 0.5. The centre stays at 0.2 + 0.2 = 0.4, so the left edge moves
            // to 0.4 - 0.25 = 0.15 and the right one to 0.65, clear of both limits.
            EXPECT_NEAR(inner->width, 0.5f, 1e-6);
        } else {
            EXPECT_FLOAT_EQ(window->x, 0.1f) << c.w;
            EXPECT_FLOAT_EQ(window->width, 0.8f) << c.w;
            EXPECT_FLOAT_EQ(inner->x, 0.2f);
        }
        // Widening is horizontal only, so the vertical values are checked for each size, widened
        // or not.
        EXPECT_FLOAT_EQ(window->y, 0.1f);
        EXPECT_FLOAT_EQ(window->height, 0.8f);
        EXPECT_FLOAT_EQ(button->x, 0.1f) << "a button keeps its rect";
        EXPECT_FLOAT_EQ(button->width, 0.8f);
        EXPECT_FLOAT_EQ(inner->impact[2], 0.8f) << "the impact rect is never widened";
    }
}

TEST_F(SchemeTest, PropertiesApplyInDocumentOrderAndOnlyExactTrueIsTrue)
{
    // Probe "a" gets a good word followed by an unknown one for effect, positioning and
    // orientation, to show that the bad word does not reset the good one. Probe "b" gets visible
    // twice, false and then true, to show that the later one wins.
    auto window = load(OneWindow(
        "<visible>true</visible>",
        "<widget class=\"TestProbe\" name=\"a\"><property><visible>True</visible><enabled>1</enabled>"
        "<focusable>true</focusable><effect>blink</effect><effect>spin</effect><opacity>2.5</opacity>"
        "<positioning>absolute</positioning><positioning>sideways</positioning>"
        "<orientation>vertical</orientation><orientation>diagonal</orientation>"
        "<padding><left>1</left><top>2</top><right>3</right><bottom>4</bottom></padding>"
        "<caption>Play</caption><glyph>star</glyph><caption>Quit</caption></property></widget>"
        "<widget class=\"TestProbe\" name=\"b\"><property><visible>false</visible><visible>true</visible>"
        "<enabled>false</enabled></property></widget>"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible);
    auto* a = dynamic_cast<Probe*>(window->getControl("a"));
    auto* b = dynamic_cast<Probe*>(window->getControl("b"));
    ASSERT_TRUE(a && b);
    // "True" and "1" both count as false: the comparison is exact, with regard to case, and any
    // other word turns the flag off instead of leaving it as it was.
    EXPECT_FALSE(a->visible);
    EXPECT_FALSE(a->enabled);
    EXPECT_TRUE(a->focusable);
    // The text asks for 2.5; opacity is limited to 1.
    EXPECT_EQ(a->opacity, 1.0f);
    EXPECT_EQ(a->effect, kel::GUI::EFFECT_BLINK) << "an unknown effect word changes nothing";
    EXPECT_EQ(a->positioning, kel::GUI::POSITION_ABSOLUTE);
    EXPECT_EQ(a->orientation, 1);
    float pad[4];
    // Fills the array in the order left, top, right, bottom, the order in which the layout names
    // them.
    a->GetPadding(pad);
    EXPECT_EQ(pad[0], 1.0f);
    EXPECT_EQ(pad[1], 2.0f);
    EXPECT_EQ(pad[2], 3.0f);
    EXPECT_EQ(pad[3], 4.0f);
    // Only caption and glyph arrive here. The common properties, such as visible and padding, are
    // handled by the loader itself, and a repeated property is passed on each time it appears.
    EXPECT_EQ(a->calls, "caption=Play;glyph=star;caption=Quit;");
    EXPECT_TRUE(b->visible);
    EXPECT_FALSE(b->enabled);
}

// Puts good values first, then empty or incomplete ones, then one last good property. The early
// values must survive, each skip must be logged once, and the last property proves that reading
// went on.
TEST_F(SchemeTest, EmptyOrIncompletePropertiesAreSkippedWithAnError)
{
    LogCapture log;
    auto window = load(OneWindow(
        "", "<widget class=\"TestProbe\" name=\"a\"><property><positioning>absolute</positioning>"
            "<rect><x>5</x><y>6</y><width>7</width><height>8</height></rect>"
            "<caption></caption><glyph/><rect><x>1</x><y>2</y><width>3</width></rect>"
            "<padding><left>1</left><top>2</top><right>3</right></padding><skin></skin>"
            "<positioning>sideways</positioning><orientation>diagonal</orientation><tooltip>hi</tooltip>"
            "</property></widget>"));
    ASSERT_NE(window, nullptr);
    auto* a = dynamic_cast<Probe*>(window->getControl("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->calls, "tooltip=hi;") << "loading goes on after each skip";
    // The second rect has x, y and width but no height. It is dropped as a whole: x stays 5 and
    // does not become 1.
    EXPECT_EQ(a->x, 5.0f);
    EXPECT_EQ(a->height, 8.0f);
    for (const char* property : {"caption", "glyph", "rect", "padding", "skin"})
        EXPECT_EQ(log.count(std::string("Skip empty value for property '") + property + "' of control 'a'\n"), 1)
            << property;
    EXPECT_EQ(log.count("Scheme::loadProperties() Unknown positioning type type 'sideways'\n"), 1);
    EXPECT_EQ(log.count("Scheme::loadProperties() Unknown orientation type 'diagonal'\n"), 1);
    // "sideways" came after "absolute" and was logged as unknown, so the earlier value holds.
    EXPECT_EQ(a->positioning, kel::GUI::POSITION_ABSOLUTE);
}

// Only windows hold children here. Items of another control go into the window around it, while
// those of the nested window stay inside that window.
TEST_F(SchemeTest, ItemsOfAControlBecomeItsEarlierSiblingsAndWindowsTakeTheirOwn)
{
    LogCapture log;
    auto window = load(OneWindow(
        "", "<widget class=\"TestProbe\" name=\"holder\"><item><widget class=\"TestProbe\" name=\"first\"/>"
            "<widget class=\"KELMissing\" name=\"lost\"><item><widget class=\"TestProbe\" name=\"never\"/></item></widget>"
            "<widget class=\"TestProbe\" name=\"second\"/><other/></item></widget>"
            "<widget class=\"KELWindow\" name=\"inner\"><item><widget class=\"TestProbe\" name=\"child\"/></item></widget>"));
    ASSERT_NE(window, nullptr);
    std::vector<std::string> names;
    for (Control* c : window->GetChildren())
        names.push_back(c->name);
    // The items of "holder" are added before "holder" itself. "never" is absent because the
    // unknown class around it was dropped with its items, and the element "other" adds no control.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "holder", "inner"}));
    EXPECT_EQ(log.count("Scheme::createControl() Undefined control class 'KELMissing'\n"), 1);
    auto* inner = dynamic_cast<Window*>(window->getControl("inner"));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetChildren().size(), 1u);
    // The cast compares the pointers as the base type ParentControl, the type in which parents are
    // stored.
    EXPECT_EQ(inner->GetChildren()[0]->parent, static_cast<kel::GUI::ParentControl*>(inner));
    EXPECT_EQ(inner->parent, static_cast<kel::GUI::ParentControl*>(window.get()));
    auto* child = dynamic_cast<Probe*>(inner->GetChildren()[0]);
    EXPECT_EQ(child->constructorParent, &layer) << "every control is made with the layout's parent";
}

// Both windows point at the same handler, but only the top one is marked as its owner, so that one
// object never has two owners in the same tree.
TEST_F(SchemeTest, TheTopWindowOwnsTheHandlerAndNestedWindowsShareIt)
{
    gui_test::RecordingHandler handler;
    auto window = load(OneWindow("", "<widget class=\"KELWindow\" name=\"inner\"/>"), &handler);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetHandler(), &handler);
    EXPECT_TRUE(window->ownsHandler);
    auto* inner = dynamic_cast<Window*>(window->getControl("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetHandler(), &handler);
    EXPECT_FALSE(inner->ownsHandler);
}

// Covers the order of precedence for a class name: a built-in class first, then the earliest
// registration. Registrations last beyond this test, so the popup name used here differs from the
// one the fixture layout registers.
TEST_F(SchemeTest, FactoryCreatorsGetNameAndParentAndTheFirstRegistrationWins)
{
    ControlFactory& factory = ControlFactory::instance();
    factory.registerControl("VDRPopupProbe", &MakeProbe);
    factory.registerControl("VDRPopupProbe", &MakeOtherProbe);
    // This creator is accepted but never reached, so it cannot disturb other tests that load a
    // KELButton in the same process.
    factory.registerControl("KELButton", &MakeProbe);
    auto window = load(OneWindow("", "<widget class=\"VDRPopupProbe\" name=\"popup\"/><widget class=\"KELButton\" name=\"b\"/>"));
    ASSERT_NE(window, nullptr);
    auto* popup = dynamic_cast<Probe*>(window->getControl("popup"));
    ASSERT_NE(popup, nullptr) << "the second registration is ignored";
    EXPECT_STREQ(popup->get_name(), "popup");
    EXPECT_EQ(popup->constructorParent, &layer);
    EXPECT_NE(dynamic_cast<kel::GUI::Button*>(window->getControl("b")), nullptr) << "built-in names win";
}

// Templates take the same document format through a second entry point that has no handler or
// parent argument. Loads one layout that asks to be visible, one that does not, and two that are
// refused.
TEST_F(SchemeTest, ATemplateComesBackHiddenWithoutHandlerParentOrOwner)
{
    auto stream = LayoutStream(OneWindow("<visible>true</visible>", "<widget class=\"TestProbe\" name=\"cell\"/>"));
    std::unique_ptr<Window> window(scheme.loadSchemeTemplate(stream.get()));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible) << "as its layout says";
    EXPECT_EQ(window->GetHandler(), nullptr);
    EXPECT_EQ(window->parent, nullptr);
    EXPECT_EQ(window->owner, nullptr);
    auto* cell = dynamic_cast<Probe*>(window->getControl("cell"));
    ASSERT_NE(cell, nullptr);
    // loadScheme would have passed the layer here; a template has no parent to pass on.
    EXPECT_EQ(cell->constructorParent, nullptr);

    auto hidden = LayoutStream(OneWindow(""));
    std::unique_ptr<Window> plain(scheme.loadSchemeTemplate(hidden.get()));
    ASSERT_NE(plain, nullptr);
    // Without a visible property a template stays hidden, as windows from loadScheme do.
    EXPECT_FALSE(plain->visible);

    LogCapture log;
    auto bad = LayoutStream("<ui version=\"0.3\"><widget class=\"KELWindow\"/></ui>");
    EXPECT_EQ(scheme.loadSchemeTemplate(bad.get()), nullptr);
    // The version check is the same as in loadScheme, but the message carries this method's name.
    EXPECT_EQ(log.count("Scheme::loadSchemeTemplate() Wrong scheme version '0.3'. Only '0.1' supported by this build\n"), 1);
    auto button = LayoutStream("<ui version=\"0.1\"><widget class=\"KELButton\"/></ui>");
    EXPECT_EQ(scheme.loadSchemeTemplate(button.get()), nullptr);
}

// Gives the layout's "VDRPopup" class a plain Window, the type to which the check for "popup"
// casts.
Control* MakeWindowStandIn(const char* name, kel::GUI::ParentControl* parent) { return new Window(name, parent); }
Control* MakePanelStandIn(const char* name, kel::GUI::ParentControl* parent) { return new kel::GUI::Panel(name, parent); }
Control* MakeMeterStandIn(const char* name, kel::GUI::ParentControl* parent)
{
    return new kel::GUI::ProgressBar(name, parent);
}

// Loads a layout file from disk and checks the class of each named control. Names that are not
// built in need a creator before the load, or the loader would log them as undefined and drop
// them.
TEST_F(SchemeTest, TheFixtureLayoutMakesEveryBuiltInClass)
{
    ControlFactory& factory = ControlFactory::instance();
    factory.registerControl("VDRPopup", &MakeWindowStandIn);
    factory.registerControl("VDRGoals", &MakePanelStandIn);
    factory.registerControl("VDRCombometer", &MakeMeterStandIn);
    std::unique_ptr<kel::ResourceData> stream(kel::ResourceData::OpenFile((gui_test::LayoutFolder() + "/every.ui").c_str()));
    LogCapture log;
    std::unique_ptr<Window> window(scheme.loadScheme(stream.get(), nullptr, &layer));
    ASSERT_NE(window, nullptr) << log.text();
    // The second argument is a null pointer that serves only to carry the wanted class; it is
    // never dereferenced. A null from getControl stays null through the cast, so a missing control
    // and one of another class both give false. An object of a derived class passes too.
    auto is = [&](const char* name, auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        return dynamic_cast<T*>(window->getControl(name)) != nullptr;
    };
    EXPECT_TRUE(is("button", static_cast<kel::GUI::Button*>(nullptr)));
    EXPECT_TRUE(is("checkbutton", static_cast<kel::GUI::CheckButton*>(nullptr)));
    EXPECT_TRUE(is("checkbox", static_cast<kel::GUI::CheckBox*>(nullptr)));
    EXPECT_TRUE(is("label", static_cast<kel::GUI::Label*>(nullptr)));
    EXPECT_TRUE(is("edit", static_cast<kel::GUI::Edit*>(nullptr)));
    EXPECT_TRUE(is("progress", static_cast<kel::GUI::ProgressBar*>(nullptr)));
    EXPECT_TRUE(is("track", static_cast<kel::GUI::TrackBar*>(nullptr)));
    EXPECT_TRUE(is("panel", static_cast<kel::GUI::Panel*>(nullptr)));
    EXPECT_TRUE(is("image", static_cast<kel::GUI::Image*>(nullptr))) << "an item of the panel: its sibling";
    EXPECT_TRUE(is("list", static_cast<kel::GUI::List*>(nullptr)));
    EXPECT_TRUE(is("inner", static_cast<Window*>(nullptr)));
    EXPECT_TRUE(is("popup", static_cast<Window*>(nullptr)));
    EXPECT_TRUE(is("goals", static_cast<kel::GUI::Panel*>(nullptr)));
    EXPECT_TRUE(is("combo", static_cast<kel::GUI::ProgressBar*>(nullptr)));
    // The casts look only at the names listed above, so the log is checked as well, for fatal
    // errors raised elsewhere in the layout.
    EXPECT_EQ(log.count("[FATAL_ERROR]"), 0) << log.text();
}

} // namespace
