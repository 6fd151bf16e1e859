// The people's shared skeleton and the body parts the people and the outro's dancers are built of, as description text.
#pragma once

#include <string>

namespace gen::people {

enum class Hat { None, Cowboy, Flower, Chef, Top, Cap };

// Every part takes the figure's scale k: the same joints at k make a child of an adult's skeleton.

// One skeleton for every figure (18 joints, the card's skinning path), so that every clip fits every body. The
// figures face -y; an adult stands 150 units tall.
std::string Skeleton(float k);
// The coat mesh (chest, belly, arms, forearms) and the legs mesh (hips, legs, shins, feet), with a skirt over the
// hips when asked.
std::string Clothes(float k, const std::string& coatMaterial, const std::string& legsMaterial, bool skirt);
// The skin mesh: the round head with its nose (a box head when asked) and the two hands.
std::string Skin(float k, const std::string& material, bool boxHead);
// Hair over the head, in the hair mesh.
std::string Hair(float k);
// The alien's two antennae on the head, in the hair mesh.
std::string Antennae(float k);
// The hat's shapes (the flower garland on the chest); nothing for Hat::None.
std::string HatShapes(float k, Hat hat);
// "tag_foot_l" and "tag_foot_r" under the feet.
std::string FootTags(float k);

} // namespace gen::people
