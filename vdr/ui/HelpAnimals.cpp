// The encyclopedia's listing, paging, selection and the preview renders of each animal.
#include "ui/HelpAnimals.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "gui/CheckButton.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "ui/HelpAchieve.h"
#include "ui/IconTables.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// Shows the animals open to the current profile in five slots, with a detail area and a model
// rendered into a texture for each. A table row per kind supplies texts, model, clip and framing,
// and the class's kinds array runs parallel to it by position. RefreshList puts positions into the
// slot buttons, a click reads one back, and SelectAnimal fills the details and ticks the matching
// button. The renderAll flag makes the next onUpdate draw all the previews; otherwise just the
// selected one is redrawn and animated. If the first render target cannot be made, flat icons
// replace the previews.
struct KindInfo {
    int32_t kind;
    int32_t notification; // -1: always listed
    const char16_t* label;
    const char16_t* head;
    const char16_t* text;
    const char* bonus; // null: no bonus icon
    const char* model;
    const char* animation;
    const char* clip;
    // Depth of the camera, which looks at the origin from a height of 100. A larger value makes
    // the animal look smaller, so the cow stands at 600 and the chicken at 300.
    float distance;
    // This and offsetZ become the translation of the model matrix, applied before the world
    // rotation, to centre the body in the picture.
    float offsetY;
    float offsetZ;
    // Factor on the elapsed time; at 0.5 the clip takes twice as long.
    float speed;
};

// Rows must keep the order of the kinds array in the class, because RefreshList uses one position
// for both. There is no kind 8, so from the eighth row on kind and position drift apart: kind 9
// sits at position 7.
const KindInfo kInfo[HelpAnimals::kKinds] = {
    {1, -1, u"$animal_chicken", u"$animal_info_chicken_head", u"$animal_info_chicken_text",
     "store/textures/ui/icons/drop/bonus_egg", "chicken", "chicken_idle", "idle", 300, 0, -32, 1},
    {2, 11, u"$animal_cow", u"$animal_info_cow_head", u"$animal_info_cow_text",
     "store/textures/ui/icons/drop/bonus_nut_paste", "cow", "cow_idle", "idle", 600, 16, -88, 1},
    {3, 15, u"$animal_dog", u"$animal_info_dog_head", u"$animal_info_dog_text",
     "store/textures/ui/icons/drop/bonus_sweater", "dog", "dog_idle", "idle", 365, 0, -55, 1},
    {4, 12, u"$animal_pig", u"$animal_info_pig_head", u"$animal_info_pig_text",
     "store/textures/ui/icons/drop/bonus_egg", "pig", "pig_idle", "idle", 400, 22, -64, 1},
    {5, 10, u"$animal_bear", u"$animal_info_bear_head", u"$animal_info_bear_text", nullptr, "bear", "bear_walk",
     "walk", 600, 0, -108, 1},
    {6, 14, u"$animal_cat", u"$animal_info_cat_head", u"$animal_info_cat_text",
     "store/textures/ui/icons/drop/bonus_nut_paste", "cat", "cat_idle", "idle", 300, 12, -48, 1},
    {7, 13, u"$animal_sheep", u"$animal_info_sheep_head", u"$animal_info_sheep_text",
     "store/textures/ui/icons/drop/bonus_sweater", "sheep", "sheep_idle", "idle", 300, 12, -48, 1},
    {9, 16, u"$animal_info_mole_easy_head", u"$animal_info_mole_easy_head", u"$animal_info_mole_easy_text", nullptr,
     "mole", "mole_shake_off", "shake_off", 340, 0, -32, 1.0f / 1.8f},
    {10, 17, u"$animal_info_mole_mid_head", u"$animal_info_mole_mid_head", u"$animal_info_mole_mid_text", nullptr,
     "mole", "mole_idle", "idle", 340, 0, -32, 0.5f},
    {11, 18, u"$animal_info_mole_hard_head", u"$animal_info_mole_hard_head", u"$animal_info_mole_hard_text",
     nullptr, "mole", "mole_shake_off", "shake_off", 340, 0, -32, 0.5f},
};

constexpr float kPi = 3.14159265358979f;

kel::Renderer* TheRenderer() { return kel::DeviceManager::instance().renderer; }

bool IsMole(int32_t kind) { return kind >= 9 && kind <= 11; }

// Gives the position that RefreshList stored on a slot button, or -1 for a null control, no data
// or data of another size. Callers check the range before indexing with it.
int32_t ReadUserData(const kel::GUI::Control* control)
{
    int32_t value = -1;
    if (control && control->userData && control->userDataSize == sizeof value)
        std::memcpy(&value, control->userData, sizeof value);
    return value;
}

} // namespace

// Searches the table rather than computing from the kind, since the numbering has a gap: 7 gives
// 6, 8 gives -1 and 9 gives 7.
int32_t HelpAnimals::KindPosition(int32_t kind)
{
    for (int32_t i = 0; i < kKinds; ++i)
        if (kInfo[i].kind == kind)
            return i;
    return -1;
}

bool HelpAnimals::IsListed(int32_t kind)
{
    const int32_t i = KindPosition(kind);
    if (i < 0)
        return false;
    // The test for a negative notification must come first, as -1 cast to unsigned would be a huge
    // index.
    return kInfo[i].notification < 0 ||
           IsHelpNotificationSeen(ProfileManager::instance(), static_cast<uint32_t>(kInfo[i].notification));
}

HelpAnimals::HelpAnimals(IHelpAnimalsController* ownerValue, kel::GUI::MenuManager* menus)
    : owner(ownerValue), menus_(menus), ownsMenus_(menus == nullptr)
{
    deleteWithWindow = false;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    if (ownsMenus_) {
        menus_ = new kel::GUI::MenuManager(&device, device.width, device.height);
        menus_->SetSkinFile("store/gui/vdr.moss");
    }
    kel::Renderer* renderer = device.renderer;
    // Targets are made before any model is loaded. When the first one fails, the constructor
    // leaves early and all model pointers stay null, which RenderPreview never reaches because it
    // tests noPreviews first.
    for (int32_t i = 0; i < kKinds; ++i) {
        kel::Texture* texture = renderer ? renderer->createTexture() : nullptr;
        if (texture && !texture->GenTexture(kPreviewSize, kPreviewSize, kel::TEXTURE_KIND_RENDER_TARGET)) {
            delete texture;
            texture = nullptr;
        }
        if (!texture) {
            // Without the first render target the flat icons stand in; later refusals leave that preview dark.
            if (i == 0) {
                noPreviews = 1;
                return;
            }
            continue;
        }
        previews[i] = texture;
    }
    kel::ContentManager& content = kel::ContentManager::instance();
    for (int32_t i = 0; i < kKinds; ++i) {
        const KindInfo& info = kInfo[i];
        const std::string file = std::string("store/models/") + info.model;
        // The three moles use the same model file with different clips and speeds, so each needs
        // an instance with its own animation state. The destructor deletes these instances and no
        // model obtained through LoadModel.
        kel::MOModel* model = IsMole(info.kind) ? content.LoadModelInstance(file) : content.LoadModel(file);
        if (model) {
            if (kel::MOAnimation* animation =
                    content.LoadAnimation(std::string("store/models/animation/") + info.animation))
                model->AddAnimation(animation);
            model->PlayAnimation(info.clip);
            model->looping = 1;
        }
        models[i] = model;
    }
    moleGround = content.LoadModel("store/models/mole_ground");
    moleHelmet = content.LoadModel("store/models/mole_helmet");
    moleBucket = content.LoadModel("store/models/mole_bucket");
}

HelpAnimals::~HelpAnimals()
{
    // A private menu manager goes away with the encyclopedia. A shared one lives on, so its window
    // must stop pointing at this handler.
    if (ownsMenus_)
        delete menus_;
    else
        DetachHandler(menus_->getWindow("help-animals"), this);
    for (int32_t i = 0; i < kKinds; ++i) {
        if (IsMole(kInfo[i].kind))
            delete models[i];
        delete previews[i];
    }
}

// Looks inside the popup's container first, then in the window itself, which is how the popup
// finds itself by name. The result is null when the window or control is missing, and callers test
// for that.
kel::GUI::Control* HelpAnimals::find(const char* name) const
{
    kel::GUI::Window* window = menus_->getWindow("help-animals");
    kel::GUI::Control* popup = window ? window->getControl("animals-windows") : nullptr;
    kel::GUI::Container* c = popup ? popup->GetContainer() : nullptr;
    kel::GUI::Control* control = c ? c->getControl(name) : nullptr;
    return control ? control : (window ? window->getControl(name) : nullptr);
}

// May be null even for a known kind, when its render target was refused while the first one
// succeeded.
kel::Texture* HelpAnimals::pictureOf(int32_t kind) const
{
    const int32_t i = KindPosition(kind);
    if (i < 0)
        return nullptr;
    return noPreviews ? GetBigCreatureIconTexture(static_cast<uint32_t>(kind)) : previews[i];
}

void HelpAnimals::onActivate()
{
    page = 0;
    renderAll = 1;
    RefreshList();
}

void HelpAnimals::onDraw() { menus_->draw(); }

void HelpAnimals::load()
{
    // Without an owner the encyclopedia runs on its own, so it initialises the menu manager before
    // loading and switches to its menu afterwards.
    if (!owner)
        menus_->onApplicationInit();
    menus_->loadMenu("store/gui/help_animals.ui", this);
    if (!owner)
        menus_->switchMenu("help-animals");
    RefreshList();
    if (auto* first = dynamic_cast<kel::GUI::CheckButton*>(find("animals-button-item1")))
        first->checked = false;
    renderAll = 1;
}

void HelpAnimals::onUpdate(kel::GUI::Container*)
{
    // A full pass draws every preview once. After that a single preview is drawn per update, so
    // the other animals stand still in their last pose. While selected is 0, RenderPreview finds
    // no position and draws nothing.
    if (renderAll) {
        for (int32_t kind : kinds)
            RenderPreview(kind);
        renderAll = 0;
    } else {
        RenderPreview(selected);
    }
}

void HelpAnimals::onResize(int32_t width, int32_t height)
{
    kel::GUI::MenuHandler::onResize(width, height);
    renderAll = 1;
}

// The three pointer handlers forward the event first and then report whether the pointer is over
// the interface, whatever the event hit.
bool HelpAnimals::onPointerMove(int32_t x, int32_t y)
{
    menus_->onPointerMove(x, y);
    return menus_->IsPointerOverGui();
}

bool HelpAnimals::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerUp(x, y, button);
    return menus_->IsPointerOverGui();
}

bool HelpAnimals::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerDown(x, y, button);
    return menus_->IsPointerOverGui();
}

void HelpAnimals::Show(bool show)
{
    // The slots must be filled before SelectAnimal, which reads their stored positions to decide
    // which button to tick.
    RefreshList();
    if (show)
        SelectAnimal(1);
    shown = show ? 1 : 0;
    if (kel::GUI::Control* popup = find("animals-windows"))
        popup->SetVisible(show);
    renderAll = 1;
}

void HelpAnimals::RefreshList()
{
    int32_t position = 0;
    // Page counts listed animals, not screenfuls, so each step moves the list by one. With all ten
    // listed, page 2 starts at position 2 and shows kinds 3 to 7.
    for (int32_t passed = 0; position < kKinds && passed < page; ++position)
        if (IsListed(kinds[position]))
            ++passed;
    for (int32_t slot = 1; slot <= kSlots; ++slot) {
        while (position < kKinds && !IsListed(kinds[position]))
            ++position;
        char name[40];
        std::snprintf(name, sizeof name, "animals-button-item%d", slot);
        auto* button = dynamic_cast<kel::GUI::CheckButton*>(find(name));
        std::snprintf(name, sizeof name, "animals-label-item%d", slot);
        auto* label = dynamic_cast<kel::GUI::Label*>(find(name));
        if (position < kKinds) {
            if (button) {
                button->glyph = pictureOf(kinds[position]);
                // The position is stored rather than the kind. Its four bytes are exactly the size
                // ReadUserData accepts.
                button->SetUserData(&position, sizeof position);
                button->SetEnabled(true);
            }
            if (label)
                label->SetText(kInfo[position].label);
            ++position;
        } else {
            // An empty slot loses its stored position too, so that a click or a later selection
            // cannot pick the animal shown there before.
            if (button) {
                button->SetEnabled(false);
                button->ClearUserData();
                button->glyph = nullptr;
                button->checked = false;
            }
            if (label)
                label->SetText(u"");
        }
    }
    int32_t count = 0;
    for (int32_t kind : kinds)
        if (IsListed(kind))
            ++count;
    if (kel::GUI::Control* prev = find("animals-button-prev"))
        prev->SetEnabled(page > 0);
    if (kel::GUI::Control* next = find("animals-button-next"))
        next->SetEnabled(count - kSlots > page);
}

void HelpAnimals::SelectAnimal(int32_t kind)
{
    // Stored before the lookup, so an unknown kind still changes the selection but leaves the old
    // details on screen.
    selected = kind;
    const int32_t i = KindPosition(kind);
    if (i < 0)
        return;
    if (auto* image = dynamic_cast<kel::GUI::Image*>(find("animals-image-selected"))) {
        image->texture = pictureOf(kind);
        image->useSubRect = false;
    }
    if (auto* head = dynamic_cast<kel::GUI::Label*>(find("animals-label-head")))
        head->SetText(kInfo[i].head);
    if (auto* text = dynamic_cast<kel::GUI::Label*>(find("animals-label-text")))
        text->SetText(kInfo[i].text);
    if (auto* bonus = dynamic_cast<kel::GUI::Image*>(find("animals-image-bonus"))) {
        if (kInfo[i].bonus) {
            bonus->SetImage(kInfo[i].bonus);
            bonus->SetVisible(true);
        } else {
            bonus->SetVisible(false);
        }
    }
    // The selected animal may be paged out of view, in which case all filled buttons end up
    // unticked. Empty slots read as -1 and are passed over.
    for (int32_t slot = 1; slot <= kSlots; ++slot) {
        char name[40];
        std::snprintf(name, sizeof name, "animals-button-item%d", slot);
        auto* button = dynamic_cast<kel::GUI::CheckButton*>(find(name));
        const int32_t at = ReadUserData(button);
        if (button && at >= 0 && at < kKinds)
            button->checked = kinds[at] == kind;
    }
}

void HelpAnimals::RenderPreview(int32_t kind)
{
    const int32_t i = KindPosition(kind);
    kel::Renderer* renderer = TheRenderer();
    if (noPreviews || i < 0 || !renderer || !previews[i])
        return;
    const KindInfo& info = kInfo[i];
    // Geometry queued so far belongs to the old target and has to be drawn before the switch.
    renderer->geometryQueue().flush();
    renderer->setRenderTarget(previews[i]);
    // The camera lives on the stack, so the renderer must be given its remembered one back before
    // this method returns.
    kel::Camera camera(kPreviewSize, kPreviewSize);
    camera.setPosition({0.0f, 100.0f, info.distance});
    camera.setTarget({0.0f, 0.0f, 0.0f});
    camera.setUp({0.0f, 1.0f, 0.0f});
    camera.setNear(1.0f);
    camera.setFar(7071.0f);
    camera.setFov(25.0f);
    kel::Camera* remembered = renderer->camera();
    renderer->setCamera(&camera);
    renderer->beginFrame(0);
    renderer->setClearColor(0);
    renderer->clear();
    renderer->setUpVector({0.0f, 1.0f, 0.0f});
    renderer->beginScene();
    renderer->pushMatrix();

    kel::Matrix4f world;
    kel::MatrixFromRotationTranslation(world, kel::QuaternionFromEuler(0.0f, -kPi / 2.0f, kPi / 2.0f),
                                       {0.0f, 0.0f, 0.0f});
    renderer->setMatrix(kel::MATRIX_WORLD, &world);
    kel::Matrix4f modelMatrix;
    kel::MatrixRotationZ(modelMatrix, -kPi / 4.0f);
    modelMatrix.m[12] = 0.0f;
    modelMatrix.m[13] = info.offsetY;
    modelMatrix.m[14] = info.offsetZ;
    // Milliseconds become seconds. With a delta of 18 and the speed of kind 9, 1 / 1.8, the clip
    // advances by 0.01 seconds.
    const float dt = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta) / 1000.0f;
    if (kel::MOModel* model = models[i]) {
        model->transform = modelMatrix;
        model->Update(dt * info.speed);
        model->Draw();
        if (IsMole(kind) && moleGround) {
            moleGround->transform = model->transform;
            // Kind 10 wears the bucket, kind 11 the helmet and kind 9 nothing.
            kel::MOModel* armour = kind == 10 ? moleBucket : (kind == 11 ? moleHelmet : nullptr);
            kel::MOTag* head = model->GetTag("tag_mole_head");
            if (armour && head) {
                const kel::Matrix4f tag = head->GetMatrix();
                // The head tag is read after Update, so the armour follows the pose of this very
                // frame. Multiplying by the model's transform carries the tag from model space to
                // the place where the mole stands.
                kel::MatrixMultiply4x4(armour->transform, tag, model->transform);
            }
            moleGround->Draw();
            if (armour && head)
                armour->Draw();
        }
    }
    ++previewsRendered;

    renderer->popMatrix();
    renderer->endOffscreenPass();
    // The scenes around the preview have z up.
    renderer->setUpVector({0.0f, 0.0f, 1.0f});
    renderer->setCamera(remembered);
    renderer->resetRenderTarget();
}

void HelpAnimals::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control || !control->name || event.code != kel::GUI::EVENT_CLICK)
        return;
    const char* name = control->name;
    if (std::strcmp(name, "animals_ok") == 0 || std::strcmp(name, "animals-windows-close") == 0) {
        if (kel::GUI::Control* popup = find("animals-windows"))
            popup->SetVisible(false);
        shown = 0;
        if (owner)
            owner->OnHelpAnimalsClosed();
        return;
    }
    const bool next = std::strcmp(name, "animals-button-next") == 0;
    if (next || std::strcmp(name, "animals-button-prev") == 0) {
        // The upper limit 5 is the ten kinds less the five slots, the last page that can fill
        // every slot.
        if (next && page < kMaxPage)
            ++page;
        else if (!next && page > 0)
            --page;
        RefreshList();
        // The slots now hold other animals, so selecting the same kind again moves the tick to its
        // new button. Zero means nothing has been selected yet.
        if (selected != 0)
            SelectAnimal(selected);
        return;
    }
    static const char kItem[] = "animals-button-item";
    // Compares the prefix without its terminating zero, so any slot number matches. The animal
    // comes from the stored position, not from the number in the name.
    if (std::strncmp(name, kItem, sizeof kItem - 1) == 0) {
        const int32_t at = ReadUserData(control);
        if (at >= 0 && at < kKinds)
            SelectAnimal(kinds[at]);
    }
}

} // namespace vdr
