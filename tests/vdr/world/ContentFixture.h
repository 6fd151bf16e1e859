// Fixture for the store content tests: the content manager over the built game folder, in a resource group of its own.
#pragma once

#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/ImageLoaders.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

class ContentFixture : public ::testing::Test {
protected:
    explicit ContentFixture(const char* group) : group(group) {}

    void SetUp() override
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
        cm.PushResourceGroup(group);
    }
    void TearDown() override
    {
        cm.PopResourceGroup();
        kel::ChangeFolder(previous.c_str());
    }

    // The material file exists and its diffuse texture decodes; each material is checked once.
    void ExpectMaterial(const std::string& name, const std::string& what)
    {
        if (!checkedMaterials.insert(name).second)
            return;
        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(("store/models/materials/" + name).c_str())) << what << ": " << name;
        const TiXmlElement* texture = doc.RootElement()->FirstChildElement("texture");
        ASSERT_NE(texture, nullptr) << name;
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(texture->Attribute("src")));
        kel::PNGImage image(file.get());
        EXPECT_TRUE(image.loaded) << name << ": " << texture->Attribute("src");
    }

    // Every mesh names such a material.
    void ExpectMaterials(const kel::MOModel& model, const std::string& what)
    {
        ASSERT_GT(model.meshCount, 0) << what;
        for (int32_t i = 0; i < model.meshCount; ++i) {
            ExpectMaterial(model.GetWrappedMeshAt(i)->materialName, what);
            if (HasFatalFailure())
                return;
        }
    }

    kel::ContentManager& cm = kel::ContentManager::instance();
    std::string previous;
    std::set<std::string> checkedMaterials;

private:
    const char* group;
};
